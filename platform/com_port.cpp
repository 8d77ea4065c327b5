#include "platform/com_port.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/simulator_ports.h"

namespace vardolin {

ComPort::ComPort(QObject* parent, Chooser chooser, std::string simulator_folder)
    : ComPort(parent, std::move(chooser),
              SystemPortSources(simulator_folder.empty() ? SimulatorPortFolder()
                                                         : std::move(simulator_folder),
                                SerialByIdFolder())) {}

namespace {
ComPort::ListingChooser& DefaultChooser() {
  static ComPort::ListingChooser chooser;
  return chooser;
}
}  // namespace

void ComPort::SetDefaultChooser(ListingChooser chooser) { DefaultChooser() = std::move(chooser); }

ComPort::ComPort(QObject* parent, Chooser chooser, PortSources sources)
    : QObject(parent), registry_(std::move(sources)) {
  chooser_ = chooser ? std::move(chooser) : Chooser([this](const std::vector<PortEntry>& entries) {
    const ListingChooser& ask = DefaultChooser();
    if (!ask) return std::optional<int>();
    // The dialog looks again while it is open, through the same registry,
    // so that the numbers stay those of this run.
    return ask(entries, [this] { return registry_.Scan(); });
  });
  connect(&serial_, &QSerialPort::readyRead, this, &ComPort::OnReadyRead);
  connect(&serial_, &QSerialPort::errorOccurred, this, &ComPort::OnError);
  reconnect_.setInterval(kReconnectIntervalMs);
  connect(&reconnect_, &QTimer::timeout, this, [this] { TryReopen(); });
}

ComPort::~ComPort() { Close(); }

void ComPort::Close() {
  if (serial_.isOpen()) serial_.close();
}

namespace {

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return CleanDeviceText(found->gr_name, 64);
}

bool SessionHasGroup(gid_t gid) {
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
  if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    if (count <= 0 || count > 65536) return false;
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
  }
  return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

}  // namespace

DeviceAccess DeviceAccessOf(const std::string& device) {
  DeviceAccess access;
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0) return access;
  access.group = GroupName(info.st_gid);
  access.group_is_root = info.st_gid == 0;
  access.group_may_use = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  access.session_has_group = SessionHasGroup(info.st_gid);
  access.account_has_group = AccountHasGroup(info.st_gid);
  access.user_may_use = ::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
  return access;
}

std::string OpenFailureMessage(const std::string& port_name, const std::string& device,
                               QSerialPort::SerialPortError error, int saved_errno,
                               const DeviceAccess& access) {
  const std::string what = port_name + " (" + device + ")";
  // QSerialPort reports a lock file held by another program as a
  // permission error, with no telling errno: the device's mode, which lets
  // this user in, tells it apart.
  if (saved_errno == EBUSY || (error == QSerialPort::PermissionError && access.user_may_use)) {
    return "Cannot open " + what +
           ": the port is busy. Another program (a terminal program or a modem manager) holds "
           "it; close that program and try again.";
  }
  if (error == QSerialPort::PermissionError || saved_errno == EACCES || saved_errno == EPERM) {
    const std::string denied = "Cannot open " + what + ": permission denied. ";
    const std::string look = "Check the device's owner, group and mode with \"ls -l " + device +
                             "\": a udev rule or another program may have changed them.";
    if (!access.group.empty() && !access.group_is_root && access.group_may_use &&
        !access.session_has_group) {
      if (access.account_has_group) {
        return denied + "Your user was added to the device's group " + access.group +
               ", but this login session started before that: log out and in again.";
      }
      return denied + "The device belongs to the group " + access.group +
             ". Add your user to it once with \"sudo usermod -aG " + access.group +
             " $USER\", then log out and in again.";
    }
    if (access.session_has_group && access.group_may_use) {
      return denied + "Your user already has the device's group, so something else refuses "
                      "the access. " + look +
             " A security module (AppArmor, SELinux) may also block it.";
    }
    if (access.group_is_root) {
      return denied + "The device belongs to root alone, so no group of yours opens it. " + look;
    }
    if (!access.group.empty() && !access.group_may_use) {
      return denied + "The device's group may not read and write it. " + look;
    }
    return denied + look;
  }
  if (error == QSerialPort::DeviceNotFoundError || saved_errno == ENOENT || saved_errno == ENODEV ||
      saved_errno == ENXIO) {
    return "Cannot open " + what +
           ": the device is gone. Check that the USB serial adapter is plugged in.";
  }
  return "Cannot open " + what + ": " +
         (saved_errno != 0 ? std::string(std::strerror(saved_errno)) : "unknown error") + ".";
}

