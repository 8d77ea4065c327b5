// The MONITOR log: the compact store behind it, and the view on the real
// window (offscreen): its rows, following the newest line, the two toggles,
// selection and copy, find, and the saved file.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "link/commands.h"
#include "tests/support/deadline.h"
#include "tests/ui/form_fixture.h"
#include "ui/monitor_log.h"
#include "ui/monitor_view.h"

namespace vardolin::testing {
namespace {

// Texts with characters beyond Latin-1 (the mark of a sent command), written
// in UTF-8.
QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// ---- The store --------------------------------------------------------------

TEST(ui_MonitorLog, KeepsEveryEntryWithItsBytesTimeAndDirection) {
  MonitorLog log;
  // Lengths around the one- and two-byte length prefixes, an empty line, a
  // line longer than a storage block, and every byte value.
  std::string all_bytes;
  for (int c = 0; c < 256; ++c) all_bytes.push_back(static_cast<char>(c));
  const std::vector<std::string> lines = {
      "",
      "OK",
      std::string(127, 'a'),
      std::string(128, 'b'),
      std::string(16383, 'c'),
      std::string(16384, 'd'),
      std::string(300 * 1024, 'e'),
      all_bytes,
      "+CSQ: 21,99",
  };
  const LogDirection directions[3] = {LogDirection::kReceived, LogDirection::kSent,
                                      LogDirection::kNote};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    log.Append(directions[i % 3], lines[i], 1'700'000'000'000 + static_cast<std::int64_t>(i));
  }
  ASSERT_EQ(log.size(), lines.size());
  EXPECT_EQ(log.ReceivedCount(), 3u);
  EXPECT_EQ(log.DefaultRowCount(), 6u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    const LogEntry entry = log.At(i);
    EXPECT_EQ(entry.bytes, lines[i]);
    EXPECT_EQ(entry.time_ms, 1'700'000'000'000 + static_cast<std::int64_t>(i));
    EXPECT_EQ(entry.direction, directions[i % 3]);
  }
  EXPECT_THROW((void)log.At(lines.size()), std::out_of_range);
}

// Received lines and notes among sent commands: the rows shown by default
// map to their entries and back, across the index's chunks.
TEST(ui_MonitorLog, DefaultRowsMapToTheirEntriesAndBack) {
  MonitorLog log;
  std::vector<std::size_t> rows;
  std::size_t received = 0;
  for (std::size_t i = 0; i < 20000; ++i) {
    const bool sent = i % 5 == 0 || (i > 9000 && i < 13000);  // one long run of commands
    const LogDirection direction =
        sent ? LogDirection::kSent : (i % 7 == 0 ? LogDirection::kNote : LogDirection::kReceived);
    if (!sent) rows.push_back(i);
    if (direction == LogDirection::kReceived) ++received;
    log.Append(direction, "x", 0);
  }
  ASSERT_EQ(log.DefaultRowCount(), rows.size());
  EXPECT_EQ(log.ReceivedCount(), received);
  for (std::size_t k = 0; k < rows.size(); k += 7) {
    ASSERT_EQ(log.DefaultRowEntry(k), rows[k]) << k;
    ASSERT_EQ(log.DefaultRowsBefore(rows[k]), k) << k;
    ASSERT_EQ(log.DefaultRowsBefore(rows[k] + 1), k + 1) << k;
  }
  EXPECT_EQ(log.DefaultRowsBefore(0), 0u);
  EXPECT_EQ(log.DefaultRowsBefore(log.size()), rows.size());
  EXPECT_EQ(log.DefaultRowsBefore(10000), log.DefaultRowsBefore(12999));  // inside the run
  EXPECT_THROW((void)log.DefaultRowEntry(rows.size()), std::out_of_range);
}

TEST(ui_MonitorLog, FindsCaseInsensitivelyWrappingAroundInEitherDirection) {
  MonitorLog log;
  const char* const lines[] = {"+CPBR: 1,\"+420603\",145,\"MASTER1\"", "OK", "AT+CPBR=1,100\r\n",
                               "\xC9tat \xE9T\xC9", "+cpbr: 2,\"112\",129,\"master2\""};
  for (const char* line : lines) {
    log.Append(
        std::string_view(line).rfind("AT", 0) == 0 ? LogDirection::kSent : LogDirection::kReceived,
        line, 0);
  }
  struct Case {
    const char* needle;
    std::size_t from;
    bool forward;
    bool with_sent;
    std::optional<std::size_t> found;
  };
  const Case cases[] = {
      {"cpbr", 0, true, false, 0},
      {"cpbr", 1, true, false, 4},
      {"cpbr", 1, true, true, 2},
      {"CPBR", 4, false, false, 4},
      {"cpbr", 3, false, false, 0},
      {"cpbr", 4, true, false, 4},  // wraps to itself
      {"master", 1, false, false, 0},
      {"\xE9TAT", 0, true, false, 3},
      {"\xC9t\xE9", 0, true, false, 3},
      {"at+cpbr=1", 0, true, false, std::nullopt},
      {"at+cpbr=1", 0, true, true, 2},
      {"missing", 0, true, true, std::nullopt},
      {"", 0, true, true, std::nullopt},
      {"OK", 2, false, true, 1},
      {"\"+420603\",145,\"MASTER1\"", 3, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.needle) + " from " + std::to_string(c.from));
    EXPECT_EQ(log.Find(LogNeedle(c.needle), c.from, c.forward, c.with_sent), c.found);
  }
  // Longer than any line, and a needle whose last byte repeats in it.
  EXPECT_FALSE(log.Find(LogNeedle(std::string(100, 'o')), 0, true, true));
  MonitorLog repeats;
  repeats.Append(LogDirection::kReceived, "aaab aab", 0);
  EXPECT_EQ(repeats.Find(LogNeedle("AAB"), 0, true, false), 0u);
  EXPECT_FALSE(repeats.Find(LogNeedle("abab"), 0, true, false));
}

