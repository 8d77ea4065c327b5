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
#include <QSaveFile>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdlib>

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
// A row shows at most this many characters of a long line; the view is far
// narrower, and the rest is cut off with an ellipsis.
constexpr std::size_t kMaxShownChars = 400;

// The bytes of an entry as shown: a sent command without the CR LF that ends
// it; a control byte (the byte 26 that ends the SMS text, for one) as ^ and
// a letter, so that it is seen and the text stays on its row.
std::string_view ShownBytes(const LogEntry& entry) {
  std::string_view bytes = entry.bytes;
  if (entry.direction == LogDirection::kSent) {
    if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") {
      bytes.remove_suffix(2);
    }
  }
  return bytes;
}

bool IsControl(unsigned char c) {
  return c < 32 || c == 127;
}
char CaretOf(unsigned char c) {
  return c == 127 ? '?' : static_cast<char>(c + 64);
}

void AppendLatin1AsQString(std::string_view bytes, std::size_t limit, QString& out) {
  const std::size_t n = std::min(bytes.size(), limit);
  out.reserve(out.size() + static_cast<qsizetype>(n) + 8);
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (IsControl(c)) {
      out.append(QLatin1Char('^'));
      out.append(QLatin1Char(CaretOf(c)));
    } else {
      out.append(QChar(c));
    }
  }
  if (bytes.size() > limit) out.append(QChar(0x2026));
}

