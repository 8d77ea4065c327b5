#include "ui/monitor_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "data/data_file.h"
#include "platform/error.h"
#include "platform/guard.h"

#ifndef VARDOLIN_VERSION
#define VARDOLIN_VERSION "unknown"
#endif

namespace vardolin {

namespace {

// How a sent command is marked, in front of its text.
constexpr char kSentMarkUtf8[] = "\xE2\x86\x92 ";  // "→ "
const QString kSentMark = QStringLiteral(u"\u2192 ");

// Left margin of the text, as a text control has it.
constexpr int kMargin = 4;
// A row lays out at most this many characters of a long line; the view is
// far narrower, and the rest is cut off with an ellipsis (the row's tool tip
// shows it whole).
constexpr std::size_t kMaxShownChars = 400;

// The bytes of an entry as shown: a sent command without the CR LF that ends
// it.
std::string_view ShownBytes(const LogEntry& entry) {
  std::string_view bytes = entry.bytes;
  if (entry.direction == LogDirection::kSent) {
    if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") {
      bytes.remove_suffix(2);
    }
  }
  return bytes;
}

// What a byte that stands for no character shows as.
constexpr char16_t kNoCharacter = 0xFFFD;

void AppendDigits(std::string& out, std::int64_t value, int width) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 20);
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(digits[--n]);
}

std::int64_t SystemNow() {
  return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

// ---- LogCodePage ------------------------------------------------------------

namespace {

std::array<unsigned char, 256> FoldOf(const std::array<char16_t, 256>& characters) {
  std::array<unsigned char, 256> fold{};
  for (int b = 0; b < 256; ++b) {
    fold[b] = static_cast<unsigned char>(b);
    const char16_t folded = QChar(characters[b]).toCaseFolded().unicode();
    if (folded == characters[b]) continue;
    for (int other = 0; other < 256; ++other) {
      if (characters[other] == folded) {
        fold[b] = static_cast<unsigned char>(other);
        break;
      }
    }
  }
  return fold;
}

}  // namespace

LogCodePage LogCodePage::Latin1() {
  std::array<char16_t, 256> characters{};
  for (int b = 0; b < 256; ++b) characters[b] = static_cast<char16_t>(b);
  LogCodePage page = SingleByte("ISO-8859-1", characters);
  return page;
}

LogCodePage LogCodePage::Utf8() {
  LogCodePage page;
  page.name_ = "UTF-8";
  page.utf8_ = true;
  for (int b = 0; b < 256; ++b) {
    page.fold_[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  }
  return page;
}

LogCodePage LogCodePage::SingleByte(std::string name, const std::array<char16_t, 256>& characters) {
  LogCodePage page;
  page.name_ = std::move(name);
  page.characters_ = characters;
  for (char16_t& c : page.characters_) {
    if (c == 0) c = kNoCharacter;
  }
  page.characters_[0] = 0;
  page.fold_ = FoldOf(page.characters_);
  return page;
}

namespace {

// The characters of UTF-8 bytes, one call of `take` each; U+FFFD for each
// byte that begins no well-formed sequence (Unicode's table 3-7: no overlong
// forms, no surrogates, nothing above U+10FFFF). Stops when `take` says so.
template <typename Take>
void ForEachUtf8(std::string_view bytes, Take&& take) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const auto continuation = [&](std::size_t at, unsigned char low, unsigned char high) {
    return at < n && p[at] >= low && p[at] <= high;
  };
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    char32_t c = kNoCharacter;
    std::size_t length = 1;
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC2 && b <= 0xDF && continuation(i + 1, 0x80, 0xBF)) {
      c = (b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu);
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF &&
               continuation(i + 1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF) &&
               continuation(i + 2, 0x80, 0xBF)) {
      c = (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
      length = 3;
    } else if (b >= 0xF0 && b <= 0xF4 &&
               continuation(i + 1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF) &&
               continuation(i + 2, 0x80, 0xBF) && continuation(i + 3, 0x80, 0xBF)) {
      c = (b & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 |
          (p[i + 3] & 0x3Fu);
      length = 4;
    }
    if (!take(c)) return;
    i += length;
  }
}

void AppendCharacter(char32_t c, QString& out) {
  if (c > 0xFFFF) {
    out.append(QChar::highSurrogate(c));
    out.append(QChar::lowSurrogate(c));
  } else {
    out.append(QChar(static_cast<char16_t>(c)));
  }
}

void AppendUtf8Character(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A character as a row shows it: a control character as ^ and a letter, a
// C1 control (which no font draws) as U+FFFD.
template <typename Put>
void PutShown(char32_t c, Put&& put) {
  if (c < 32 || c == 127) {
    put(U'^');
    put(c == 127 ? U'?' : static_cast<char32_t>(c + 64));
  } else if (c >= 0x80 && c < 0xA0) {
    put(static_cast<char32_t>(kNoCharacter));
  } else {
    put(c);
  }
}

}  // namespace

template <typename Take>
void LogCodePage::ForEach(std::string_view bytes, Take&& take) const {
  if (utf8_) {
    ForEachUtf8(bytes, take);
    return;
  }
  for (const char byte : bytes) {
    if (!take(static_cast<char32_t>(characters_[static_cast<unsigned char>(byte)]))) return;
  }
}

bool LogCodePage::Append(std::string_view bytes, std::size_t limit, QString& out) const {
  std::size_t count = 0;
  bool cut = false;
  out.reserve(out.size() + static_cast<qsizetype>(std::min(bytes.size(), limit)) + 8);
  ForEach(bytes, [&](char32_t c) {
    if (count++ == limit) {
      cut = true;
      return false;
    }
    PutShown(c, [&out](char32_t shown) { AppendCharacter(shown, out); });
    return true;
  });
  return cut;
}

QString LogCodePage::Decode(std::string_view bytes) const {
  QString text;
  Append(bytes, SIZE_MAX, text);
  return text;
}

QString LogCodePage::Characters(std::string_view bytes) const {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  ForEach(bytes, [&text](char32_t c) {
    AppendCharacter(c, text);
    return true;
  });
  return text;
}

void LogCodePage::AppendUtf8(std::string_view bytes, std::string& out) const {
  const auto put = [&out](char32_t c) {
    PutShown(c, [&out](char32_t shown) { AppendUtf8Character(shown, out); });
    return true;
  };
  // Printable ASCII, nearly all the unit sends, as it is (every code page
  // here has it); the rest read.
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t run = i;
    while (run < bytes.size() && bytes[run] >= 0x20 && bytes[run] < 0x7F) ++run;
    out.append(bytes.substr(i, run - i));
    if (run == bytes.size()) return;
    std::size_t other = run;
    while (other < bytes.size() && !(bytes[other] >= 0x20 && bytes[other] < 0x7F)) ++other;
    ForEach(bytes.substr(run, other - run), put);
    i = other;
  }
}

std::optional<std::string> LogCodePage::Encode(const QString& text) const {
  if (utf8_) return text.toUtf8().toStdString();
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    const auto found = std::find(characters_.begin() + 1, characters_.end(), c.unicode());
    if (c.unicode() == kNoCharacter || found == characters_.end()) return std::nullopt;
    bytes.push_back(static_cast<char>(found - characters_.begin()));
  }
  return bytes;
}