// The oldest entries give way a chunk at a time, their blocks with them (a
// long line's block of its own too); the numbers of the entries kept stay.
TEST(ui_MonitorLog, TrimmedLogKeepsItsNewestEntriesUnderTheBound) {
  MonitorLog log;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < 30000; ++i) {
    std::string line = "+CSQ: 21,99 #" + std::to_string(i);
    if (i == 10) line = std::string(300 * 1024, 'L');  // a block of its own
    lines.push_back(line);
    log.Append(i % 4 == 3 ? LogDirection::kSent : LogDirection::kReceived, line,
               static_cast<std::int64_t>(i));
  }
  const std::size_t before = log.AllocatedBytes();
  const std::size_t bound = 600 * 1024;
  const std::size_t gone = log.TrimTo(bound);
  EXPECT_LE(log.AllocatedBytes(), bound);
  EXPECT_LT(log.AllocatedBytes() + 300 * 1024, before) << "the long line's block stayed";
  ASSERT_EQ(log.FirstEntry(), gone);
  EXPECT_EQ(gone % 4096, 0u);
  EXPECT_THROW((void)log.At(gone - 1), std::out_of_range);
  for (std::size_t e = gone; e < log.size(); e += 97) ASSERT_EQ(log.At(e).bytes, lines[e]) << e;
  EXPECT_EQ(log.At(log.size() - 1).bytes, lines.back());
  // Default rows: the received lines, three of every four entries.
  EXPECT_EQ(log.FirstDefaultRow(), gone / 4 * 3);
  EXPECT_EQ(log.DefaultRowEntry(log.FirstDefaultRow()), gone);
  EXPECT_EQ(log.DefaultRowsBefore(gone), log.FirstDefaultRow());
  EXPECT_EQ(log.KeptCount(LogDirection::kReceived), (log.size() - gone) / 4 * 3);
  EXPECT_EQ(log.KeptCount(LogDirection::kSent), (log.size() - gone) / 4);
  EXPECT_EQ(log.ReceivedCount(), 22500u);
  EXPECT_EQ(log.Find(LogNeedle("#5 "), gone, true, true), std::nullopt) << "found a removed line";
  EXPECT_EQ(log.Find(LogNeedle("#29998"), gone, true, false), 29998u);
  // Down to nothing but the newest entry, which always stays.
  log.TrimTo(0);
  EXPECT_EQ(log.FirstEntry(), log.size() - 1);
  EXPECT_EQ(log.At(log.size() - 1).bytes, lines.back());
  log.Append(LogDirection::kReceived, "OK", 0);
  EXPECT_EQ(log.At(log.size() - 1).bytes, "OK");
}