void AppendLatin1AsUtf8(std::string_view bytes, std::string& out) {
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x80) {
      if (IsControl(c)) {
        out.push_back('^');
        out.push_back(CaretOf(c));
      } else {
        out.push_back(byte);
      }
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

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

// ---- MonitorView ------------------------------------------------------------

MonitorView::MonitorView(QWidget* parent) : QAbstractScrollArea(parent), clock_(SystemNow) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(1);
  // Following the newest line is a matter of where the scroll bar stands:
  // at the bottom it follows, anywhere above it does not.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int value) { following_ = value >= verticalScrollBar()->maximum(); });

  const auto make = [this](const QString& text, const QKeySequence& keys) {
    auto* action = new QAction(text, this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
    addAction(action);
    return action;
  };
  copy_ = make(QStringLiteral("&Copy"), QKeySequence::Copy);
  connect(copy_, &QAction::triggered, this, [this] { Guarded([this] { Copy(); }); });
  select_all_ = make(QStringLiteral("Select &All"), QKeySequence::SelectAll);
  connect(select_all_, &QAction::triggered, this, [this] { SelectAll(); });
  find_ = make(QStringLiteral(u"&Find\u2026"), QKeySequence::Find);
  connect(find_, &QAction::triggered, this, [this] { OpenFind(); });
  find_next_ = make(QStringLiteral("Find next"), QKeySequence::FindNext);
  connect(find_next_, &QAction::triggered, this, [this] {
    if (!last_find_.isEmpty()) FindNext(last_find_, true);
  });
  find_previous_ = make(QStringLiteral("Find previous"), QKeySequence::FindPrevious);
  connect(find_previous_, &QAction::triggered, this, [this] {
    if (!last_find_.isEmpty()) FindNext(last_find_, false);
  });
  save_ = make(QStringLiteral(u"&Save log as\u2026"), QKeySequence::Save);
  connect(save_, &QAction::triggered, this, [this] { SaveLogAs(); });
  show_times_action_ = make(QStringLiteral("Show &times"), QKeySequence());
  show_times_action_->setCheckable(true);
  connect(show_times_action_, &QAction::toggled, this, [this](bool on) { SetShowTimes(on); });
  show_sent_action_ = make(QStringLiteral("Show sent co&mmands"), QKeySequence());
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
  if (direction == LogDirection::kSent && !show_sent_) return;  // no row is added
  const std::size_t row = RowCount() - 1;
  const std::size_t first = FirstVisibleRow();
  UpdateRange();
  // Drawn only when it is on screen: at the bottom while following, or
  // below a short log.
  if (following_ || row < first + static_cast<std::size_t>(VisibleRows()) + 1) {
    viewport()->update();
  }
  if (row == 0) UpdateActions();
}

// ---- Reading ----------------------------------------------------------------

std::vector<std::string> MonitorView::ReceivedLines() const {
  std::vector<std::string> lines;
  lines.reserve(log_.ReceivedCount());
  for (std::size_t entry = 0; entry < log_.size(); ++entry) {
    const LogEntry e = log_.At(entry);
    if (e.direction == LogDirection::kReceived) lines.emplace_back(e.bytes);
  }
  return lines;
}

QString MonitorView::ReceivedText() const {
  QString text;
  bool first = true;
  for (std::size_t entry = 0; entry < log_.size(); ++entry) {
    const LogEntry e = log_.At(entry);
    if (e.direction != LogDirection::kReceived) continue;
    if (!first) text.append(QLatin1Char('\n'));
    first = false;
    text.append(QString::fromLatin1(e.bytes.data(), static_cast<qsizetype>(e.bytes.size())));
  }
  return text;
}

// ---- Rows -------------------------------------------------------------------

std::size_t MonitorView::RowCount() const {
  return show_sent_ ? log_.size() : log_.DefaultRowCount();
}

std::size_t MonitorView::EntryOfRow(std::size_t row) const {
  return show_sent_ ? row : log_.DefaultRowEntry(row);
}

std::size_t MonitorView::RowOfEntry(std::size_t entry) const {
  return show_sent_ ? entry : log_.DefaultRowsBefore(entry);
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
  AppendLatin1AsQString(ShownBytes(entry), SIZE_MAX, text);
  if (entry.direction == LogDirection::kNote) text.append(QLatin1Char(']'));
  return text;
}

int MonitorView::RowPitch() const {
  return std::max(1, fontMetrics().lineSpacing());
}

int MonitorView::VisibleRows() const {
  return std::max(1, viewport()->height() / RowPitch());
}

std::size_t MonitorView::FirstVisibleRow() const {
  return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

std::optional<std::size_t> MonitorView::RowAt(int y) const {
  const std::size_t rows = RowCount();
  if (rows == 0) return std::nullopt;
  const long long row = static_cast<long long>(FirstVisibleRow()) +
                        (y < 0 ? -1 - (-y - 1) / RowPitch() : y / RowPitch());
  return static_cast<std::size_t>(std::clamp<long long>(row, 0, static_cast<long long>(rows) - 1));
}

void MonitorView::UpdateRange() {
  const std::size_t rows = RowCount();
  const int page = VisibleRows();
  // A scroll bar counts in int: a log of more than two thousand million rows
  // scrolls through its first ones only.
  const std::size_t top = rows > static_cast<std::size_t>(page) ? rows - page : 0;
  const int maximum = static_cast<int>(std::min<std::size_t>(top, INT_MAX - page));
  QScrollBar* bar = verticalScrollBar();
  const bool follow = following_;
  bar->setPageStep(page);
  bar->setRange(0, maximum);
  if (follow) bar->setValue(maximum);
  following_ = follow || bar->value() >= maximum;
}

void MonitorView::ScrollToRow(std::size_t row) {
  QScrollBar* bar = verticalScrollBar();
  const std::size_t first = FirstVisibleRow();
  const auto page = static_cast<std::size_t>(VisibleRows());
  if (row < first) {
    bar->setValue(static_cast<int>(std::min<std::size_t>(row, INT_MAX)));
  } else if (row >= first + page) {
    bar->setValue(static_cast<int>(std::min<std::size_t>(row - page + 1, INT_MAX)));
  }
}

// ---- Toggles ----------------------------------------------------------------

void MonitorView::SetShowTimes(bool show) {
  if (show_times_action_->isChecked() != show) show_times_action_->setChecked(show);
  if (show_times_ == show) return;
  show_times_ = show;
  viewport()->update();
}

void MonitorView::SetShowSent(bool show) {
  if (show_sent_action_->isChecked() != show) show_sent_action_->setChecked(show);
  if (show_sent_ == show) return;
  // The line at the top stays at the top, unless the view follows.
  const std::optional<std::size_t> top =
      RowCount() > 0 ? std::optional<std::size_t>(EntryOfRow(FirstVisibleRow())) : std::nullopt;
  show_sent_ = show;
  UpdateRange();
  if (!following_ && top) {
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::size_t>(
        RowOfEntry(*top), static_cast<std::size_t>(verticalScrollBar()->maximum()))));
  }
  UpdateActions();
  viewport()->update();
}

