#pragma once
// MonitorView: the MONITOR page's log, `Monitor`. A read-only list of rows,
// one per line received from the unit, drawn from a MonitorLog; only the rows
// on screen are ever laid out or drawn, so the cost of a line does not grow
// with the length of the log.
//
// By default it shows the received lines (empty ones too), and nothing else
// but the program's rare notes on the traffic, in brackets. Two toggles of
// its context menu add each line's receive time and the commands the program
// sent, marked apart. They are not remembered: every start shows the default
// content.
//
// It follows the newest line while its scroll bar stands at the bottom; a
// technician who scrolls up stops it, scrolling back to the bottom resumes
// it, and opening the page shows the newest line.
//
// A line costs about one row of drawing, not a page: what the lines change
// reaches the screen in frames, at most one every kFrameMs; the rows already
// drawn are moved by the lines that scrolled in and only the new rows are
// drawn, each row's text is laid out once while it is on screen, and the
// scroll bar is drawn again only when its slider moves by a pixel. Between
// two frames the screen shows the log as it stood at the last one; the
// view's own answers (rows, the first row shown, following) are always
// those of now, and whatever the technician does (keys, mouse, wheel) is
// shown at once.
//
// The log keeps at most kLogBytes (see below); beyond that the oldest
// entries give way, a note says how many, and the saved file's header too.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/monitor_log.h"

class QAction;
class QHelpEvent;
class QDialog;
class QLabel;
class QLineEdit;

namespace vardolin {

// How the unit's bytes read as text: the code page of the window's captions
// (the settings file is UTF-8 or windows-1250). Latin-1 until told otherwise.
// Control characters show as ^ and a letter (byte 26 as ^Z, byte 127 as ^?),
// so that they are seen and the text stays on its row; a byte that stands
// for no character of the code page (an ill-formed UTF-8 sequence, a byte
// windows-1250 leaves undefined, a C1 control) shows as U+FFFD.
class LogCodePage {
 public:
  static LogCodePage Latin1();
  static LogCodePage Utf8();
  // A code page of one byte a character: the character of each byte, 0 for
  // a byte that stands for none.
  static LogCodePage SingleByte(std::string name, const std::array<char16_t, 256>& characters);

  const std::string& name() const { return name_; }
  bool IsUtf8() const { return utf8_; }
  // Appends the text of `bytes`, at most `limit` characters of it; true when
  // it was cut there.
  bool Append(std::string_view bytes, std::size_t limit, QString& out) const;
  // The text as a row shows it, and its UTF-8 bytes.
  QString Decode(std::string_view bytes) const;
  void AppendUtf8(std::string_view bytes, std::string& out) const;
  // The characters of `bytes`, control characters as they are.
  QString Characters(std::string_view bytes) const;
  // The bytes of `text` in this code page, or nothing when a character of it
  // has none.
  std::optional<std::string> Encode(const QString& text) const;
  // Each byte's folded byte, for finding text regardless of case (only A-Z
  // in UTF-8, whose other letters take more than one byte).
  const std::array<unsigned char, 256>& FoldTable() const { return fold_; }

 private:
  LogCodePage() = default;
  template <typename Take>
  void ForEach(std::string_view bytes, Take&& take) const;
  std::string name_;
  bool utf8_ = false;
  std::array<char16_t, 256> characters_{};
  std::array<unsigned char, 256> fold_{};
};

// Receive times as the log shows them, in local time: "hh:mm:ss.zzz", or
// with the date first ("yyyy-MM-dd hh:mm:ss.zzz"). The local offset is looked
// up once per quarter of an hour of times, so formatting a million times
// costs next to nothing.
class LogTimeFormat {
 public:
  // Appends the text of `time_ms` (milliseconds since 1970 UTC) to `out`.
  void Append(std::int64_t time_ms, bool with_date, std::string& out);

 private:
  std::int64_t slot_ = INT64_MIN;
  int year_ = 0, month_ = 0, day_ = 0;
  std::int64_t day_ms_at_slot_ = 0;  // local time of day at the slot's start
};

class MonitorView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit MonitorView(QWidget* parent = nullptr);
  ~MonitorView() override;

  // ---- What the link writes -------------------------------------------------
  // A line received from the unit (its bytes, without the line end).
  void AppendReceived(std::string_view line);
  // A command as it was handed to the port (with its CR LF, or the SMS text
  // and byte 26).
  void AppendSent(std::string_view bytes);
  // A remark of the program's own on the traffic, shown in brackets.
  void AppendNote(std::string_view text);