// ---- LogTimeFormat ----------------------------------------------------------

void LogTimeFormat::Append(std::int64_t time_ms, bool with_date, std::string& out) {
  // Local time changes its offset only at quarter hours; within one quarter
  // hour the local time runs on with the UTC time, and a day ends only at
  // its end.
  constexpr std::int64_t kSlotMs = 15 * 60 * 1000;
  constexpr std::int64_t kDayMs = 24 * 60 * 60 * 1000;
  const std::int64_t slot = time_ms >= 0 ? time_ms / kSlotMs : (time_ms - kSlotMs + 1) / kSlotMs;
  if (slot != slot_) {
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(slot * kSlotMs);
    year_ = start.date().year();
    month_ = start.date().month();
    day_ = start.date().day();
    day_ms_at_slot_ = start.time().msecsSinceStartOfDay();
    slot_ = slot;
  }
  std::int64_t day_ms = day_ms_at_slot_ + (time_ms - slot * kSlotMs);
  int year = year_, month = month_, day = day_;
  if (day_ms >= kDayMs) {
    // A zone whose offset is not in quarter hours: ask for this one.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time_ms);
    year = local.date().year();
    month = local.date().month();
    day = local.date().day();
    day_ms = local.time().msecsSinceStartOfDay();
  }
  if (with_date) {
    AppendDigits(out, year, 4);
    out.push_back('-');
    AppendDigits(out, month, 2);
    out.push_back('-');
    AppendDigits(out, day, 2);
    out.push_back(' ');
  }
  AppendDigits(out, day_ms / 3600000, 2);
  out.push_back(':');
  AppendDigits(out, day_ms / 60000 % 60, 2);
  out.push_back(':');
  AppendDigits(out, day_ms / 1000 % 60, 2);
  out.push_back('.');
  AppendDigits(out, day_ms % 1000, 3);
}

// ---- The scroll bar ---------------------------------------------------------

// The log's scroll bar, drawn again only when what it shows changes: while
// the view follows a long log, each line changes the range, but the slider
// stays at the bottom at its least length, and the bar looks the same.
class LogScrollBar : public QScrollBar {
 public:
  explicit LogScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}
  bool plain = false;  // drawn again at every change, as any scroll bar

  // The view sets range, page and place together, once a frame: the bar is
  // judged once they are all set.
  void Hold() { held_ = true; }
  void Release() {
    held_ = false;
    if (changed_ && (plain || !painted_ || Look() != look_)) update();
    changed_ = false;
  }

 protected:
  void sliderChange(SliderChange change) override {
    if (held_) {
      changed_ = true;
      return;
    }
    if (!plain && painted_ && Look() == look_) return;
    QScrollBar::sliderChange(change);
  }
  void paintEvent(QPaintEvent* event) override {
    look_ = Look();
    painted_ = true;
    QScrollBar::paintEvent(event);
  }

 private:
  // What a style draws of a scroll bar beside its hover and press states:
  // the slider's place and size, and whether it stands at an end.
  struct Drawn {
    QRect slider;
    bool empty = false;
    bool at_minimum = false;
    bool at_maximum = false;
    bool enabled = false;
    bool operator==(const Drawn&) const = default;
  };
  Drawn Look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        minimum() == maximum(), value() == minimum(), value() == maximum(), isEnabled()};
  }
  Drawn look_;
  bool painted_ = false;
  bool held_ = false;
  bool changed_ = false;
};

// ---- MonitorView ------------------------------------------------------------