// What a day of supervision costs: lines of 33 bytes with their times and
// directions take less than 64 bytes each.
TEST(ui_MonitorLog, LinesOfThirtyThreeBytesTakeUnderSixtyFourBytesEach) {
  MonitorLog log;
  const std::size_t before = log.AllocatedBytes();
  constexpr std::size_t kLines = 200000;
  std::string line = "+CMGL: 1,\"STO UNSENT\",\"+4206000";
  line.resize(33, '9');
  for (std::size_t i = 0; i < kLines; ++i) {
    log.Append(i % 10 == 0 ? LogDirection::kSent : LogDirection::kReceived, line,
               static_cast<std::int64_t>(i));
  }
  const double per_line = static_cast<double>(log.AllocatedBytes() - before) / kLines;
  EXPECT_LT(per_line, 64.0);
  EXPECT_GE(per_line, 33.0 + 16.0);  // the bytes and the record at least: it measures
}

// Receive times in local time, the zone's offset taken once per quarter hour:
// the same text as the toolkit gives, through daylight-saving changes, also
// in zones that change by half an hour or are not on whole hours.
TEST(ui_MonitorLog, TimesReadAsTheLocalClockThroughOffsetChanges) {
  const QByteArray saved_tz = qgetenv("TZ");
  const bool had_tz = qEnvironmentVariableIsSet("TZ");
  for (const char* zone : {"UTC", "Europe/Prague", "Australia/Lord_Howe", "Asia/Kathmandu"}) {
    SCOPED_TRACE(zone);
    qputenv("TZ", zone);
    ::tzset();
    LogTimeFormat format;
    // A year from 2026-01-01, every 7 minutes and 13.457 seconds.
    const std::int64_t start = 1767225600000;
    for (std::int64_t t = start; t < start + 366LL * 86400000; t += 433457) {
      std::string text;
      format.Append(t, true, text);
      const QString expected =
          QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
      ASSERT_EQ(QString::fromLatin1(text.c_str()), expected) << t;
    }
    std::string short_text;
    format.Append(start + 1, false, short_text);
    EXPECT_EQ(QString::fromLatin1(short_text.c_str()),
              QDateTime::fromMSecsSinceEpoch(start + 1).toString(QStringLiteral("HH:mm:ss.zzz")));
  }
  if (had_tz) {
    qputenv("TZ", saved_tz);
  } else {
    qunsetenv("TZ");
  }
  ::tzset();
}

// ---- The view on the window -------------------------------------------------

// The window with the MONITOR page in front, a clock the test sets, and
// errors collected.
class ui_MonitorView : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    monitor = form->Monitor;
    monitor->SetClock([this] { return now_ms; });
    ASSERT_TRUE(folder.isValid());
  }
  void OpenMonitorPage() {
    ShowActive();
    form->PageControl1->setCurrentWidget(form->TabSheet1);
    QApplication::processEvents();
  }
  void Receive(int count, const std::string& prefix = "+CSQ: 21,") {
    for (int i = 0; i < count; ++i) form->AppendMonitorLine(prefix + std::to_string(next_++));
  }
  std::size_t LastPageTop() const {
    const auto page = static_cast<std::size_t>(monitor->VisibleRows());
    return monitor->RowCount() > page ? monitor->RowCount() - page : 0;
  }
  std::vector<QString> Rows() const {
    std::vector<QString> rows;
    for (std::size_t r = 0; r < monitor->RowCount(); ++r) rows.push_back(monitor->RowText(r));
    return rows;
  }
  QPoint RowCentre(std::size_t row) const {
    const int pitch = monitor->fontMetrics().lineSpacing();
    return {40, static_cast<int>(row - monitor->FirstVisibleRow()) * pitch + pitch / 2};
  }
  static QString ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<cannot read>");
    return QString::fromUtf8(file.readAll());
  }

  MonitorView* monitor = nullptr;
  std::int64_t now_ms = QDateTime(QDate(2026, 12, 14), QTime(10, 22, 33, 45)).toMSecsSinceEpoch();
  int next_ = 0;
  QTemporaryDir folder;
};

