#pragma once
// The port chooser that the serial-port component shows when it must open a
// port and no port number is set.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QComboBox;

namespace vardolin {

// One entry of the chooser: "COM<number>" and the device behind it.
struct PortEntry {
  int number = 0;
  std::string device;  // e.g. /dev/ttyUSB0 or the pseudo-terminal of a unit simulator
  std::string origin;  // what it is, e.g. "USB serial" or "kestrune-sim"
  // What the port opens: the device itself, or for a simulator the link it
  // published, so that a simulator restarted under the same link is found
  // again after a lost connection.
  std::string open_path;
};

// Lists the ports and numbers them COM1, COM2, ... in a stable order for the
// run: a device keeps the number it got when it was first seen.
class PortRegistry {
 public:
  // Serial devices found by QSerialPortInfo, then the simulator ports
  // published in `simulator_folder`.
  explicit PortRegistry(std::string simulator_folder);

  // Looks the ports up again and returns them in ascending number order.
  std::vector<PortEntry> Scan();
  // The path to open for a number handed out by Scan(); empty if unknown.
  std::string DeviceOf(int number) const;

 private:
  int NumberOf(const std::string& device);

  std::string simulator_folder_;
  std::vector<std::string> known_;  // index + 1 = COM number
};

// "Select Port": the two lines, a drop-down of the ports (first selected),
// OK (default) and Cancel. Centred on the screen.
class PortChooser : public QDialog {
  Q_OBJECT
 public:
  explicit PortChooser(const std::vector<PortEntry>& entries, QWidget* parent = nullptr);

  // The number of the chosen entry; nothing on Cancel or on OK with an
  // empty list.
  std::optional<int> Chosen() const;

  // Shows the dialog modally and returns the choice.
  static std::optional<int> Ask(const std::vector<PortEntry>& entries);

 private:
  QComboBox* ports_;
};

}  // namespace vardolin
