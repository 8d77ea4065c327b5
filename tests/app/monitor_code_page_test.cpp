// MONITOR shows the unit's bytes in the code page of the captions, through
// the real start-up: a settings file in windows-1250 has the bytes read as
// windows-1250, a UTF-8 file as UTF-8; Find and the saved file follow.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/guard.h"
#include "platform/simulator_ports.h"
#include "tests/platform/pty_peer.h"
#include "tests/support/deadline.h"
#include "ui/monitor_view.h"
#include "ui/tform1.h"

namespace vardolin::testing {
namespace {

// "Příliš žluťoučký kůň" in windows-1250, then byte 127 and 0x81, which the
// code page leaves undefined.
const std::string kCzech1250 = "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2";
// The same sentence in UTF-8. It is both the expected row for the windows-1250 bytes and, in the
// UTF-8 case, part of what the unit sends.
const std::string kCzechUtf8 =
    "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88";

// One start of the program: the settings bytes that decide the code page, the lines sent by the
// unit, and what the monitor must then show, find and report.
struct Case {
  const char* what;
  std::string settings;  // the settings file's bytes
  std::vector<std::string> received;
  std::vector<const char*> rows;  // UTF-8
  const char* code_page;
  const char* find;  // found in the last row but one, whatever its case
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

class app_MonitorCodePage : public ::testing::TestWithParam<Case> {};

// Runs the program against a pseudo-terminal in place of the unit. The callback gathers results
// while the window is open, and the checks follow once RunProgram has returned.
TEST_P(app_MonitorCodePage, ReceivedBytesReadAsTheCaptions) {
  const Case& c = GetParam();
  // The process number keeps test processes that run at the same time out of each other's folders;
  // leftovers of an earlier run are removed next.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("vardolin-codepage-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "sims");
  const std::filesystem::path ini = dir / "vardolin.ini";
  {
    // The inner block closes the stream, so the text is on disk before the program reads it.
    // Binary mode keeps the bytes as given.
    std::ofstream out(ini, std::ios::binary);
    out << c.settings;
  }
  PtyPeer unit;
  const std::filesystem::path link = dir / "sims" / "sim-1";
  std::filesystem::create_symlink(unit.device(), link);
  ProgramOptions options;
  // Picks the port by its device instead of by a fixed number, so the order of the list does not
  // matter. If the device is not listed, nothing is chosen.
  options.chooser = [device =
                         unit.device()](const std::vector<PortEntry>& e) -> std::optional<int> {
    for (const PortEntry& entry : e) {
      if (entry.device == device) return entry.number;
    }
    return std::nullopt;
  };
  const PublishedPort published{link.string(), unit.device()};
  options.sources =
      PortSources{{}, {}, [published] { return std::vector<PublishedPort>{published}; }};
  options.settings_path = ini;
  std::vector<std::string> errors;
  SetErrorReporter([&errors](const std::string& m) { errors.push_back(m); });

  std::vector<QString> rows;
  QString saved, code_page;
  bool found = false;
  options.on_shown = [&](TForm1& form, ComPort&) {
    MonitorView* monitor = form.Monitor;
    std::string bytes;
    // The unit ends its lines with a lone CR, and an empty entry therefore becomes an empty row.
    for (const std::string& line : c.received) bytes += line + "\r";
    unit.Write(bytes);
    const bool all =
        QTest::qWaitFor([&] { return monitor->ReceivedCount() >= c.received.size(); }, kDeadlineMs);
    // After a timeout the results stay empty and the checks below fail, but the form is still
    // closed, so the program ends instead of hanging.
    if (all) {
      for (std::size_t r = 0; r < monitor->RowCount(); ++r) rows.push_back(monitor->RowText(r));
      code_page = QString::fromStdString(monitor->codePage().name());
      // The first row of the match is counted from zero: with four rows the sentence stands in row
      // 2, and 2 + 2 equals the row count. SelectedRows is read only after FindNext succeeded.
      found = monitor->FindNext(QString::fromUtf8(c.find)) &&
              monitor->SelectedRows()->first + 2 == monitor->RowCount();
      const QString path = QString::fromStdString((dir / "log.txt").string());
      monitor->SaveTo(path);
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) saved = QString::fromUtf8(file.readAll());
    }
    form.close();
  };
  EXPECT_EQ(RunProgram(*qApp, options), 0);
  // The reporter holds a reference to the local error list and must be taken out before that list
  // goes away.
  SetErrorReporter({});
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  std::vector<QString> expected;
  for (const char* row : c.rows) expected.push_back(QString::fromUtf8(row));
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(code_page, c.code_page);
  EXPECT_TRUE(found) << c.find;
  const QStringList lines = saved.split('\n');
  // The saved log has six lines before the first row. The size is asserted first because the
  // indexing below must stay within the list.
  ASSERT_GE(lines.size(), 6 + static_cast<qsizetype>(expected.size()));
  EXPECT_EQ(lines[4], QStringLiteral("Received bytes read as: ") + c.code_page);
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(lines[6 + static_cast<qsizetype>(r)], expected[r]);
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFiles, app_MonitorCodePage,
    ::testing::Values(
        // Not valid UTF-8: the file, and so the captions, are windows-1250.
        Case{"windows1250",
             "[Language]\nLoad PBook=Na\xE8\xEDst\n",
             {"", "OK", kCzech1250, "\x7F\x81\xA9"},
             {"", "OK",
              "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88",
              "^?\xEF\xBF\xBD\xC2\xA9"},
             "windows-1250",
             "\xC5\xBDLU\xC5\xA4OU\xC4\x8CK\xC3\x9D"},  // "ŽLUŤOUČKÝ"
        // UTF-8: the same bytes stand for no character; UTF-8 text reads.
        Case{"utf8",
             "[Language]\nLoad PBook=Na\xC4\x8D\xC3\xADst\n",
             {kCzech1250, kCzechUtf8, "end"},
             {"P\xEF\xBF\xBD\xEF\xBF\xBDli\xEF\xBF\xBD \xEF\xBF\xBDlu\xEF\xBF\xBDou\xEF\xBF\xBDk"
              "\xEF\xBF\xBD k\xEF\xBF\xBD\xEF\xBF\xBD",
              "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88",
              "end"},
             "UTF-8",
             "\xC5\xBDLU\xC5\xA4OU\xC4\x8CK\xC3\x9D"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace vardolin::testing