MonitorView::MonitorView(QWidget* parent) : QAbstractScrollArea(parent), clock_(SystemNow) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  viewport()->setCursor(Qt::IBeamCursor);
  bar_ = new LogScrollBar(this);
  setVerticalScrollBar(bar_);
  bar_->setSingleStep(1);
  // Whatever the technician does with the scroll bar starts from the rows
  // of now.
  bar_->installEventFilter(this);
  frame_.setSingleShot(true);
  connect(&frame_, &QTimer::timeout, this, [this] { Frame(false); });
  layouts_.resize(128);

  const auto make = [this](const QString& text, const QKeySequence& keys) {
    auto* action = new QAction(text, this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
    addAction(action);
    return action;
  };
  copy_ = make(tr("&Copy"), QKeySequence::Copy);
  connect(copy_, &QAction::triggered, this, [this] { Guarded([this] { Copy(); }); });
  select_all_ = make(tr("Select &All"), QKeySequence::SelectAll);
  connect(select_all_, &QAction::triggered, this, [this] { SelectAll(); });
  find_ = make(tr("&Find…"), QKeySequence::Find);
  connect(find_, &QAction::triggered, this, [this] { OpenFind(); });
  find_next_ = make(tr("Find next"), QKeySequence::FindNext);
  connect(find_next_, &QAction::triggered, this, [this] {
    if (!last_find_.isEmpty()) FindNext(last_find_, true);
  });
  find_previous_ = make(tr("Find previous"), QKeySequence::FindPrevious);
  connect(find_previous_, &QAction::triggered, this, [this] {
    if (!last_find_.isEmpty()) FindNext(last_find_, false);
  });
  save_ = make(tr("&Save log as…"), QKeySequence::Save);
  connect(save_, &QAction::triggered, this, [this] { SaveLogAs(); });
  show_times_action_ = make(tr("Show &times"), QKeySequence());
  show_times_action_->setCheckable(true);
  connect(show_times_action_, &QAction::toggled, this, [this](bool on) { SetShowTimes(on); });
  show_sent_action_ = make(tr("Show sent co&mmands"), QKeySequence());
  show_sent_action_->setCheckable(true);
  connect(show_sent_action_, &QAction::toggled, this, [this](bool on) { SetShowSent(on); });
  UpdateActions();
}

MonitorView::~MonitorView() = default;

// ---- Appending --------------------------------------------------------------

void MonitorView::AppendReceived(std::string_view line) {
  Append(LogDirection::kReceived, line);
}

void MonitorView::AppendSent(std::string_view bytes) {
  Append(LogDirection::kSent, bytes);
}

void MonitorView::AppendNote(std::string_view text) {
  Append(LogDirection::kNote, text);
}

void MonitorView::Append(LogDirection direction, std::string_view bytes) {
  log_.Append(direction, bytes, clock_());
  if (log_.AllocatedBytes() > log_bytes_) Trim();
  if (direction == LogDirection::kSent && !show_sent_) return;  // no row is added
  if (RowCount() == 1) UpdateActions();
  ScheduleFrame();
}

void MonitorView::Trim() {
  const std::size_t gone = log_.TrimTo(log_bytes_);
  if (gone == 0) return;
  // What went can be neither selected nor at the top.
  if ((anchor_entry_ && *anchor_entry_ < log_.FirstEntry()) ||
      (current_entry_ && *current_entry_ < log_.FirstEntry())) {
    anchor_entry_.reset();
    current_entry_.reset();
    UpdateActions();
  }
  if (top_ < RowBase()) top_ = RowBase();
  // Said in the log itself, where the technician reading it comes upon it.
  const std::string note = "log full: the oldest " + std::to_string(gone) +
                           " entries removed to keep it within " +
                           std::to_string(log_bytes_ >> 20) + " MB (" +
                           std::to_string(log_.FirstEntry()) + " removed in all)";
  log_.Append(LogDirection::kNote, note, clock_());
}

void MonitorView::SetLogBytes(std::size_t bytes) {
  log_bytes_ = bytes;
  if (log_.AllocatedBytes() > log_bytes_) {
    Trim();
    Frame(true);
  }
}

// ---- Reading ----------------------------------------------------------------

std::vector<std::string> MonitorView::ReceivedLines() const {
  std::vector<std::string> lines;
  lines.reserve(log_.KeptCount(LogDirection::kReceived));
  for (std::size_t entry = log_.FirstEntry(); entry < log_.size(); ++entry) {
    const LogEntry e = log_.At(entry);
    if (e.direction == LogDirection::kReceived) lines.emplace_back(e.bytes);
  }
  return lines;
}

QString MonitorView::ReceivedText() const {
  QString text;
  bool first = true;
  for (std::size_t entry = log_.FirstEntry(); entry < log_.size(); ++entry) {
    const LogEntry e = log_.At(entry);
    if (e.direction != LogDirection::kReceived) continue;
    if (!first) text.append(QLatin1Char('\n'));
    first = false;
    text.append(code_page_.Characters(e.bytes));
  }
  return text;
}

// ---- Rows -------------------------------------------------------------------

std::size_t MonitorView::RowBase() const {
  return show_sent_ ? log_.FirstEntry() : log_.FirstDefaultRow();
}

std::size_t MonitorView::RowCount() const {
  return (show_sent_ ? log_.size() : log_.DefaultRowCount()) - RowBase();
}

std::size_t MonitorView::EntryOfAbsoluteRow(std::size_t absolute) const {
  return show_sent_ ? absolute : log_.DefaultRowEntry(absolute);
}

std::size_t MonitorView::EntryOfRow(std::size_t row) const {
  return EntryOfAbsoluteRow(RowBase() + row);
}

std::size_t MonitorView::RowOfEntry(std::size_t entry) const {
  if (entry < log_.FirstEntry()) return 0;
  return show_sent_ ? entry - log_.FirstEntry()
                    : log_.DefaultRowsBefore(entry) - log_.FirstDefaultRow();
}

QString MonitorView::RowText(std::size_t row) const {
  const LogEntry entry = log_.At(EntryOfRow(row));
  QString text;
  if (show_times_) {
    std::string time;
    time_format_.Append(entry.time_ms, false, time);
    text = QString::fromLatin1(time.data(), static_cast<qsizetype>(time.size()));
    text.append(QLatin1Char(' '));
  }
  if (entry.direction == LogDirection::kSent) text.append(kSentMark);
  if (entry.direction == LogDirection::kNote) text.append(QLatin1Char('['));
  text.append(code_page_.Decode(ShownBytes(entry)));
  if (entry.direction == LogDirection::kNote) text.append(QLatin1Char(']'));
  return text;
}

QString MonitorView::SpokenRowText(std::size_t row) const {
  const LogEntry entry = log_.At(EntryOfRow(row));
  QString text;
  if (show_times_) {
    std::string time;
    time_format_.Append(entry.time_ms, false, time);
    text = QString::fromLatin1(time.data(), static_cast<qsizetype>(time.size())) + u' ';
  }
  const QString shown = code_page_.Decode(ShownBytes(entry));
  switch (entry.direction) {
    case LogDirection::kReceived:
      return text + tr("received: %1").arg(shown);
    case LogDirection::kSent:
      return text + tr("sent: %1").arg(shown);
    case LogDirection::kNote:
      return text + tr("note: %1").arg(shown);
  }
  return text + shown;
}

