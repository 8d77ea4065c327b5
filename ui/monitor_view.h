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

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/monitor_log.h"

class QAction;
class QDialog;
class QLabel;
class QLineEdit;

namespace vardolin {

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
  std::size_t ReceivedCount() const { return log_.ReceivedCount(); }
  std::vector<std::string> ReceivedLines() const;
  // The received lines joined by line feeds, as Latin-1 text.
  QString ReceivedText() const;

  // ---- What is shown ---------------------------------------------------------
  bool ShowsTimes() const { return show_times_; }
  bool ShowsSent() const { return show_sent_; }
  void SetShowTimes(bool show);
  void SetShowSent(bool show);
  std::size_t RowCount() const;
  // A row's text as shown and copied.
  QString RowText(std::size_t row) const;
  std::size_t FirstVisibleRow() const;
  // Rows that fit the view whole.
  int VisibleRows() const;
  bool IsFollowing() const { return following_; }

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
  // version, the port, the date. Throws Error when the file cannot be written.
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
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Append(LogDirection direction, std::string_view bytes);
  std::size_t EntryOfRow(std::size_t row) const;
  // The row of an entry; for a sent command while they are hidden, the row
  // of the entry after it.
  std::size_t RowOfEntry(std::size_t entry) const;
  int RowPitch() const;
  // The row under a point of the viewport, clamped to the rows there are.
  std::optional<std::size_t> RowAt(int y) const;
  // Sets the scroll bar's range to the rows; at the bottom again when
  // following.
  void UpdateRange();
  void ScrollToRow(std::size_t row);
  void MoveCurrent(std::ptrdiff_t rows, bool extend);
  void UpdateActions();
  // Appends a row's text (time, mark, bytes) as UTF-8 to `out`.
  void AppendRowUtf8(std::size_t entry, bool with_date, std::string& out);

  MonitorLog log_;
  mutable LogTimeFormat time_format_;  // a cache only
  std::function<std::int64_t()> clock_;
  std::function<std::string()> describe_port_;
  bool show_times_ = false;
  bool show_sent_ = false;
  bool following_ = true;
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
  // The advance of each Latin-1 character in the view's font (0 while not
  // known): a row that fits by their sum needs no measuring.
  std::vector<int> char_advance_;
};

}  // namespace vardolin