// The default content is as the window has always shown it: one row per
// received line, empty lines too, the bytes as Latin-1, nothing else; the
// commands sent are kept but not shown.
TEST_F(ui_MonitorView, ShowsOneRowPerReceivedLineAndNothingElseByDefault) {
  form->engine().sender().SendDirect(kEchoOff);
  form->AppendMonitorLine("");
  form->AppendMonitorLine("OK");
  // The lines reach the log, not the dispatcher: the echo-off is forgotten
  // by hand, so that the question goes out rather than wait behind it.
  state.Awaited.Clear();
  form->engine().sender().SendDirect(kAskSignal);
  form->AppendMonitorLine("");
  form->AppendMonitorLine("+CSQ: 21,99 \xB0");
  EXPECT_EQ(Rows(), (std::vector<QString>{"", "OK", "", QString::fromLatin1("+CSQ: 21,99 \xB0")}));
  EXPECT_EQ(monitor->log().size(), 6u);
  // A note of the program's own is shown, in brackets, but is no line of the
  // unit's.
  form->AppendNote("line too long: cut at 4096 bytes");
  EXPECT_EQ(monitor->RowText(4), "[line too long: cut at 4096 bytes]");
  EXPECT_EQ(monitor->ReceivedLines(), (std::vector<std::string>{"", "OK", "", "+CSQ: 21,99 \xB0"}));
  EXPECT_FALSE(monitor->showTimesAction()->isChecked());
  EXPECT_FALSE(monitor->showSentAction()->isChecked());
  // Typing into it changes nothing: it is read-only.
  OpenMonitorPage();
  monitor->setFocus();
  QTest::keyClicks(monitor, "abc");
  QTest::keyClick(monitor, Qt::Key_Delete);
  QTest::keyClick(monitor, Qt::Key_Backspace);
  EXPECT_EQ(monitor->ReceivedCount(), 4u);
  EXPECT_EQ(monitor->RowCount(), 5u);
  EXPECT_EQ(monitor->RowText(1), "OK");
}

// The two toggles, alone and together, and back off: the sent commands as
// the port took them, marked, the byte 26 of the prompt reply made visible;
// each row's receive time to the millisecond.
TEST_F(ui_MonitorView, TogglesAddTimesAndSentCommandsAndTurnBackToTheDefault) {
  form->engine().sender().SendDirect(kEchoOff);
  form->AppendMonitorLine("OK");
  now_ms += 1234;
  // The SMS prompt: the receiver answers it with the slot's text and 26.
  form->SMSText1->setText("Credit check");
  state.StepIndex = 1;
  state.SmsPromptAwaited = true;  // as the write of slot 1 leaves it
  port.Receive("\r\n> ");
  form->ApdComPort1TriggerAvail(4);
  port.Receive("\r\n");
  form->ApdComPort1TriggerAvail(2);
  struct Case {
    bool times;
    bool sent;
    std::vector<QString> rows;
  };
  const Case cases[] = {
      {false, true, {U("\u2192 ATE"), "OK", "", U("\u2192  Credit check^Z"), "> "}},
      {true, false, {"10:22:33.045 OK", "10:22:34.279 ", "10:22:34.279 > "}},
      {true,
       true,
       {U("10:22:33.045 \u2192 ATE"), "10:22:33.045 OK", "10:22:34.279 ",
        U("10:22:34.279 \u2192  Credit check^Z"), "10:22:34.279 > "}},
      {false, false, {"OK", "", "> "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.times) + std::to_string(c.sent));
    // As the technician does it: the menu's check items.
    if (monitor->showTimesAction()->isChecked() != c.times) monitor->showTimesAction()->trigger();
    if (monitor->showSentAction()->isChecked() != c.sent) monitor->showSentAction()->trigger();
    EXPECT_EQ(monitor->ShowsTimes(), c.times);
    EXPECT_EQ(monitor->ShowsSent(), c.sent);
    EXPECT_EQ(Rows(), c.rows);
  }
  EXPECT_EQ(monitor->log().At(3).bytes, " Credit check\x1A");
}