int MonitorView::RowPitch() const {
  return std::max(1, fontMetrics().lineSpacing());
}

int MonitorView::VisibleRows() const {
  return std::max(1, viewport()->height() / RowPitch());
}

std::size_t MonitorView::LastPageTop() const {
  const std::size_t rows = RowCount();
  const int page = VisibleRows();
  // A scroll bar counts in int: a log of more than two thousand million rows
  // scrolls through its first ones only.
  const std::size_t top = rows > static_cast<std::size_t>(page) ? rows - page : 0;
  return std::min<std::size_t>(top, static_cast<std::size_t>(INT_MAX - page));
}

std::size_t MonitorView::FirstVisibleRow() const {
  const std::size_t last = LastPageTop();
  if (following_) return last;
  const std::size_t base = RowBase();
  return std::min(top_ < base ? 0 : top_ - base, last);
}

std::optional<std::size_t> MonitorView::RowAt(int y) const {
  const std::size_t rows = RowCount();
  if (rows == 0) return std::nullopt;
  const long long row = static_cast<long long>(FirstVisibleRow()) +
                        (y < 0 ? -1 - (-y - 1) / RowPitch() : y / RowPitch());
  return static_cast<std::size_t>(std::clamp<long long>(row, 0, static_cast<long long>(rows) - 1));
}

void MonitorView::UpdateRange() {
  const std::size_t last = LastPageTop();
  // In a log no longer than the page, or with the rows it stood at gone
  // (fewer rows shown), it follows. A view that stopped
  // at the last page (a row found there) stays.
  const std::size_t base = RowBase();
  if (!following_ && (last == 0 || (top_ >= base && top_ - base > last))) following_ = true;
  syncing_bar_ = true;
  bar_->Hold();
  bar_->setPageStep(VisibleRows());
  bar_->setRange(0, static_cast<int>(last));
  bar_->setValue(static_cast<int>(FirstVisibleRow()));
  bar_->Release();
  syncing_bar_ = false;
}

void MonitorView::SetTopRow(std::size_t row) {
  const std::size_t last = LastPageTop();
  following_ = row >= last;
  top_ = RowBase() + std::min(row, last);
  Frame(false);
}

void MonitorView::ScrollToRow(std::size_t row) {
  const std::size_t first = FirstVisibleRow();
  const auto page = static_cast<std::size_t>(VisibleRows());
  if (row < first) {
    SetTopRow(row);
  } else if (row >= first + page) {
    SetTopRow(row - page + 1);
  }
}

// ---- Frames -----------------------------------------------------------------

void MonitorView::ScheduleFrame() {
  if (plain_) {
    Frame(true);
  } else if (!isVisible()) {
    // Nothing to draw: the page in front is drawn whole when it is opened.
    shown_valid_ = false;
  } else if (!frame_.isActive()) {
    // The frame comes kFrameMs after the last one, or, when that is past,
    // as soon as the lines of this read are in: in the same wake-up of the
    // event loop, not one of its own.
    const qint64 since = since_frame_.isValid() ? since_frame_.elapsed() : frame_interval_;
    frame_.start(static_cast<int>(std::max<qint64>(0, frame_interval_ - since)));
  }
}

void MonitorView::Flush() {
  Frame(false);
}

void MonitorView::SetFrameInterval(int ms) {
  frame_interval_ = std::max(0, ms);
  if (frame_.isActive()) frame_.start(frame_interval_);
}

void MonitorView::SetPlainPainting(bool plain) {
  plain_ = plain;
  bar_->plain = plain;
  for (RowLayout& layout : layouts_) layout.absolute = SIZE_MAX;
  Frame(true);
}

void MonitorView::Frame(bool whole) {
  frame_.stop();
  UpdateRange();
  if (!isVisible()) {
    shown_valid_ = false;
    return;
  }
  const std::size_t base = RowBase();
  const std::size_t top = base + FirstVisibleRow();
  const std::size_t end = base + RowCount();
  QWidget* view = viewport();
  if (whole || plain_ || !shown_valid_) {
    view->update();
  } else {
    const int pitch = RowPitch();
    const long long page = VisibleRows();
    const long long delta = static_cast<long long>(top) - static_cast<long long>(shown_top_);
    if (delta <= -page || delta >= page) {
      view->update();
    } else if (delta != 0 || end != shown_end_) {
      // The rows drawn whole at the last frame are moved to their new place,
      // which leaves the strip they came from to be drawn; so are the rows
      // below them: new rows, and the bottom row that was cut.
      if (delta != 0) view->scroll(0, static_cast<int>(-delta * pitch));
      const std::size_t drawn_end = std::min<std::size_t>(shown_end_, shown_top_ + page);
      const long long from =
          std::max(0LL, (static_cast<long long>(drawn_end) - static_cast<long long>(top)) * pitch);
      if (from < view->height()) {
        view->update(0, static_cast<int>(from), view->width(),
                     view->height() - static_cast<int>(from));
      }
    }
  }
  shown_top_ = top;
  shown_end_ = end;
  shown_valid_ = true;
  since_frame_.start();
}

// ---- Code page --------------------------------------------------------------

void MonitorView::SetCodePage(const LogCodePage& code_page) {
  code_page_ = code_page;
  for (RowLayout& layout : layouts_) layout.absolute = SIZE_MAX;
  Frame(true);
}

// ---- Toggles ----------------------------------------------------------------

void MonitorView::SetShowTimes(bool show) {
  if (show_times_action_->isChecked() != show) show_times_action_->setChecked(show);
  if (show_times_ == show) return;
  show_times_ = show;
  for (RowLayout& layout : layouts_) layout.absolute = SIZE_MAX;
  Frame(true);
}

