#include "platform/com_port.h"

#include <QMetaObject>
#include <cerrno>
#include <cstring>

#include "platform/error.h"
#include "platform/simulator_ports.h"

namespace vardolin {

ComPort::ComPort(QObject* parent, Chooser chooser, std::string simulator_folder)
    : QObject(parent),
      chooser_(chooser ? std::move(chooser) : Chooser(&PortChooser::Ask)),
      registry_(simulator_folder.empty() ? SimulatorPortFolder() : std::move(simulator_folder)) {
  connect(&serial_, &QSerialPort::readyRead, this, &ComPort::OnReadyRead);
  connect(&serial_, &QSerialPort::errorOccurred, this, &ComPort::OnError);
  reconnect_.setInterval(kReconnectIntervalMs);
  connect(&reconnect_, &QTimer::timeout, this, [this] { TryReopen(); });
}

ComPort::~ComPort() { Close(); }

void ComPort::Close() {
  if (serial_.isOpen()) serial_.close();
}

std::string OpenFailureMessage(const std::string& port_name, const std::string& device,
                               QSerialPort::SerialPortError error, int saved_errno) {
  const std::string what = port_name + " (" + device + ")";
  if (saved_errno == EBUSY ||
      (error == QSerialPort::PermissionError && saved_errno != EACCES && saved_errno != EPERM)) {
    return "Cannot open " + what +
           ": the port is busy. Another program (a terminal program or a modem manager) holds "
           "it; close that program and try again.";
  }
  if (error == QSerialPort::PermissionError || saved_errno == EACCES || saved_errno == EPERM) {
    return "Cannot open " + what +
           ": permission denied. Add your user to the dialout group "
           "(sudo usermod -aG dialout $USER), then log out and in again.";
  }
  if (error == QSerialPort::DeviceNotFoundError || saved_errno == ENOENT || saved_errno == ENODEV ||
      saved_errno == ENXIO) {
    return "Cannot open " + what +
           ": the device is gone. Check that the USB serial adapter is plugged in.";
  }
  return "Cannot open " + what + ": " +
         (saved_errno != 0 ? std::string(std::strerror(saved_errno)) : "unknown error") + ".";
}

void ComPort::Open() {
  const std::vector<PortEntry> entries = registry_.Scan();
  if (com_number_ == 0) {
    const std::optional<int> chosen = chooser_(entries);
    if (!chosen) {
      if (entries.empty()) {
        throw PortError("No serial port found. Connect the unit's USB serial adapter or start "
                        "kestrune-sim, then start Vardolin again.");
      }
      throw PortError("No serial port was chosen.");
    }
    com_number_ = static_cast<std::uint16_t>(*chosen);
  }
  const std::string name = "COM" + std::to_string(com_number_);
  const std::string device = registry_.DeviceOf(com_number_);
  if (device.empty()) throw PortError("Cannot open " + name + ": there is no such port.");

  serial_.setPortName(QString::fromStdString(device));
  serial_.setBaudRate(QSerialPort::Baud19200);
  serial_.setDataBits(QSerialPort::Data8);
  serial_.setParity(QSerialPort::NoParity);
  serial_.setStopBits(QSerialPort::OneStop);
  serial_.setFlowControl(QSerialPort::NoFlowControl);
  errno = 0;
  if (!serial_.open(QIODevice::ReadWrite)) {
    const int saved_errno = errno;
    const auto error = serial_.error();
    serial_.clearError();
    serial_.close();
    throw PortError(OpenFailureMessage(name, device, error, saved_errno));
  }
  // A device without modem lines (a pseudo-terminal, some adapters) refuses
  // DTR and RTS; that is not an error for the unit.
  serial_.setDataTerminalReady(true);
  serial_.setRequestToSend(true);
  serial_.clearError();
  received_.clear();
  read_pos_ = 0;
}

bool ComPort::TryReopen() {
  try {
    Open();
  } catch (const PortError&) {
    return false;
  }
  lost_ = false;
  reconnect_.stop();
  emit LinkRestored();
  return true;
}

void ComPort::PutString(std::string_view bytes) {
  if (!serial_.isOpen()) {
    // After a loss the technician has been told once; commands go nowhere
    // until the device is back, instead of raising an error box per send.
    if (lost_) {
      if (!TryReopen()) return;
    } else {
      Open();
    }
  }
  serial_.write(bytes.data(), static_cast<qint64>(bytes.size()));
  // Hand the bytes to the line now: the pauses between commands stop this
  // thread, and the unit must see each command when it is sent.
  serial_.flush();
}

std::uint8_t ComPort::GetChar() {
  if (read_pos_ >= received_.size()) return 0;
  return static_cast<std::uint8_t>(received_[read_pos_++]);
}

void ComPort::OnReadyRead() {
  if (read_pos_ > 0) {
    received_.remove(0, read_pos_);
    read_pos_ = 0;
  }
  received_.append(serial_.readAll());
  AnnounceWaiting();
}

void ComPort::AnnounceWaiting() {
  // One event at a time: a modal dialog opened inside a handler runs a
  // nested event loop, which must not deliver a second event meanwhile.
  if (announcing_) return;
  const qsizetype waiting = received_.size() - read_pos_;
  if (waiting <= 0) return;
  const auto count = static_cast<std::uint16_t>(std::min<qsizetype>(waiting, 65535));
  announcing_ = true;
  const qsizetype before = read_pos_;
  emit TriggerAvail(count);
  announcing_ = false;
  // Bytes left unread (the handler ended early by an error, or more than one
  // event's worth) are announced again once the event loop has run.
  if (read_pos_ > before && read_pos_ < received_.size()) {
    QMetaObject::invokeMethod(this, &ComPort::AnnounceWaiting, Qt::QueuedConnection);
  }
}

void ComPort::OnError(QSerialPort::SerialPortError error) {
  if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) ||
      !serial_.isOpen()) {
    return;
  }
  // The device went away under the open port (adapter pulled, simulator
  // stopped): a USB adapter reports a resource error, a pseudo-terminal a
  // read error at every turn of the event loop. Close it, so that nothing
  // spins on a dead descriptor, and try to get it back once a second.
  const std::string device = serial_.portName().toStdString();
  serial_.close();
  received_.clear();
  read_pos_ = 0;
  lost_ = true;
  reconnect_.start();
  emit LinkLost("The connection to COM" + std::to_string(com_number_) + " (" + device +
                ") was lost: the device was unplugged or switched off. Vardolin reconnects "
                "by itself when the device is back.");
}

}  // namespace vardolin