ComPort::LinkStamp ComPort::StampOf(const std::string& link) {
  struct stat info {};
  if (::lstat(link.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino,
          static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

void ComPort::Open() {
  std::vector<PortEntry> entries = registry_.Scan();
  if (com_number_ == 0) {
    const std::optional<int> chosen = chooser_(entries);
    if (!chosen) {
      if (entries.empty()) {
        throw PortError("No serial port found. Connect the unit's USB serial adapter or start "
                        "kestrune-sim, then start Vardolin again.");
      }
      throw PortError("No serial port was chosen.");
    }
    com_number_ = static_cast<std::uint16_t>(std::clamp(*chosen, 0, 65535));
    // The dialog was open for a while: take the list as it is now.
    entries = registry_.Scan();
  }
  const std::string name = "COM" + std::to_string(com_number_);
  const auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&](const PortEntry& e) { return e.number == com_number_; });
  if (entry == entries.end()) {
    const std::optional<PortEntry> last = registry_.LastSeen(com_number_);
    if (!last) throw PortError("Cannot open " + name + ": there is no such port.");
    throw PortError("Cannot open " + name + " (" + last->device + "): the device is gone. " +
                    (last->identity.kind == PortKind::kSimulator
                         ? "The simulator that published it has stopped."
                         : "Check that the USB serial adapter is plugged in."));
  }
  OpenEntry(*entry);
}

void ComPort::OpenPort(const PortEntry& entry) {
  if (lost_) reconnect_.stop();
  lost_ = false;
  Close();
  OpenEntry(entry);
  com_number_ = static_cast<std::uint16_t>(std::clamp(entry.number, 0, 65535));
}

void ComPort::OpenEntry(const PortEntry& entry) {
  const std::string name = "COM" + std::to_string(entry.number);
  serial_.setPortName(QString::fromStdString(entry.open_path));
  serial_.setBaudRate(QSerialPort::Baud19200);
  serial_.setDataBits(QSerialPort::Data8);
  serial_.setParity(QSerialPort::NoParity);
  serial_.setStopBits(QSerialPort::OneStop);
  serial_.setFlowControl(QSerialPort::NoFlowControl);
  serial_.setReadBufferSize(kSerialReadBuffer);
  errno = 0;
  if (!serial_.open(QIODevice::ReadWrite)) {
    const int saved_errno = errno;
    const auto error = serial_.error();
    serial_.clearError();
    serial_.close();
    throw PortError(OpenFailureMessage(name, entry.device, error, saved_errno,
                                       DeviceAccessOf(entry.device)));
  }
  // What was opened must be the device that was listed: the path may have
  // been handed to another device in between.
  struct stat opened {};
  struct stat named {};
  if (::fstat(static_cast<int>(serial_.handle()), &opened) != 0 ||
      ::stat(entry.open_path.c_str(), &named) != 0 || opened.st_rdev != named.st_rdev ||
      (entry.device != entry.open_path &&
       (::stat(entry.device.c_str(), &named) != 0 || opened.st_rdev != named.st_rdev))) {
    serial_.close();
    throw PortError("Cannot open " + name + " (" + entry.device +
                    "): the device changed while it was being opened. Try again.");
  }
  // A device without modem lines (a pseudo-terminal, some adapters) refuses
  // DTR and RTS; that is not an error for the unit.
  serial_.setDataTerminalReady(true);
  serial_.setRequestToSend(true);
  serial_.clearError();
  received_.clear();
  read_pos_ = 0;
  identity_ = entry.identity;
  opened_device_ = entry.device;
  link_stamp_ = entry.identity.kind == PortKind::kSimulator ? StampOf(entry.open_path)
                                                            : LinkStamp{};
}

bool ComPort::TryReopen() {
  if (!lost_ || !identity_.Stable()) {
    reconnect_.stop();
    return false;
  }
  const std::vector<PortEntry> entries = registry_.Scan();
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const PortEntry& e) {
    return SameDevice(identity_, e.identity);
  });
  if (found == entries.end()) return false;
  // A simulator that was killed leaves its link behind, and the system
  // hands its pseudo-terminal to the next program that asks: only a link
  // published anew is a simulator that came back.
  if (identity_.kind == PortKind::kSimulator && StampOf(found->open_path) == link_stamp_) {
    return false;
  }
  try {
    OpenEntry(*found);
  } catch (const PortError&) {
    return false;  // not yet (busy, not ready): the next tick tries again
  }
  com_number_ = static_cast<std::uint16_t>(found->number);
  lost_ = false;
  reconnect_.stop();
  emit LinkRestored();
  return true;
}