void MonitorView::SetShowSent(bool show) {
  if (show_sent_action_->isChecked() != show) show_sent_action_->setChecked(show);
  if (show_sent_ == show) return;
  // The line at the top stays at the top, unless the view follows.
  const bool has_top = RowCount() > 0;
  const std::size_t top = has_top ? EntryOfRow(FirstVisibleRow()) : 0;
  show_sent_ = show;
  // Rows are numbered anew: nothing on screen is known by its number.
  for (RowLayout& layout : layouts_) layout.absolute = SIZE_MAX;
  shown_valid_ = false;
  if (!following_ && has_top) top_ = RowBase() + std::min(RowOfEntry(top), LastPageTop());
  UpdateActions();
  Frame(true);
}

// ---- Selection --------------------------------------------------------------

std::optional<std::pair<std::size_t, std::size_t>> MonitorView::SelectedRows() const {
  if (!anchor_entry_ || !current_entry_) return std::nullopt;
  const std::size_t low = std::min(*anchor_entry_, *current_entry_);
  const std::size_t high = std::max(*anchor_entry_, *current_entry_);
  if (low < log_.FirstEntry()) return std::nullopt;
  // Rows whose entries lie between the two ends, both included.
  const std::size_t first = RowOfEntry(low);
  const std::size_t end = RowOfEntry(high + 1 > log_.size() ? log_.size() : high + 1);
  const std::size_t last_end = show_sent_ ? high + 1 - log_.FirstEntry() : end;
  if (first >= last_end) return std::nullopt;  // only hidden commands
  return std::make_pair(first, last_end - 1);
}
void MonitorView::SelectRows(std::size_t anchor_row, std::size_t current_row) {
  const std::size_t rows = RowCount();
  if (rows == 0) return;
  anchor_entry_ = EntryOfRow(std::min(anchor_row, rows - 1));
  current_entry_ = EntryOfRow(std::min(current_row, rows - 1));
  UpdateActions();
  viewport()->update();
}

void MonitorView::SelectAll() {
  if (RowCount() == 0) return;
  SelectRows(0, RowCount() - 1);
}

void MonitorView::ClearSelection() {
  anchor_entry_.reset();
  current_entry_.reset();
  UpdateActions();
  viewport()->update();
}

QString MonitorView::SelectedText() const {
  const auto selected = SelectedRows();
  if (!selected) return QString();
  QString text;
  for (std::size_t row = selected->first; row <= selected->second; ++row) {
    if (row > selected->first) text.append(QLatin1Char('\n'));
    text.append(RowText(row));
  }
  return text;
}

void MonitorView::Copy() {
  if (!SelectedRows()) return;
  QApplication::clipboard()->setText(SelectedText());
}

void MonitorView::UpdateActions() {
  copy_->setEnabled(SelectedRows().has_value());
  select_all_->setEnabled(RowCount() > 0);
}

// ---- Find -------------------------------------------------------------------

namespace {

bool HasHighByte(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// A text to find in UTF-8 bytes. Bytes are compared as they are (A-Z
// regardless of case), which finds every row of plain ASCII at the speed of
// a byte search; a row with other characters is read as text and compared
// with Unicode's case folding.
class Utf8TextMatcher : public LogMatcher {
 public:
  Utf8TextMatcher(const QString& text, const LogCodePage& page)
      : page_(page),
        text_(text),
        // A folded text of ASCII alone can also be in a row of ASCII alone
        // (the Kelvin sign folds to k): it is looked for folded.
        ascii_(IsAscii(text.toCaseFolded())),
        bytes_((ascii_ ? text.toCaseFolded() : text).toUtf8().toStdString(), page.FoldTable()) {}
  bool empty() const override { return text_.isEmpty(); }
  bool FoundIn(std::string_view haystack) const override {
    if (bytes_.FoundIn(haystack)) return true;
    if (!HasHighByte(haystack)) return false;
    return page_.Characters(haystack).contains(text_, Qt::CaseInsensitive);
  }

 private:
  static bool IsAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  }
  const LogCodePage& page_;
  QString text_;
  bool ascii_;
  LogNeedle bytes_;
};

}  // namespace

bool MonitorView::FindNext(const QString& text, bool forward) {
  last_find_ = text;
  if (text.isEmpty() || log_.size() == log_.FirstEntry()) return false;
  // From the entry after (or before) the current row; from the end when
  // there is none and the search goes back.
  std::size_t from = log_.FirstEntry();
  if (current_entry_ && *current_entry_ >= log_.FirstEntry()) {
    from = forward ? *current_entry_ + 1
                   : (*current_entry_ == log_.FirstEntry() ? log_.size() - 1 : *current_entry_ - 1);
  } else if (!forward) {
    from = log_.size() - 1;
  }
  std::optional<std::size_t> found;
  if (code_page_.IsUtf8()) {
    found = log_.Find(Utf8TextMatcher(text, code_page_), from, forward, show_sent_);
  } else {
    // A character the code page lacks is in no line of the log.
    const std::optional<std::string> bytes = code_page_.Encode(text);
    if (!bytes) return false;
    found = log_.Find(LogNeedle(*bytes, code_page_.FoldTable()), from, forward, show_sent_);
  }
  if (!found) return false;
  anchor_entry_ = current_entry_ = *found;
  const std::size_t row = RowOfEntry(*found);
  // The row found stays on screen: the view stops following, unless it is
  // the newest row.
  if (row + 1 < RowCount() && following_) {
    top_ = RowBase() + LastPageTop();
    following_ = false;
  }
  ScrollToRow(row);
  UpdateActions();
  viewport()->update();
  return true;
}
void MonitorView::OpenFind() {
  if (!find_dialog_) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("MonitorFind"));
    dialog->setWindowTitle(tr("Find"));
    find_text_ = new QLineEdit(dialog);
    find_text_->setObjectName(QStringLiteral("findText"));
    auto* next = new QPushButton(tr("Find &next"), dialog);
    next->setObjectName(QStringLiteral("findNext"));
    next->setDefault(true);
    auto* previous = new QPushButton(tr("Find &previous"), dialog);
    previous->setObjectName(QStringLiteral("findPrevious"));
    auto* close = new QPushButton(tr("Close"), dialog);
    find_status_ = new QLabel(dialog);
    find_status_->setObjectName(QStringLiteral("findStatus"));
    auto* layout = new QVBoxLayout(dialog);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("&Find:"), dialog);
    label->setBuddy(find_text_);
    row->addWidget(label);
    row->addWidget(find_text_);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(next);
    buttons->addWidget(previous);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    layout->addWidget(find_status_);
    const auto search = [this](bool forward) {
      const bool found = FindNext(find_text_->text(), forward);
      find_status_->setText(found ? QString() : tr("Not found"));
    };
    connect(next, &QPushButton::clicked, this, [search] { search(true); });
    connect(previous, &QPushButton::clicked, this, [search] { search(false); });
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    find_dialog_ = dialog;
  }
  // The selected text, when one row is selected, is offered.
  if (const auto selected = SelectedRows(); selected && selected->first == selected->second) {
    const LogEntry entry = log_.At(EntryOfRow(selected->first));
    const std::string_view bytes = ShownBytes(entry);
    if (bytes.size() <= 80 && find_text_->text().isEmpty()) {
      find_text_->setText(code_page_.Characters(bytes));
    }
  }
  find_status_->clear();
  find_dialog_->show();
  find_dialog_->raise();
  find_dialog_->activateWindow();
  find_text_->setFocus();
  find_text_->selectAll();
}

