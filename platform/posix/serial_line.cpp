/*
 * Opens and runs a serial port through QSerialPort and turns a failed open into advice for the
 * user. PosixSerialLine::Open() applies the settings, opens, checks that it got the listed device
 * and then raises the modem lines. On failure it hands the Qt error, the saved errno and the
 * findings of DeviceAccessOf() to OpenFailureMessage() and throws the text. Once open, Qt's
 * signals reach the owner through the Events callbacks.
 */
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSerialPort>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/posix/open_failure.h"
#include "platform/serial_line.h"
#include "platform/translate.h"

namespace vardolin {

namespace {

// Empty when the group has no entry or the entry does not fit the buffer; the advice then leaves
// the group out.
std::string GroupName(gid_t gid) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return CleanDeviceText(found->gr_name, 64);
}

bool SessionHasGroup(gid_t gid) {
  // getgroups() need not include the effective group, so that one is compared on its own first.
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// The user's groups as the account database has them now, which a group
// added since the login already shows.
bool AccountHasGroup(gid_t gid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return false;
  }
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // Too small a list makes the call fail and store the needed number in count: a user in 70 groups
  // fails at 64, the list grows to 70 and the second call fills it.
  if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    if (count <= 0 || count > 65536) return false;
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
  }
  // Only the first count entries are real: with 3 groups in 64 slots the other 61 hold 0 and would
  // wrongly match group 0.
  return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

}  // namespace

DeviceAccess DeviceAccessOf(const std::string& device) {
  DeviceAccess access;
  struct stat info {};
  // A device that cannot be looked up keeps the defaults, an empty group and false throughout, so
  // no group advice is given.
  if (::stat(device.c_str(), &info) != 0) return access;
  access.group = GroupName(info.st_gid);
  access.group_is_root = info.st_gid == 0;
  // Both bits are needed: mode 0660 passes, 0640 does not.
  access.group_may_use = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  access.session_has_group = SessionHasGroup(info.st_gid);
  access.account_has_group = AccountHasGroup(info.st_gid);
  access.user_may_use = ::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
  return access;
}

// The order of the cases decides the message. Busy comes before denied, since both can arrive as
// PermissionError. A device of group dialout with mode 0660, for a user outside that group, ends
// at the usermod advice.
std::string OpenFailureMessage(const std::string& port_name, const std::string& device,
                               QSerialPort::SerialPortError error, int saved_errno,
                               const DeviceAccess& access) {
  const auto T = [&](const char* text) { return Fill(text, {port_name, device}); };
  // QSerialPort reports a lock file held by another program as a
  // permission error, with no telling errno: the device's mode, which lets
  // this user in, tells it apart.
  if (saved_errno == EBUSY || (error == QSerialPort::PermissionError && access.user_may_use)) {
    return T(Translate("Port",
                       "Cannot open %1 (%2): the port is busy. Another program (a terminal "
                       "program or a modem manager) holds it; close that program and try "
                       "again.")
                 .c_str());
  }
  if (error == QSerialPort::PermissionError || saved_errno == EACCES || saved_errno == EPERM) {
    const std::string denied =
        T(Translate("Port", "Cannot open %1 (%2): permission denied.").c_str());
    const std::string look =
        T(Translate("Port",
                    "Check the device's owner, group and mode with \"ls -l %2\": a udev "
                    "rule or another program may have changed them.")
              .c_str());
    // Joining the group is advised only where it would help: the group is known, is not root, may
    // read and write, and this session lacks it.
    if (!access.group.empty() && !access.group_is_root && access.group_may_use &&
        !access.session_has_group) {
      if (access.account_has_group) {
        return denied + " " +
               Fill(Translate("Port",
                              "Your user was added to the device's group %1, but this "
                              "login session started before that: log out and in again."),
                    {access.group});
      }
      return denied + " " +
             Fill(Translate("Port",
                            "The device belongs to the group %1. Add your user to it once "
                            "with \"sudo usermod -aG %1 $USER\", then log out and in "
                            "again."),
                  {access.group});
    }
    if (access.session_has_group && access.group_may_use) {
      return denied + " " +
             Translate("Port",
                       "Your user already has the device's group, so something else "
                       "refuses the access.") +
             " " + look + " " +
             Translate("Port", "A security module (AppArmor, SELinux) may also block it.");
    }
    if (access.group_is_root) {
      return denied + " " +
             Translate("Port", "The device belongs to root alone, so no group of yours opens it.") +
             " " + look;
    }
    if (!access.group.empty() && !access.group_may_use) {
      return denied + " " + Translate("Port", "The device's group may not read and write it.") +
             " " + look;
    }
    return denied + " " + look;
  }
  if (error == QSerialPort::DeviceNotFoundError || saved_errno == ENOENT || saved_errno == ENODEV ||
      saved_errno == ENXIO) {
    return T(Translate("Port",
                       "Cannot open %1 (%2): the device is gone. Check that the USB serial "
                       "adapter is plugged in.")
                 .c_str());
  }
  // errno is still 0 when no system call gave a reason; strerror(0) would then read like a
  // success.
  return Fill(Translate("Port", "Cannot open %1 (%2): %3."),
              {port_name, device,
               saved_errno != 0 ? std::string(std::strerror(saved_errno))
                                : Translate("Port", "unknown error")});
}