  // ---- Reading the log (tests, benchmarks) ----------------------------------
  const MonitorLog& log() const { return log_; }
  // Every line received since the start, those removed at the bound too.
  std::size_t ReceivedCount() const { return log_.ReceivedCount(); }
  // The received lines kept, as their bytes.
  std::vector<std::string> ReceivedLines() const;
  // The received lines kept, joined by line feeds, read in the code page.
  QString ReceivedText() const;

  // ---- What is shown ---------------------------------------------------------
  bool ShowsTimes() const { return show_times_; }
  bool ShowsSent() const { return show_sent_; }
  void SetShowTimes(bool show);
  void SetShowSent(bool show);
  std::size_t RowCount() const;
  // A row's text as shown and copied.
  QString RowText(std::size_t row) const;
  // What a row holds, for a screen reader: its time when times are shown,
  // whether it came from the unit, was sent or is the program's note, and
  // its text.
  QString SpokenRowText(std::size_t row) const;
  std::size_t FirstVisibleRow() const;
  // Rows that fit the view whole.
  int VisibleRows() const;
  bool IsFollowing() const { return following_; }

  // ---- Code page and bound -----------------------------------------------------
  void SetCodePage(const LogCodePage& code_page);
  const LogCodePage& codePage() const { return code_page_; }
  // What the log may take: 128 MiB, about fourteen weeks of the unit's usual
  // traffic (a week is about 175,000 lines, 9.5 MB). Tests lower it.
  static constexpr std::size_t kLogBytes = std::size_t{128} << 20;
  void SetLogBytes(std::size_t bytes);
  std::size_t LogBytes() const { return log_bytes_; }

  // ---- Frames ------------------------------------------------------------------
  // The longest a received line waits for the screen: a tenth of a second,
  // within which a change still reads as at once. A frame costs the program
  // and the X server about the same whether it draws one row or ten (the
  // wake-up, the moved pixels, the flush to the server): at the unit's line
  // rate, a line every 18 ms, a frame for every line would cost more than
  // receiving the line does.
  static constexpr int kFrameMs = 100;
  // Tests stretch it (to see what happens between two frames) or shorten it.
  void SetFrameInterval(int ms);
  // Brings the screen up to now at once (the frame that would come next).
  // The scroll bar too stands as at the last frame: code that sets it
  // directly flushes first (the technician's clicks, keys and wheel do).
  void Flush();
  bool FramePending() const { return frame_.isActive(); }
  // The plain way of drawing: every change repaints the whole page and the
  // scroll bar at once and every row is laid out again, as a text control
  // does. Slow, and so simple that it is the reference the fast way is
  // compared with.
  void SetPlainPainting(bool plain);

  // ---- Selection and copy ----------------------------------------------------
  // Selected rows: from the anchor row to the current row, either way.
  std::optional<std::pair<std::size_t, std::size_t>> SelectedRows() const;
  void SelectRows(std::size_t anchor_row, std::size_t current_row);
  void SelectAll();
  void ClearSelection();
  QString SelectedText() const;
  // Puts the selected rows on the clipboard, one per line.
  void Copy();

  // ---- Find -------------------------------------------------------------------
  // Finds `text` (case-insensitive) in the rows shown, from the row after the
  // current one (or before it), wrapping around; selects the row found and
  // scrolls to it. False when no row holds it.
  bool FindNext(const QString& text, bool forward = true);
  // The small non-modal "Find" window; next and previous with F3 and
  // Shift+F3 once a text was searched.
  void OpenFind();
  QDialog* findDialog() const { return find_dialog_; }

  // ---- Save -------------------------------------------------------------------
  // What the header names as the port, e.g. "COM3 (/dev/ttyUSB0)", in
  // UTF-8; set by the start-up code, which knows the port component.
  void SetPortDescription(std::function<std::string()> describe);
  // Where receive times come from (milliseconds since 1970 UTC); the system
  // clock unless a test sets another.
  void SetClock(std::function<std::int64_t()> now);
  // Writes the rows as shown (with the date in front of each time when times
  // are shown) to `path` as UTF-8 text behind a short header: the program's
  // version, the port, the date, the kinds of row it holds, the code page the
  // unit's bytes were read in, and how many entries the bound removed.
  // Throws Error when the file cannot be written.
  void SaveTo(const QString& path);
  // "Save log as…": asks for the file, then SaveTo. An error is shown in the
  // error box.
  void SaveLogAs();