// ---- Save -------------------------------------------------------------------

void MonitorView::SetPortDescription(std::function<std::string()> describe) {
  describe_port_ = std::move(describe);
}

void MonitorView::SetClock(std::function<std::int64_t()> now) {
  clock_ = now ? std::move(now) : std::function<std::int64_t()>(SystemNow);
}

void MonitorView::AppendRowUtf8(std::size_t entry, bool with_date, std::string& out) {
  const LogEntry e = log_.At(entry);
  if (show_times_) {
    time_format_.Append(e.time_ms, with_date, out);
    out.push_back(' ');
  }
  if (e.direction == LogDirection::kSent) out.append(kSentMarkUtf8);
  if (e.direction == LogDirection::kNote) out.push_back('[');
  code_page_.AppendUtf8(ShownBytes(e), out);
  if (e.direction == LogDirection::kNote) out.push_back(']');
  out.push_back('\n');
}

void MonitorView::SaveTo(const QString& path) {
  // Saved as the data file is, and a failure told in the same words.
  const QByteArray name = QFile::encodeName(path);
  FileReplacement file(std::string(name.constData(), static_cast<std::size_t>(name.size())));

  std::string out;
  out.reserve(1 << 20);
  out.append("Vardolin " VARDOLIN_VERSION " MONITOR log\n");
  out.append("Port: ");
  // The description is UTF-8 (a device path as the system names it); a
  // control character in it would break the header's line.
  const std::string port = describe_port_ ? describe_port_() : std::string();
  QString port_text = port.empty() ? QStringLiteral("not known") : QString::fromUtf8(port);
  for (QChar& c : port_text) {
    if (c.unicode() < 32 || c.unicode() == 127) c = QLatin1Char('?');
  }
  out.append(port_text.toUtf8().toStdString());
  out.append("\nSaved: ");
  const QDateTime now = QDateTime::currentDateTime();
  out.append(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
  const int offset_minutes = now.offsetFromUtc() / 60;
  out.push_back(' ');
  out.push_back(offset_minutes < 0 ? '-' : '+');
  AppendDigits(out, std::abs(offset_minutes) / 60, 2);
  out.push_back(':');
  AppendDigits(out, std::abs(offset_minutes) % 60, 2);
  // What the rows below hold, kind by kind.
  std::string kinds;
  const auto add = [&kinds](const std::string& kind) {
    kinds.append(kinds.empty() ? "" : ", ").append(kind);
  };
  if (log_.KeptCount(LogDirection::kReceived) > 0) add("received lines");
  if (log_.KeptCount(LogDirection::kNote) > 0) add("the program's notes in brackets");
  if (show_sent_ && log_.KeptCount(LogDirection::kSent) > 0) {
    add(std::string("sent commands marked \"") + kSentMarkUtf8 + "\"");
  }
  if (kinds.empty()) kinds = "none";
  if (show_times_) kinds.append(", receive times");
  out.append("\nRows: ").append(kinds);
  out.append("\nReceived bytes read as: ").append(code_page_.name());
  if (log_.FirstEntry() > 0) {
    out.append("\nRemoved: the oldest ")
        .append(std::to_string(log_.FirstEntry()))
        .append(" entries, to keep the log within ")
        .append(std::to_string(log_bytes_ >> 20))
        .append(" MB");
  }
  out.append("\n\n");

  // The log as it stands now; lines that arrive while the file is written
  // (there are none: this runs on the one thread) would not be in it.
  const std::size_t rows = RowCount();
  for (std::size_t row = 0; row < rows; ++row) {
    AppendRowUtf8(EntryOfRow(row), true, out);
    if (out.size() >= (1u << 20)) {
      file.Write(out);
      out.clear();
    }
  }
  file.Write(out);
  file.Commit();
}

void MonitorView::SaveLogAs() {
  Guarded([this] {
    QPointer<MonitorView> self(this);
    QPointer<QFileDialog> dialog = new QFileDialog(this, tr("Save log as"));
    dialog->setObjectName(QStringLiteral("MonitorSaveDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({tr("Text files (*.txt)"), tr("All files (*)")});
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setDirectory(save_folder_.isEmpty() ? QDir::homePath() : save_folder_);
    dialog->selectFile(QStringLiteral("vardolin-log-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm")) +
                       QStringLiteral(".txt"));
    // Lines go on arriving while the dialog is open; they are in the file.
    const int result = dialog->exec();
    if (!self || !dialog) return;
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.front().isEmpty()) return;
    save_folder_ = QFileInfo(chosen.front()).absolutePath();
    SaveTo(chosen.front());
  });
}

// ---- Painting ---------------------------------------------------------------

QString MonitorView::DrawnText(const LogEntry& entry, int room, const QFontMetrics& metrics,
                               bool& cut) {
  if (char_advance_.empty()) {
    char_advance_.resize(256);
    for (int c = 0; c < 256; ++c) char_advance_[c] = metrics.horizontalAdvance(QChar(c));
  }
  QString text;
  if (entry.direction == LogDirection::kSent) text = kSentMark;
  if (entry.direction == LogDirection::kNote) text = QStringLiteral("[");
  cut = code_page_.Append(ShownBytes(entry), kMaxShownChars, text);
  if (cut) text.append(QChar(0x2026));
  if (entry.direction == LogDirection::kNote) text.append(QLatin1Char(']'));
  // Text shaping is the dear part of drawing a row: a row whose characters
  // fit one by one is drawn without measuring it first.
  int sum = 0;
  for (const QChar c : text) {
    sum += c.unicode() < 256 ? char_advance_[c.unicode()] : metrics.horizontalAdvance(c);
    if (sum > room) break;
  }
  if (sum > room && metrics.horizontalAdvance(text) > room) {
    text = metrics.elidedText(text, Qt::ElideRight, room);
    cut = true;
  }
  return text;
}

namespace {

// The glyphs of a text laid out on one line from the left, and the distance
// from the top of that line to its base line: drawn at (x, base line - that
// distance) they fall where QPainter::drawText(x, base line, text) puts them.
QList<QGlyphRun> GlyphsOf(const QString& text, const QFont& font, qreal& ascent) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  ascent = line.isValid() ? line.ascent() : 0;
  return layout.glyphRuns();
}

}  // namespace