namespace {

// QSerialPort on the device node.
class PosixSerialLine : public SerialLine {
 public:
  explicit PosixSerialLine(SerialLine::Events events) : events_(std::move(events)) {
    QObject::connect(&serial_, &QSerialPort::readyRead, [this] {
      if (events_.bytes_arrived) events_.bytes_arrived();
    });
    QObject::connect(&serial_, &QSerialPort::errorOccurred,
                     [this](QSerialPort::SerialPortError error) { OnError(error); });
  }
  ~PosixSerialLine() override { Close(); }

  void Open(const PortEntry& entry) override;
  bool IsOpen() const override { return serial_.isOpen(); }
  void Close() override {
    if (serial_.isOpen()) serial_.close();
  }
  void Write(std::string_view bytes) override {
    // write() only queues the bytes in QSerialPort; flush() starts passing them to the device
    // without waiting for the event loop.
    serial_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    serial_.flush();
  }
  qint64 BytesAvailable() const override { return serial_.bytesAvailable(); }
  qint64 HeldBySystem() const override {
    // FIONREAD counts what waits in the kernel's queue, apart from the bytes already in
    // QSerialPort's buffer.
    int held = 0;
    if (!serial_.isOpen() || ::ioctl(static_cast<int>(serial_.handle()), FIONREAD, &held) != 0) {
      return 0;
    }
    return held;
  }
  QByteArray Read(qint64 max) override {
    // Asking one byte more than QSerialPort holds makes it read the device
    // again: it stops reading while its own buffer is full.
    return serial_.read(std::min<qint64>(max, serial_.bytesAvailable() + 1));
  }

 private:
  void OnError(QSerialPort::SerialPortError error) {
    // Errors while the port is closed, as during a failed Open(), are dropped here, because Open()
    // reports them by throwing.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
         error != QSerialPort::WriteError) ||
        !serial_.isOpen()) {
      return;
    }
    // The device went away under the open port: a USB adapter reports a
    // resource error, a pseudo-terminal whose other end closed a read error
    // at every turn of the event loop.
    if (events_.device_lost) events_.device_lost();
  }

  // Declared before serial_ and so destroyed after it: the handlers connected to serial_ use these
  // callbacks.
  SerialLine::Events events_;
  QSerialPort serial_;
};

void PosixSerialLine::Open(const PortEntry& entry) {
  const std::string name = "COM" + std::to_string(entry.number);
  serial_.setPortName(QString::fromStdString(entry.open_path));
  serial_.setBaudRate(QSerialPort::Baud19200);
  serial_.setDataBits(QSerialPort::Data8);
  serial_.setParity(QSerialPort::NoParity);
  serial_.setStopBits(QSerialPort::OneStop);
  serial_.setFlowControl(QSerialPort::NoFlowControl);
  serial_.setReadBufferSize(kSerialReadBuffer);
  // Cleared so that a value left by an earlier call is not taken for the reason of this failure.
  errno = 0;
  if (!serial_.open(QIODevice::ReadWrite)) {
    // Both errors are taken before the clean-up: later calls may change errno, and clearError()
    // resets the Qt error.
    const int saved_errno = errno;
    const auto error = serial_.error();
    serial_.clearError();
    serial_.close();
    throw PortError(
        OpenFailureMessage(name, entry.device, error, saved_errno, DeviceAccessOf(entry.device)));
  }
  // What was opened must be the device that was listed: the path may have
  // been handed to another device in between.
  struct stat opened {};
  struct stat named {};
  // st_rdev is the number of the device that a node stands for. If the path led to 188:0 at the
  // open and leads to 188:1 now, the numbers differ and the port is closed again. entry.device is
  // compared too where it is another path.
  if (::fstat(static_cast<int>(serial_.handle()), &opened) != 0 ||
      ::stat(entry.open_path.c_str(), &named) != 0 || opened.st_rdev != named.st_rdev ||
      (entry.device != entry.open_path &&
       (::stat(entry.device.c_str(), &named) != 0 || opened.st_rdev != named.st_rdev))) {
    serial_.close();
    throw PortError(Fill(Translate("Port",
                                   "Cannot open %1 (%2): the device changed while it was "
                                   "being opened. Try again."),
                         {name, entry.device}));
  }
  // A device without modem lines (a pseudo-terminal, some adapters) refuses
  // DTR and RTS; that is not an error for the unit.
  serial_.setDataTerminalReady(true);
  serial_.setRequestToSend(true);
  // Drops the error that a refused DTR or RTS may have left, so that it is not taken for a later
  // one.
  serial_.clearError();
}

}  // namespace

// The first argument is unused: the caller owns the line through the returned pointer alone.
std::unique_ptr<SerialLine> MakeSerialLine(QObject*, SerialLine::Events events) {
  return std::make_unique<PosixSerialLine>(std::move(events));
}

}  // namespace vardolin