TEST_F(ui_MonitorView, FollowsTheNewestLineUntilScrolledUpAndAgainAtTheBottom) {
  Receive(30);  // while the page is not shown
  OpenMonitorPage();
  QScrollBar* bar = monitor->verticalScrollBar();
  ASSERT_GT(monitor->RowCount(), static_cast<std::size_t>(monitor->VisibleRows()));
  EXPECT_EQ(monitor->FirstVisibleRow(), LastPageTop()) << "opened at an older line";
  EXPECT_TRUE(monitor->IsFollowing());

  Receive(100);
  EXPECT_EQ(monitor->FirstVisibleRow(), LastPageTop());

  // Three rows up with the mouse wheel: the view stays there.
  QWheelEvent up(QPointF(40, 40), monitor->mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, 120),
                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(monitor->viewport(), &up);
  const std::size_t held = monitor->FirstVisibleRow();
  EXPECT_LT(held, LastPageTop());
  EXPECT_FALSE(monitor->IsFollowing());
  Receive(50);
  EXPECT_EQ(monitor->FirstVisibleRow(), held);
  EXPECT_EQ(monitor->RowText(held), QString::fromStdString("+CSQ: 21," + std::to_string(held)));

  // Back to the bottom (End): it follows again.
  monitor->setFocus();
  QTest::keyClick(monitor, Qt::Key_End);
  EXPECT_TRUE(monitor->IsFollowing());
  Receive(5);
  EXPECT_EQ(monitor->FirstVisibleRow(), LastPageTop());

  // Scrolled up, away to another page and back: the newest line again.
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_FALSE(monitor->IsFollowing());
  form->PageControl1->setCurrentWidget(form->PHONE);
  Receive(40);
  form->PageControl1->setCurrentWidget(form->TabSheet1);
  EXPECT_EQ(monitor->FirstVisibleRow(), LastPageTop());
  EXPECT_TRUE(monitor->IsFollowing());

  // Showing the sent commands adds rows: a following view stays at the
  // bottom; one scrolled up keeps its top line.
  form->engine().sender().SendDirect(kAskSignal);
  monitor->SetShowSent(true);
  EXPECT_EQ(monitor->FirstVisibleRow(), LastPageTop());
  bar->setValue(10);
  const QString top = monitor->RowText(10);
  monitor->SetShowSent(false);
  EXPECT_EQ(monitor->RowText(monitor->FirstVisibleRow()), top);
  EXPECT_FALSE(monitor->IsFollowing());
}

// A short log that does not fill the view follows too, and the newest row
// is drawn: the row's pixels change when a line arrives.
TEST_F(ui_MonitorView, NewRowsAreDrawnAsTheyArrive) {
  OpenMonitorPage();
  Receive(3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->FramePending(); }, kDeadlineMs));
  const QImage three = monitor->viewport()->grab().toImage();
  Receive(1, "MMMMMMMM");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->FramePending(); }, kDeadlineMs));
  const QImage four = monitor->viewport()->grab().toImage();
  const int pitch = monitor->fontMetrics().lineSpacing();
  EXPECT_EQ(three.copy(0, 0, three.width(), 3 * pitch), four.copy(0, 0, four.width(), 3 * pitch));
  EXPECT_NE(three.copy(0, 3 * pitch, three.width(), pitch),
            four.copy(0, 3 * pitch, four.width(), pitch));
  EXPECT_EQ(monitor->FirstVisibleRow(), 0u);
}