const MonitorView::RowLayout& MonitorView::LayoutOf(std::size_t absolute,
                                                    const QFontMetrics& metrics, int width) {
  if (layout_width_ != width) {
    for (RowLayout& layout : layouts_) layout.absolute = SIZE_MAX;
    layout_width_ = width;
  }
  RowLayout& layout = layouts_[absolute % layouts_.size()];
  if (layout.absolute == absolute) return layout;
  layout.absolute = absolute;
  const LogEntry entry = log_.At(EntryOfAbsoluteRow(absolute));
  int x = kMargin;
  layout.time.clear();
  if (show_times_) {
    std::string time;
    time_format_.Append(entry.time_ms, false, time);
    layout.time = GlyphsOf(QString::fromLatin1(time.data(), static_cast<qsizetype>(time.size())),
                           font(), layout.time_ascent);
    x += TimeWidth(metrics);
  }
  layout.text = GlyphsOf(DrawnText(entry, width - x - kMargin, metrics, layout.cut), font(),
                         layout.text_ascent);
  return layout;
}

int MonitorView::TimeWidth(const QFontMetrics& metrics) const {
  return show_times_ ? metrics.horizontalAdvance(QStringLiteral("00:00:00.000  ")) : 0;
}

void MonitorView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const std::size_t base = RowBase();
  // The rows of the last frame: the pixels around the ones drawn now show
  // them.
  std::size_t top = shown_top_, end = shown_end_;
  if (!shown_valid_ || plain_) {
    top = base + FirstVisibleRow();
    end = base + RowCount();
  }
  const QFontMetrics metrics = fontMetrics();
  const int pitch = RowPitch();
  const int width = viewport()->width();
  const std::size_t last = std::min(end, top + static_cast<std::size_t>(VisibleRows()) + 1);
  const QRect area = event->rect();
  const auto selected = SelectedRows();
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const QColor text_colour = palette().color(QPalette::Text);
  const QColor time_colour = palette().color(QPalette::PlaceholderText);
  const QColor highlighted = palette().color(group, QPalette::HighlightedText);
  const QColor sent_colour(0, 0, 160);  // dark blue
  const QColor note_colour(128, 0, 0);  // maroon
  const int time_width = TimeWidth(metrics);
  for (std::size_t row = std::max(top, base); row < last; ++row) {
    const int y = static_cast<int>(row - top) * pitch;
    if (y + pitch <= area.top() || y > area.bottom()) continue;
    const LogEntry entry = log_.At(EntryOfAbsoluteRow(row));
    const bool is_selected =
        selected && row >= base + selected->first && row <= base + selected->second;
    if (is_selected) {
      painter.fillRect(QRect(0, y, width, pitch), palette().brush(group, QPalette::Highlight));
    }
    int x = kMargin;
    const int baseline = y + metrics.ascent() + (pitch - metrics.height()) / 2;
    QColor colour = text_colour;
    if (entry.direction == LogDirection::kSent) colour = sent_colour;
    if (entry.direction == LogDirection::kNote) colour = note_colour;
    if (plain_) {
      // Laid out anew, as a text control draws its lines.
      if (show_times_) {
        std::string time;
        time_format_.Append(entry.time_ms, false, time);
        painter.setPen(is_selected ? highlighted : time_colour);
        painter.drawText(x, baseline,
                         QString::fromLatin1(time.data(), static_cast<qsizetype>(time.size())));
        x += time_width;
      }
      bool cut = false;
      painter.setPen(is_selected ? highlighted : colour);
      painter.drawText(x, baseline, DrawnText(entry, width - x - kMargin, metrics, cut));
      continue;
    }
    const RowLayout& layout = LayoutOf(row, metrics, width);
    if (show_times_) {
      painter.setPen(is_selected ? highlighted : time_colour);
      for (const QGlyphRun& run : layout.time) {
        painter.drawGlyphRun(QPointF(x, baseline - layout.time_ascent), run);
      }
      x += time_width;
    }
    painter.setPen(is_selected ? highlighted : colour);
    for (const QGlyphRun& run : layout.text) {
      painter.drawGlyphRun(QPointF(x, baseline - layout.text_ascent), run);
    }
  }
}

