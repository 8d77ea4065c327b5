#pragma once
// The serial-port component: the program's one serial port, over the
// system's serial line (platform/serial_line.h: QSerialPort on POSIX, the
// Win32 communications API on Windows). It needs QtCore only (no widgets):
// the window program and the headless provisioning both use it, one
// component per port.
//
// It opens itself on the first send (asking its chooser while no port
// number is set), runs the line at 19200 baud 8N1 without flow control with
// DTR and RTS on, collects received bytes and announces them with
// TriggerAvail on the user-interface thread. Bytes that a handler leaves
// unread stay for the next event. The port is closed on destruction.
//
// It remembers what it opened by its identity (platform/port_list.h). When
// the device goes away it closes the port, reports LinkLost once, writes
// nothing, and looks once a second for the same device: the simulator that
// publishes the same link anew, the adapter with the same by-id name or
// serial number (on Windows its device instance ID). A path or COM number
// that the system has handed to something else is never opened on its own,
// and a device without an identity is not looked for at all.

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_list.h"
#include "platform/serial_line.h"
#include "platform/serial_port.h"
#include "platform/system_ports.h"

namespace vardolin {

class ComPort : public QObject, public SerialPort {
  Q_OBJECT
 public:
  using Chooser = std::function<std::optional<int>(const std::vector<PortEntry>&)>;
  // A chooser that may look at the ports again while it is open, as the
  // "Select Port" dialog (platform/port_chooser.h) does.
  using Rescan = std::function<std::vector<PortEntry>()>;
  using ListingChooser = std::function<std::optional<int>(const std::vector<PortEntry>&, Rescan)>;

  // `chooser` shows the port list and returns the chosen number (tests
  // answer it directly). Without one, the default chooser is asked, with a
  // way to look again through this component's own list: the "Select Port"
  // dialog in a program that has it (platform/port_chooser.cpp installs it
  // when it is linked in), none in a program without widgets, where a port
  // that must be asked for is not opened ("No serial port was chosen.", or
  // "No serial port found. ..." when the list is empty). The ports are the system's
  // serial devices, its by-id links and the simulators publishing in
  // `simulator_folder` (empty: the default folder).
  explicit ComPort(QObject* parent = nullptr, Chooser chooser = {},
                   std::string simulator_folder = {});
  // The same with the port lists given (tests: fake adapters and folders).
  ComPort(QObject* parent, Chooser chooser, PortSources sources);
  ~ComPort() override;

  // The chooser of a component built without one (see the constructor).
  static void SetDefaultChooser(ListingChooser chooser);

  std::uint16_t ComNumber() const override { return com_number_; }
  // Sets the port to open next; 0 makes the next opening ask the chooser.
  void SetComNumber(std::uint16_t number) { com_number_ = number; }
  // Sends the bytes, opening the port first when it is closed. While the
  // device is lost the bytes go nowhere (and nothing is raised).
  void PutString(std::string_view bytes) override;
  std::uint8_t GetChar() override;
  std::size_t BytesWaiting() const override;

  bool IsOpen() const { return line_->IsOpen(); }
  // The device is gone and the component waits for it (LinkLost was sent,
  // LinkRestored not yet).
  bool IsLost() const override { return lost_; }
  // The path the port was opened through (a simulator's link, a by-id link,
  // or the device itself).
  std::string Device() const { return opened_path_; }
  // What the port opened last (also while lost); kind kOther with nothing
  // set before the first opening or for a device without an identity.
  const PortIdentity& OpenedIdentity() const { return identity_; }
  // Received bytes not read yet (also those still in the line's buffer).
  qsizetype Waiting() const { return Buffered() + (IsOpen() ? line_->BytesAvailable() : 0); }
  void Close();

  // The ports as this component lists and numbers them now (what its
  // chooser is shown).
  std::vector<PortEntry> ScanPorts() { return registry_.Scan(); }
  // Opens the port of `entry`, an entry of such a list that the caller was
  // told to use, as COM<entry.number>, without asking any chooser. Throws
  // PortError as the first send does.
  void OpenPort(const PortEntry& entry);

  // Delivers the announcement for bytes already waiting (the component
  // does it by itself after a handler that read some of them, or after
  // bytes arrived while a handler ran).
  void AnnounceWaiting();

 signals:
  // Characters are waiting; `count` of them may be read with GetChar().
  void TriggerAvail(std::uint16_t count);
  // The open port went away (USB adapter pulled, unit switched off,
  // simulator stopped). Sent once per loss, after the port was closed; from
  // then on nothing is written until LinkRestored.
  void LinkLost(const std::string& message);
  // The same device is open again. Sent right after the opening, before
  // any byte is written or announced.
  void LinkRestored();

 private:
  void Open();
  void OpenEntry(const PortEntry& entry);
  bool TryReopen();
  // Bytes taken from the line and not read yet.
  qsizetype Buffered() const { return received_.size() - read_pos_; }
  void Pull();
  void OnReadyRead();
  void OnDeviceLost();

  std::unique_ptr<SerialLine> line_;
  Chooser chooser_;
  PortRegistry registry_;
  QByteArray received_;
  qsizetype read_pos_ = 0;
  // Bytes taken from the device and bytes read by handlers, since start.
  std::uint64_t arrived_ = 0;
  std::uint64_t consumed_ = 0;
  std::uint16_t com_number_ = 0;
  bool announcing_ = false;
  bool lost_ = false;
  PortIdentity identity_;
  std::string opened_device_;
  std::string opened_path_;
  // The simulator link as it was when opened (PublicationStamp): a
  // simulator that starts again publishes its link anew, a killed one leaves
  // it as it was.
  std::string link_stamp_;
  QTimer reconnect_;
};

inline constexpr int kReconnectIntervalMs = 1000;
// Received bytes kept at most (announced and read in order); beyond it,
// and beyond the line's own buffer (kSerialReadBuffer), the component stops
// reading the device until the handlers have caught up, and the device's
// buffer holds the rest (a pseudo-terminal then holds its writer back).
inline constexpr qsizetype kReceiveLimit = 256 * 1024;

}  // namespace vardolin
