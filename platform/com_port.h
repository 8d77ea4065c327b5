#pragma once
// The serial-port component: the program's one serial port, on QSerialPort.
//
// It opens itself on the first send (showing the port chooser while no port
// number is set), runs the line at 19200 baud 8N1 without flow control with
// DTR and RTS on, collects received bytes and announces them with
// TriggerAvail on the user-interface thread. Bytes that a handler leaves
// unread stay for the next event. The port is closed on destruction.

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_chooser.h"
#include "platform/serial_port.h"

namespace vardolin {

class ComPort : public QObject, public SerialPort {
  Q_OBJECT
 public:
  using Chooser = std::function<std::optional<int>(const std::vector<PortEntry>&)>;

  // `chooser` shows the port list and returns the chosen number (the modal
  // "Select Port" dialog by default; tests answer it directly).
  explicit ComPort(QObject* parent = nullptr, Chooser chooser = {},
                   std::string simulator_folder = {});
  ~ComPort() override;

  std::uint16_t ComNumber() const override { return com_number_; }
  void SetComNumber(std::uint16_t number) { com_number_ = number; }
  void PutString(std::string_view bytes) override;
  std::uint8_t GetChar() override;

  bool IsOpen() const { return serial_.isOpen(); }
  std::string Device() const { return serial_.portName().toStdString(); }
  void Close();

  // Delivers the announcement for bytes already waiting (used after a
  // handler returned with bytes left unread).
  void AnnounceWaiting();

 signals:
  // Characters are waiting; `count` of them may be read with GetChar().
  void TriggerAvail(std::uint16_t count);
  // The open port went away (USB adapter pulled, unit switched off). Sent
  // once per loss; the component then reopens the port by itself as soon
  // as the device is back, and sends nothing meanwhile.
  void LinkLost(const std::string& message);
  void LinkRestored();

 private:
  void Open();
  bool TryReopen();
  void OnReadyRead();
  void OnError(QSerialPort::SerialPortError error);

  QSerialPort serial_;
  Chooser chooser_;
  PortRegistry registry_;
  QByteArray received_;
  qsizetype read_pos_ = 0;
  std::uint16_t com_number_ = 0;
  bool announcing_ = false;
  bool lost_ = false;
  QTimer reconnect_;
};

inline constexpr int kReconnectIntervalMs = 1000;

// The message a Linux user can act on for a port that did not open.
std::string OpenFailureMessage(const std::string& port_name, const std::string& device,
                               QSerialPort::SerialPortError error, int saved_errno);

}  // namespace vardolin