bool MonitorView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && ShowRowTip(static_cast<QHelpEvent*>(event))) return true;
  return QAbstractScrollArea::viewportEvent(event);
}

bool MonitorView::ShowRowTip(QHelpEvent* event) {
  // Over a row cut short on screen: the whole row. Anywhere else the log's
  // hint, as over any control.
  const int pitch = RowPitch();
  const int y = event->pos().y();
  if (!shown_valid_ || y < 0) return false;
  const std::size_t row = shown_top_ + static_cast<std::size_t>(y / pitch);
  if (row < RowBase() || row >= shown_end_) return false;
  if (!LayoutOf(row, fontMetrics(), viewport()->width()).cut) return false;
  const QString text = RowText(row - RowBase());
  // In lines of a hundred characters, as plain text whatever it holds.
  QString tip = QStringLiteral("<p style=\"white-space:pre\">");
  for (qsizetype at = 0; at < text.size(); at += 100) {
    if (at > 0) tip.append(QStringLiteral("<br>"));
    tip.append(text.mid(at, 100).toHtmlEscaped());
  }
  tip.append(QStringLiteral("</p>"));
  const int top = static_cast<int>(row - shown_top_) * pitch;
  QToolTip::showText(event->globalPos(), tip, viewport(),
                     QRect(0, top, viewport()->width(), pitch));
  return true;
}

bool MonitorView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bar_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
        Flush();
        break;
      default:
        break;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void MonitorView::scrollContentsBy(int, int) {
  if (syncing_bar_) return;
  // The technician moved the scroll bar: at the bottom it follows, anywhere
  // above it does not.
  const int value = bar_->value();
  following_ = value >= bar_->maximum();
  top_ = RowBase() + static_cast<std::size_t>(std::max(0, value));
  Frame(false);
}

void MonitorView::wheelEvent(QWheelEvent* event) {
  Flush();
  QAbstractScrollArea::wheelEvent(event);
}

void MonitorView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    char_advance_.clear();
    for (RowLayout& layout : layouts_) layout.absolute = SIZE_MAX;
    Frame(true);
  }
}

void MonitorView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Frame(true);
}

void MonitorView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  if (event->spontaneous()) return;
  // Opening the page shows the newest line, and the view follows again.
  following_ = true;
  Frame(true);
}

// ---- Mouse and keys ---------------------------------------------------------

void MonitorView::mousePressEvent(QMouseEvent* event) {
  Flush();  // the rows under the pointer are those of now
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const std::optional<std::size_t> row = RowAt(event->position().toPoint().y());
  if (!row) return;
  if ((event->modifiers() & Qt::ShiftModifier) && anchor_entry_) {
    current_entry_ = EntryOfRow(*row);
  } else {
    anchor_entry_ = current_entry_ = EntryOfRow(*row);
  }
  UpdateActions();
  viewport()->update();
}

void MonitorView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !anchor_entry_) return;
  Flush();
  const int y = event->position().toPoint().y();
  // Dragging past an edge scrolls.
  if (y < 0) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  } else if (y >= viewport()->height()) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
  const std::optional<std::size_t> row = RowAt(std::clamp(y, 0, viewport()->height() - 1));
  if (!row) return;
  current_entry_ = EntryOfRow(*row);
  UpdateActions();
  viewport()->update();
}

void MonitorView::MoveCurrent(std::ptrdiff_t rows, bool extend) {
  const std::size_t count = RowCount();
  if (count == 0) return;
  const std::size_t from = current_entry_ ? RowOfEntry(*current_entry_) : FirstVisibleRow();
  const long long to =
      std::clamp<long long>(static_cast<long long>(std::min(from, count - 1)) + rows, 0,
                            static_cast<long long>(count) - 1);
  current_entry_ = EntryOfRow(static_cast<std::size_t>(to));
  if (!extend || !anchor_entry_) anchor_entry_ = current_entry_;
  ScrollToRow(static_cast<std::size_t>(to));
  UpdateActions();
  viewport()->update();
}

void MonitorView::keyPressEvent(QKeyEvent* event) {
  Flush();
  QScrollBar* bar = verticalScrollBar();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const std::ptrdiff_t page = VisibleRows();
  const std::ptrdiff_t all =
      static_cast<std::ptrdiff_t>(std::min<std::size_t>(RowCount(), PTRDIFF_MAX));
  switch (event->key()) {
    case Qt::Key_Up:
      shift ? MoveCurrent(-1, true) : bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case Qt::Key_Down:
      shift ? MoveCurrent(1, true) : bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    case Qt::Key_PageUp:
      shift ? MoveCurrent(-page, true) : bar->triggerAction(QAbstractSlider::SliderPageStepSub);
      break;
    case Qt::Key_PageDown:
      shift ? MoveCurrent(page, true) : bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
      break;
    case Qt::Key_Home:
      shift ? MoveCurrent(-all, true) : bar->triggerAction(QAbstractSlider::SliderToMinimum);
      break;
    case Qt::Key_End:
      shift ? MoveCurrent(all, true) : bar->triggerAction(QAbstractSlider::SliderToMaximum);
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

void MonitorView::contextMenuEvent(QContextMenuEvent* event) {
  Flush();
  UpdateActions();
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("MonitorMenu"));
  menu.addAction(copy_);
  menu.addAction(select_all_);
  menu.addSeparator();
  menu.addAction(find_);
  menu.addAction(save_);
  menu.addSeparator();
  menu.addAction(show_times_action_);
  menu.addAction(show_sent_action_);
  // The menu runs its own event loop: lines go on arriving meanwhile. The
  // chosen action runs from inside it, as with any menu.
  menu.exec(event->globalPos());
}

}  // namespace vardolin