  // The context menu's actions, by their role.
  QAction* copyAction() const { return copy_; }
  QAction* selectAllAction() const { return select_all_; }
  QAction* findAction() const { return find_; }
  QAction* saveAction() const { return save_; }
  QAction* showTimesAction() const { return show_times_action_; }
  QAction* showSentAction() const { return show_sent_action_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Append(LogDirection direction, std::string_view bytes);
  // Rows are counted in two ways: from the first kept one (a row, as the
  // scroll bar and the public functions count), and from the first ever (an
  // absolute row, which stays the same row when the oldest go).
  std::size_t RowBase() const;
  std::size_t EntryOfAbsoluteRow(std::size_t absolute) const;
  std::size_t EntryOfRow(std::size_t row) const;
  // The row of an entry; for a sent command while they are hidden, the row
  // of the entry after it.
  std::size_t RowOfEntry(std::size_t entry) const;
  int RowPitch() const;
  // The row under a point of the viewport, clamped to the rows there are.
  std::optional<std::size_t> RowAt(int y) const;
  // The top row while following: the last page.
  std::size_t LastPageTop() const;
  // Sets the scroll bar's range and place to the rows and the first row
  // shown.
  void UpdateRange();
  void ScrollToRow(std::size_t row);
  void SetTopRow(std::size_t row);
  // The next frame, unless one is due already.
  void ScheduleFrame();
  // Brings the screen up to now: the scroll bar, then the rows, moved or
  // drawn. `whole` draws every row again.
  void Frame(bool whole);
  // The text of a row as drawn, laid out once: the time, the rest, and
  // whether the rest was cut to fit.
  struct RowLayout {
    std::size_t absolute = SIZE_MAX;
    QList<QGlyphRun> time;
    qreal time_ascent = 0;
    QList<QGlyphRun> text;
    qreal text_ascent = 0;
    bool cut = false;
  };
  const RowLayout& LayoutOf(std::size_t absolute_row, const QFontMetrics& metrics, int width);
  // A row's text as drawn in `room` pixels: its mark, its bytes, cut with an
  // ellipsis where it does not fit (and `cut` then true).
  QString DrawnText(const LogEntry& entry, int room, const QFontMetrics& metrics, bool& cut);
  int TimeWidth(const QFontMetrics& metrics) const;
  // The tool tip over a row cut short: the whole row. False elsewhere.
  bool ShowRowTip(QHelpEvent* event);
  void Trim();
  void MoveCurrent(std::ptrdiff_t rows, bool extend);
  void UpdateActions();
  // Appends a row's text (time, mark, bytes) as UTF-8 to `out`.
  void AppendRowUtf8(std::size_t entry, bool with_date, std::string& out);

  MonitorLog log_;
  LogCodePage code_page_ = LogCodePage::Latin1();
  std::size_t log_bytes_ = kLogBytes;
  mutable LogTimeFormat time_format_;  // a cache only
  std::function<std::int64_t()> clock_;
  std::function<std::string()> describe_port_;
  bool show_times_ = false;
  bool show_sent_ = false;
  bool following_ = true;
  std::size_t top_ = 0;  // the absolute row at the top while not following
  // The selection, as entries, so that it stays on the same lines when the
  // sent commands are shown or hidden.
  std::optional<std::size_t> anchor_entry_;
  std::optional<std::size_t> current_entry_;
  QString last_find_;

  QAction* copy_ = nullptr;
  QAction* select_all_ = nullptr;
  QAction* find_ = nullptr;
  QAction* find_next_ = nullptr;
  QAction* find_previous_ = nullptr;
  QAction* save_ = nullptr;
  QAction* show_times_action_ = nullptr;
  QAction* show_sent_action_ = nullptr;
  QPointer<QDialog> find_dialog_;
  QLineEdit* find_text_ = nullptr;
  QLabel* find_status_ = nullptr;
  QString save_folder_;
  // What the screen shows (the state of the last frame): the absolute row
  // at the top, and the end of the rows there were then; nothing is known to
  // be shown while `shown_valid_` is false.
  std::size_t shown_top_ = 0;
  std::size_t shown_end_ = 0;
  bool shown_valid_ = false;
  bool whole_pending_ = false;
  bool plain_ = false;
  bool syncing_bar_ = false;  // the view itself sets the scroll bar
  QTimer frame_;
  int frame_interval_ = kFrameMs;
  QElapsedTimer since_frame_;  // since the last frame
  // The layouts of the rows on screen and around them, by absolute row.
  std::vector<RowLayout> layouts_;
  int layout_width_ = -1;
  // The advance of each Latin-1 character in the view's font (empty while not
  // known): a row that fits by their sum needs no measuring.
  std::vector<int> char_advance_;
  class LogScrollBar* bar_ = nullptr;
};

}  // namespace vardolin