TEST_F(ui_MonitorView, SelectedRowsAreCopiedAsShown) {
  OpenMonitorPage();
  form->AppendMonitorLine("");
  form->AppendMonitorLine("AT+CPBR=1,100");
  form->engine().sender().SendDirect(kAskSignal);
  form->AppendMonitorLine("+CPBR: 1,\"112\",129,\"MASTER1\"");
  form->AppendMonitorLine("OK");
  // A click, then a shift-click two rows down.
  QTest::mouseClick(monitor->viewport(), Qt::LeftButton, {}, RowCentre(1));
  QTest::mouseClick(monitor->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowCentre(3));
  EXPECT_EQ(monitor->SelectedText(), "AT+CPBR=1,100\n+CPBR: 1,\"112\",129,\"MASTER1\"\nOK");
  monitor->setFocus();
  QApplication::clipboard()->clear();
  QTest::keyClick(monitor, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(),
            "AT+CPBR=1,100\n+CPBR: 1,\"112\",129,\"MASTER1\"\nOK");
  // The same lines, with the command sent between them shown.
  monitor->SetShowSent(true);
  EXPECT_EQ(monitor->SelectedText(),
            U("AT+CPBR=1,100\n\u2192 AT+CSQ\n+CPBR: 1,\"112\",129,\"MASTER1\"\nOK"));
  // Select All, also from the keyboard; copy with times shown.
  monitor->SetShowTimes(true);
  QTest::keyClick(monitor, Qt::Key_A, Qt::ControlModifier);
  monitor->copyAction()->trigger();
  const QStringList copied = QApplication::clipboard()->text().split('\n');
  ASSERT_EQ(copied.size(), 5);
  EXPECT_EQ(copied[0], "10:22:33.045 ");
  EXPECT_EQ(copied[2], U("10:22:33.045 \u2192 AT+CSQ"));
  // Dragging from row 4 up to row 2.
  monitor->SetShowTimes(false);
  QTest::mousePress(monitor->viewport(), Qt::LeftButton, {}, RowCentre(4));
  QMouseEvent move(QEvent::MouseMove, RowCentre(2), monitor->viewport()->mapToGlobal(RowCentre(2)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(monitor->viewport(), &move);
  QTest::mouseRelease(monitor->viewport(), Qt::LeftButton, {}, RowCentre(2));
  EXPECT_EQ(monitor->SelectedText(), U("\u2192 AT+CSQ\n+CPBR: 1,\"112\",129,\"MASTER1\"\nOK"));
  // Hidden again, the selection keeps the received lines in it.
  monitor->SetShowSent(false);
  EXPECT_EQ(monitor->SelectedText(), "+CPBR: 1,\"112\",129,\"MASTER1\"\nOK");
  EXPECT_TRUE(monitor->copyAction()->isEnabled());
  monitor->ClearSelection();
  EXPECT_FALSE(monitor->copyAction()->isEnabled());
}

TEST_F(ui_MonitorView, FindGoesToTheNextAndPreviousMatchingRow) {
  OpenMonitorPage();
  Receive(500);
  form->AppendMonitorLine("+CMGL: 3,\"REC READ\",\"+420603\"");
  Receive(500);
  form->AppendMonitorLine("+cmgl: 4,\"rec read\"");
  Receive(10);
  form->engine().sender().SendDirect("AT+CMGL=\"REC READ\"");
  ASSERT_TRUE(monitor->IsFollowing());

  EXPECT_TRUE(monitor->FindNext("Rec Read", true));
  EXPECT_EQ(monitor->SelectedRows(), std::make_pair(std::size_t{500}, std::size_t{500}));
  EXPECT_FALSE(monitor->IsFollowing()) << "the row found must stay on screen";
  EXPECT_LE(monitor->FirstVisibleRow(), 500u);
  EXPECT_GT(monitor->FirstVisibleRow() + monitor->VisibleRows(), 500u);
  Receive(20);
  EXPECT_LE(monitor->FirstVisibleRow(), 500u);
  EXPECT_TRUE(monitor->FindNext("REC READ", true));
  EXPECT_EQ(monitor->SelectedRows()->first, 1001u);
  EXPECT_TRUE(monitor->FindNext("REC READ", true));  // wraps to the first
  EXPECT_EQ(monitor->SelectedRows()->first, 500u);
  EXPECT_TRUE(monitor->FindNext("REC READ", false));  // and back
  EXPECT_EQ(monitor->SelectedRows()->first, 1001u);
  EXPECT_FALSE(monitor->FindNext("+CMGL: 5", true));
  EXPECT_EQ(monitor->SelectedRows()->first, 1001u) << "a failed search moved the selection";
  EXPECT_FALSE(monitor->FindNext(QString(QChar(0x263A)), true));
  // The command is found only while sent commands are shown.
  EXPECT_FALSE(monitor->FindNext("AT+CMGL", true));
  monitor->SetShowSent(true);
  EXPECT_TRUE(monitor->FindNext("AT+CMGL", true));
  EXPECT_EQ(monitor->RowText(monitor->SelectedRows()->first), U("\u2192 AT+CMGL=\"REC READ\""));

  // The Find window: what is typed, Next and Previous, and "Not found".
  monitor->SetShowSent(false);
  monitor->ClearSelection();
  monitor->findAction()->trigger();
  QDialog* find = monitor->findDialog();
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(find->isVisible());
  auto* text = find->findChild<QLineEdit*>("findText");
  ASSERT_NE(text, nullptr);
  text->setText("rec read");
  find->findChild<QPushButton*>("findNext")->click();
  EXPECT_EQ(monitor->SelectedRows()->first, 500u);
  find->findChild<QPushButton*>("findPrevious")->click();
  EXPECT_EQ(monitor->SelectedRows()->first, 1001u);
  // F3 repeats the last search.
  monitor->setFocus();
  QTest::keyClick(monitor, Qt::Key_F3);
  EXPECT_EQ(monitor->SelectedRows()->first, 500u);
  text->setText("nowhere");
  find->findChild<QPushButton*>("findNext")->click();
  EXPECT_EQ(find->findChild<QLabel*>("findStatus")->text(), "Not found");
  find->close();
}

// Saved and read back: the header, then the rows as shown, as UTF-8.
TEST_F(ui_MonitorView, SavedFileHoldsTheHeaderAndTheRowsAsShownInUtf8) {
  monitor->SetPortDescription([] { return std::string("COM3 (/dev/ttyUSB0)"); });
  form->engine().sender().SendDirect(kEchoOff);
  form->AppendMonitorLine("");
  form->AppendMonitorLine("OK");
  form->AppendMonitorLine("\xC9tat \xB0");
  form->AppendNote("line too long: cut at 4096 bytes");
  form->SMSText1->setText("Lift");
  state.StepIndex = 1;
  state.SmsPromptAwaited = true;  // as the write of slot 1 leaves it
  port.Receive("> ");
  form->ApdComPort1TriggerAvail(2);

  const QString plain = folder.filePath("plain.txt");
  monitor->SaveTo(plain);
  const QStringList lines = ReadFile(plain).split('\n');
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0], "Vardolin 5.1.0 MONITOR log");
  EXPECT_EQ(lines[1], "Port: COM3 (/dev/ttyUSB0)");
  EXPECT_TRUE(lines[2].startsWith("Saved: " + QDate::currentDate().toString("yyyy-MM-dd") + " "))
      << lines[2].toStdString();
  // What the rows hold, and how the unit's bytes were read.
  EXPECT_EQ(lines[3], "Rows: received lines, the program's notes in brackets");
  EXPECT_EQ(lines[4], "Received bytes read as: ISO-8859-1");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines.mid(6), (QStringList{"", "OK", U("\u00C9tat \u00B0"),
                                       "[line too long: cut at 4096 bytes]", ""}));

  monitor->SetShowSent(true);
  monitor->SetShowTimes(true);
  const QString full = folder.filePath("full.txt");
  monitor->SaveTo(full);
  const QStringList full_lines = ReadFile(full).split('\n');
  EXPECT_EQ(full_lines[3], U("Rows: received lines, the program's notes in brackets, sent "
                             "commands marked \"\u2192 \", receive times"));
  EXPECT_EQ(
      full_lines.mid(6),
      (QStringList{U("2026-12-14 10:22:33.045 \u2192 ATE"), "2026-12-14 10:22:33.045 ",
                   "2026-12-14 10:22:33.045 OK", U("2026-12-14 10:22:33.045 \u00C9tat \u00B0"),
                   "2026-12-14 10:22:33.045 [line too long: cut at 4096 bytes]",
                   U("2026-12-14 10:22:33.045 \u2192  Lift^Z"), ""}));

  // The port's description is UTF-8; a control character in it cannot break
  // the header.
  monitor->SetPortDescription([] { return std::string("COM4 (/dev/s\xC3\xA9rie\nx)"); });
  monitor->SaveTo(full);
  EXPECT_EQ(ReadFile(full).split('\n')[1], U("Port: COM4 (/dev/s\u00E9rie?x)"));
  monitor->SetPortDescription({});
  monitor->SaveTo(full);
  EXPECT_EQ(ReadFile(full).split('\n')[1], "Port: not known");

  // A file that cannot be written: the error, and nothing left behind.
  const QString nowhere = folder.filePath("no/such/folder/log.txt");
  EXPECT_THROW(monitor->SaveTo(nowhere), Error);
  EXPECT_FALSE(QFile::exists(nowhere));
}

