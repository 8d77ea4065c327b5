#pragma once
// The port chooser that the serial-port component shows when it must open a
// port and no port number is set: the widgets part of the platform. Where the
// port list comes from is platform/system_ports.h, on QtCore alone.

#include <QDialog>
#include <QFont>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/port_list.h"
#include "platform/system_ports.h"

class QComboBox;

namespace vardolin {

// "Select Port": the two lines, a drop-down of the ports, OK (default) and
// Cancel, centred on the screen. The entry most likely to be the unit is
// selected (PreferredEntry). Given a way to look again, the list refreshes
// while the dialog is open; the selection follows the list until the
// technician picks an entry.
class PortChooser : public QDialog {
  Q_OBJECT
 public:
  using Rescan = std::function<std::vector<PortEntry>()>;

  // `font`, when given, is the dialog's font (the program gives it its
  // window's); otherwise the application's.
  explicit PortChooser(const std::vector<PortEntry>& entries, Rescan rescan = {},
                       QWidget* parent = nullptr, const std::optional<QFont>& font = {});

  // The number of the chosen entry; nothing on Cancel or on OK with an
  // empty list.
  std::optional<int> Chosen() const;

  // Looks the ports up again now (a timer does it while the dialog is open).
  void Refresh();

  // Shows the dialog modally and returns the choice.
  static std::optional<int> Ask(const std::vector<PortEntry>& entries, Rescan rescan = {},
                                const std::optional<QFont>& font = {});

 private:
  void ShowEntries(const std::vector<PortEntry>& entries);
  void FitWidth();

  QComboBox* ports_;
  Rescan rescan_;
  QTimer refresh_;
  std::vector<std::pair<int, std::string>> shown_;  // number and label of each item
  bool picked_ = false;                             // the technician chose an entry himself
};

// How often the open chooser looks for ports again.
inline constexpr int kChooserRefreshMs = 500;

}  // namespace vardolin