void ComPort::PutString(std::string_view bytes) {
  // After a loss the technician has been told once; commands go nowhere
  // until the same device is back, instead of raising an error box per send.
  if (lost_) return;
  if (!serial_.isOpen()) Open();
  serial_.write(bytes.data(), static_cast<qint64>(bytes.size()));
  // Hand the bytes to the line now: the pauses between commands stop this
  // thread, and the unit must see each command when it is sent.
  serial_.flush();
}

std::uint8_t ComPort::GetChar() {
  if (read_pos_ >= received_.size()) return 0;
  ++consumed_;
  return static_cast<std::uint8_t>(received_[read_pos_++]);
}

std::size_t ComPort::BytesWaiting() const {
  std::size_t waiting = static_cast<std::size_t>(Waiting());
  // And what the device holds that QSerialPort has not read yet: the bytes
  // that came during a pause between commands.
  int in_device = 0;
  if (IsOpen() && ::ioctl(static_cast<int>(serial_.handle()), FIONREAD, &in_device) == 0 &&
      in_device > 0) {
    waiting += static_cast<std::size_t>(in_device);
  }
  return waiting;
}

void ComPort::Pull() {
  if (!serial_.isOpen()) return;
  if (read_pos_ > 0) {
    received_.remove(0, read_pos_);
    read_pos_ = 0;
  }
  const qsizetype room = kReceiveLimit - Buffered();
  const qint64 available = serial_.bytesAvailable();
  if (room <= 0 || available <= 0) return;
  // Asking one byte more than QSerialPort holds makes it read the device
  // again: it stops reading while its own buffer is full.
  const QByteArray chunk = serial_.read(std::min<qint64>(room, available + 1));
  received_.append(chunk);
  arrived_ += static_cast<std::uint64_t>(chunk.size());
}

void ComPort::OnReadyRead() {
  Pull();
  AnnounceWaiting();
}

void ComPort::AnnounceWaiting() {
  // One event at a time: a modal box opened inside a handler runs a nested
  // event loop, which must not deliver a second event meanwhile.
  if (announcing_) return;
  const qsizetype waiting = Buffered();
  if (waiting <= 0) return;
  const auto count = static_cast<std::uint16_t>(std::min<qsizetype>(waiting, 65535));
  const std::uint64_t consumed_before = consumed_;
  const std::uint64_t arrived_before = arrived_;
  announcing_ = true;
  emit TriggerAvail(count);
  announcing_ = false;
  // Take what came while the handler ran: a modal box inside it runs a
  // nested event loop, in which QSerialPort reads the device but, still
  // inside its own readyRead, does not signal it again.
  Pull();
  // Bytes still waiting are announced again once the event loop has run:
  // when the handler read some (it ended early by an error, or there was
  // more than one event's worth), or when more arrived while it ran.
  if (Buffered() > 0 && (consumed_ != consumed_before || arrived_ != arrived_before)) {
    QMetaObject::invokeMethod(this, &ComPort::AnnounceWaiting, Qt::QueuedConnection);
  }
}

void ComPort::OnError(QSerialPort::SerialPortError error) {
  if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
       error != QSerialPort::WriteError) ||
      !serial_.isOpen()) {
    return;
  }
  // The device went away under the open port (adapter pulled, simulator
  // stopped): a USB adapter reports a resource error, a pseudo-terminal a
  // read error at every turn of the event loop. Close it, so that nothing
  // spins on a dead descriptor.
  serial_.close();
  received_.clear();
  read_pos_ = 0;
  lost_ = true;
  const std::string what =
      "The connection to COM" + std::to_string(com_number_) + " (" + opened_device_ + ") was lost";
  std::string message;
  if (identity_.Stable()) {
    // Look for the same device once a second.
    reconnect_.start();
    message = what +
              (identity_.kind == PortKind::kSimulator
                   ? ": the simulator stopped. Vardolin reconnects by itself when " +
                         identity_.Describe() + " is published again."
                   : ": the device was unplugged or switched off. Vardolin reconnects by "
                     "itself when " + identity_.Describe() + " is back.");
  } else {
    message = what +
              ". This device has no name that tells it apart from another device that may "
              "take its place, so Vardolin does not reconnect by itself: close Vardolin and "
              "start it again to choose the port.";
  }
  emit LinkLost(message);
}

}  // namespace vardolin