// Beyond the log's bound the oldest entries give way: the log says how many
// in a note and in the saved file's header; a selection among them goes, a
// view scrolled up keeps its top line while it is kept, and the newest line
// is always there.
TEST_F(ui_MonitorView, OldestEntriesGiveWayAtTheBoundAndTheLogSaysHowMany) {
  OpenMonitorPage();
  monitor->SetLogBytes(std::size_t{1} << 20);
  Receive(3);
  monitor->SelectRows(1, 1);
  Receive(9000);
  ASSERT_EQ(monitor->log().FirstEntry(), 0u) << "the bound was reached too soon for this test";
  // A view scrolled up to a line that stays, and lines arriving. (The scroll
  // bar stands as at the last frame until the view is flushed.)
  monitor->Flush();
  monitor->verticalScrollBar()->setValue(static_cast<int>(monitor->RowCount() - 100));
  const QString top = monitor->RowText(monitor->FirstVisibleRow());
  Receive(20000);
  const std::size_t gone = monitor->log().FirstEntry();
  ASSERT_GT(gone, 0u);
  EXPECT_LE(monitor->log().AllocatedBytes(), (std::size_t{1} << 20) + 320 * 1024);
  EXPECT_EQ(monitor->RowText(monitor->RowCount() - 1), "+CSQ: 21,29002");
  EXPECT_EQ(monitor->RowText(monitor->FirstVisibleRow()), top);
  EXPECT_FALSE(monitor->IsFollowing());
  EXPECT_FALSE(monitor->SelectedRows()) << "a removed line is still selected";
  std::vector<QString> notes;
  for (const QString& row : Rows()) {
    if (row.startsWith("[")) notes.push_back(row);
  }
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.front(),
            "[log full: the oldest 4096 entries removed to keep it within 1 MB (4096 removed in "
            "all)]");
  EXPECT_TRUE(notes.back().endsWith("(" + QString::number(gone) + " removed in all)]"));
  // Lines that went are found no more; the file says they went.
  EXPECT_FALSE(monitor->FindNext("+CSQ: 21,2", true) &&
               monitor->RowText(monitor->SelectedRows()->first) == "+CSQ: 21,2");
  const QString path = folder.filePath("trimmed.txt");
  monitor->SaveTo(path);
  const QStringList lines = ReadFile(path).split('\n');
  ASSERT_GE(lines.size(), 7);
  EXPECT_EQ(lines[5], "Removed: the oldest " + QString::number(gone) +
                          " entries, to keep the log within 1 MB");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], monitor->RowText(0));
  EXPECT_TRUE(errors.empty());
}