// ---- Selection --------------------------------------------------------------

std::optional<std::pair<std::size_t, std::size_t>> MonitorView::SelectedRows() const {
  if (!anchor_entry_ || !current_entry_) return std::nullopt;
  const std::size_t low = std::min(*anchor_entry_, *current_entry_);
  const std::size_t high = std::max(*anchor_entry_, *current_entry_);
  // Rows whose entries lie between the two ends, both included.
  const std::size_t first = RowOfEntry(low);
  const std::size_t end = RowOfEntry(high + 1 > log_.size() ? log_.size() : high + 1);
  const std::size_t last_end = show_sent_ ? high + 1 : end;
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

bool MonitorView::FindNext(const QString& text, bool forward) {
  last_find_ = text;
  if (text.isEmpty() || log_.size() == 0) return false;
  // A character beyond Latin-1 is in no line of the log.
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return false;
  }
  const QByteArray bytes = text.toLatin1();
  const LogNeedle needle(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // From the entry after (or before) the current row; from the end when
  // there is none and the search goes back.
  std::size_t from = 0;
  if (current_entry_) {
    from = forward ? *current_entry_ + 1 : (*current_entry_ + log_.size() - 1);
  } else if (!forward) {
    from = log_.size() - 1;
  }
  const std::optional<std::size_t> found =
      log_.Find(needle, from % log_.size(), forward, show_sent_);
  if (!found) return false;
  anchor_entry_ = current_entry_ = *found;
  const std::size_t row = RowOfEntry(*found);
  // The row found stays on screen: the view stops following, unless it is
  // the newest row.
  if (row + 1 < RowCount()) following_ = false;
  ScrollToRow(row);
  UpdateActions();
  viewport()->update();
  return true;
}

void MonitorView::OpenFind() {
  if (!find_dialog_) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("MonitorFind"));
    dialog->setWindowTitle(QStringLiteral("Find"));
    find_text_ = new QLineEdit(dialog);
    find_text_->setObjectName(QStringLiteral("findText"));
    auto* next = new QPushButton(QStringLiteral("Find &next"), dialog);
    next->setObjectName(QStringLiteral("findNext"));
    next->setDefault(true);
    auto* previous = new QPushButton(QStringLiteral("Find &previous"), dialog);
    previous->setObjectName(QStringLiteral("findPrevious"));
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    find_status_ = new QLabel(dialog);
    find_status_->setObjectName(QStringLiteral("findStatus"));
    auto* layout = new QVBoxLayout(dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Find:"), dialog));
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
      find_status_->setText(found ? QString() : QStringLiteral("Not found"));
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
      find_text_->setText(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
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
  AppendLatin1AsUtf8(ShownBytes(e), out);
  if (e.direction == LogDirection::kNote) out.push_back(']');
  out.push_back('\n');
}

void MonitorView::SaveTo(const QString& path) {
  QSaveFile file(path);
  const auto fail = [&file, &path]() {
    throw Error("The log could not be saved to " + QDir::toNativeSeparators(path).toStdString() +
                ": " + file.errorString().toStdString());
  };
  if (!file.open(QIODevice::WriteOnly)) fail();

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
  out.append("\nRows: received lines");
  if (show_sent_) out.append(", sent commands marked \"").append(kSentMarkUtf8).append("\"");
  if (show_times_) out.append(", receive times");
  out.append("\n\n");

  // The log as it stands now; lines that arrive while the file is written
  // (there are none: this runs on the one thread) would not be in it.
  const std::size_t rows = RowCount();
  for (std::size_t row = 0; row < rows; ++row) {
    AppendRowUtf8(EntryOfRow(row), true, out);
    if (out.size() >= (1u << 20)) {
      if (file.write(out.data(), static_cast<qint64>(out.size())) !=
          static_cast<qint64>(out.size())) {
        fail();
      }
      out.clear();
    }
  }
  if (file.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size())) {
    fail();
  }
  if (!file.commit()) fail();
}

void MonitorView::SaveLogAs() {
  Guarded([this] {
    QPointer<MonitorView> self(this);
    QPointer<QFileDialog> dialog = new QFileDialog(this, QStringLiteral("Save log as"));
    dialog->setObjectName(QStringLiteral("MonitorSaveDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")});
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

void MonitorView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const std::size_t rows = RowCount();
  if (rows == 0) return;
  const QFontMetrics metrics = fontMetrics();
  if (char_advance_.empty()) {
    char_advance_.resize(256);
    for (int c = 0; c < 256; ++c) char_advance_[c] = metrics.horizontalAdvance(QChar(c));
  }
  const int pitch = RowPitch();
  const int width = viewport()->width();
  const std::size_t first = FirstVisibleRow();
  const std::size_t end = std::min(rows, first + static_cast<std::size_t>(VisibleRows()) + 1);
  const auto selected = SelectedRows();
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const QColor text_colour = palette().color(QPalette::Text);
  const QColor time_colour = palette().color(QPalette::PlaceholderText);
  const QColor sent_colour(0, 0, 160);  // dark blue
  const QColor note_colour(128, 0, 0);  // maroon
  const int time_width =
      show_times_ ? metrics.horizontalAdvance(QStringLiteral("00:00:00.000  ")) : 0;
  std::string time;
  for (std::size_t row = first; row < end; ++row) {
    const int top = static_cast<int>(row - first) * pitch;
    const LogEntry entry = log_.At(EntryOfRow(row));
    const bool is_selected = selected && row >= selected->first && row <= selected->second;
    if (is_selected) {
      painter.fillRect(QRect(0, top, width, pitch), palette().brush(group, QPalette::Highlight));
    }
    const QColor highlighted = palette().color(group, QPalette::HighlightedText);
    int x = kMargin;
    const int baseline = top + metrics.ascent() + (pitch - metrics.height()) / 2;
    if (show_times_) {
      time.clear();
      time_format_.Append(entry.time_ms, false, time);
      painter.setPen(is_selected ? highlighted : time_colour);
      painter.drawText(x, baseline,
                       QString::fromLatin1(time.data(), static_cast<qsizetype>(time.size())));
      x += time_width;
    }
    QString text;
    switch (entry.direction) {
      case LogDirection::kSent:
        text = kSentMark;
        painter.setPen(is_selected ? highlighted : sent_colour);
        break;
      case LogDirection::kNote:
        text = QStringLiteral("[");
        painter.setPen(is_selected ? highlighted : note_colour);
        break;
      case LogDirection::kReceived:
        painter.setPen(is_selected ? highlighted : text_colour);
        break;
    }
    AppendLatin1AsQString(ShownBytes(entry), kMaxShownChars, text);
    if (entry.direction == LogDirection::kNote) text.append(QLatin1Char(']'));
    const int room = width - x - kMargin;
    // Text shaping is the dear part of drawing a row: a row whose characters
    // fit one by one is drawn without measuring it first.
    int sum = 0;
    for (const QChar c : text) {
      sum += c.unicode() < 256 ? char_advance_[c.unicode()] : metrics.horizontalAdvance(c);
      if (sum > room) break;
    }
    if (sum > room && metrics.horizontalAdvance(text) > room) {
      text = metrics.elidedText(text, Qt::ElideRight, room);
    }
    painter.drawText(x, baseline, text);
  }
}

void MonitorView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    char_advance_.clear();
    UpdateRange();
  }
}

void MonitorView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateRange();
}

void MonitorView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  if (event->spontaneous()) return;
  // Opening the page shows the newest line, and the view follows again.
  following_ = true;
  UpdateRange();
}

// ---- Mouse and keys ---------------------------------------------------------

void MonitorView::mousePressEvent(QMouseEvent* event) {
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