// "Save log as…" through its dialog: lines that arrive while the dialog is
// open are saved too; a cancelled dialog writes nothing.
TEST_F(ui_MonitorView, SaveLogAsAsksForTheFileWhileLinesGoOnArriving) {
  OpenMonitorPage();
  Receive(3);
  const QString path = folder.filePath("support");
  const auto answer = [&](bool accept) {
    QTimer::singleShot(0, [&, accept] {
      QFileDialog* dialog = nullptr;
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            return (dialog = monitor->findChild<QFileDialog*>("MonitorSaveDialog")) &&
                   dialog->isVisible();
          },
          kDeadlineMs));
      EXPECT_EQ(dialog->windowTitle(), "Save log as");
      Receive(2);  // the unit goes on talking
      if (!accept) {
        dialog->reject();
        return;
      }
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(path);
      QTest::keyClick(name, Qt::Key_Return);
    });
  };
  answer(false);
  monitor->saveAction()->trigger();
  EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
  answer(true);
  monitor->saveAction()->trigger();
  EXPECT_TRUE(errors.empty()) << errors.front();
  const QStringList lines = ReadFile(path + ".txt").split('\n');
  ASSERT_GE(lines.size(), 7);
  EXPECT_EQ(lines[3], "Rows: received lines");
  EXPECT_EQ(lines.mid(6), (QStringList{"+CSQ: 21,0", "+CSQ: 21,1", "+CSQ: 21,2", "+CSQ: 21,3",
                                       "+CSQ: 21,4", "+CSQ: 21,5", "+CSQ: 21,6", ""}));
}

// The context menu offers the six actions; the toggles start off.
TEST_F(ui_MonitorView, ContextMenuOffersCopyFindSaveAndTheToggles) {
  OpenMonitorPage();
  Receive(2);
  QStringList seen;
  bool toggles_off = false;
  QTimer::singleShot(0, [&] {
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          return menu != nullptr;
        },
        kDeadlineMs));
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) seen << action->text();
    }
    toggles_off = menu->actions().size() == 8 && !menu->actions()[6]->isChecked() &&
                  !menu->actions()[7]->isChecked();
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 10),
                          monitor->viewport()->mapToGlobal(QPoint(40, 10)));
  QApplication::sendEvent(monitor->viewport(), &event);
  EXPECT_EQ(seen, (QStringList{"&Copy", "Select &All", U("&Find\u2026"), U("&Save log as\u2026"),
                               "Show &times", "Show sent co&mmands"}));
  EXPECT_TRUE(toggles_off);
  EXPECT_FALSE(monitor->copyAction()->isEnabled());  // nothing selected
}

}  // namespace
}  // namespace vardolin::testing
