#include "platform/com_port.h"

#include <QMetaObject>
#include <algorithm>
#include <vector>

#include "platform/error.h"
#include "platform/simulator_ports.h"
#include "platform/translate.h"

namespace vardolin {

ComPort::ComPort(QObject* parent, Chooser chooser, std::string simulator_folder)
    : ComPort(parent, std::move(chooser),
              SystemPortSources(
                  simulator_folder.empty() ? SimulatorPortFolder() : std::move(simulator_folder),
                  SerialByIdFolder())) {}

namespace {
ComPort::ListingChooser& DefaultChooser() {
  static ComPort::ListingChooser chooser;
  return chooser;
}
}  // namespace

void ComPort::SetDefaultChooser(ListingChooser chooser) {
  DefaultChooser() = std::move(chooser);
}

ComPort::ComPort(QObject* parent, Chooser chooser, PortSources sources)
    : QObject(parent),
      line_(MakeSerialLine(this, {[this] { OnReadyRead(); }, [this] { OnDeviceLost(); }})),
      registry_(std::move(sources)) {
  chooser_ = chooser ? std::move(chooser) : Chooser([this](const std::vector<PortEntry>& entries) {
    const ListingChooser& ask = DefaultChooser();
    if (!ask) return std::optional<int>();
    // The dialog looks again while it is open, through the same registry,
    // so that the numbers stay those of this run.
    return ask(entries, [this] { return registry_.Scan(); });
  });
  reconnect_.setInterval(kReconnectIntervalMs);
  connect(&reconnect_, &QTimer::timeout, this, [this] { TryReopen(); });
}

ComPort::~ComPort() {
  Close();
}

void ComPort::Close() {
  if (line_->IsOpen()) line_->Close();
}

void ComPort::Open() {
  std::vector<PortEntry> entries = registry_.Scan();
  if (com_number_ == 0) {
    const std::optional<int> chosen = chooser_(entries);
    if (!chosen) {
      if (entries.empty()) {
        throw PortError(Translate("Port",
                                  "No serial port found. Connect the unit's USB serial adapter or "
                                  "start kestrune-sim, then start Vardolin again."));
      }
      throw PortError(Translate("Port", "No serial port was chosen."));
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
    if (!last)
      throw PortError(Fill(Translate("Port", "Cannot open %1: there is no such port."), {name}));
    throw PortError(Fill(last->identity.kind == PortKind::kSimulator
                             ? Translate("Port",
                                         "Cannot open %1 (%2): the device is gone. The "
                                         "simulator that published it has stopped.")
                             : Translate("Port",
                                         "Cannot open %1 (%2): the device is gone. Check "
                                         "that the USB serial adapter is plugged in."),
                         {name, last->device}));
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
  line_->Open(entry);
  received_.clear();
  read_pos_ = 0;
  identity_ = entry.identity;
  opened_device_ = entry.device;
  opened_path_ = entry.open_path;
  link_stamp_ = entry.identity.kind == PortKind::kSimulator ? PublicationStamp(entry.open_path)
                                                            : std::string();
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
  if (identity_.kind == PortKind::kSimulator && PublicationStamp(found->open_path) == link_stamp_) {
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
  if (!line_->IsOpen()) Open();
  // The line hands the bytes to the device now: the pauses between commands
  // stop this thread, and the unit must see each command when it is sent.
  line_->Write(bytes);
}

std::uint8_t ComPort::GetChar() {
  if (read_pos_ >= received_.size()) return 0;
  ++consumed_;
  return static_cast<std::uint8_t>(received_[read_pos_++]);
}

std::size_t ComPort::BytesWaiting() const {
  std::size_t waiting = static_cast<std::size_t>(Waiting());
  // And what the system holds that the line has not read yet: the bytes
  // that came during a pause between commands.
  if (IsOpen()) waiting += static_cast<std::size_t>(std::max<qint64>(0, line_->HeldBySystem()));
  return waiting;
}

void ComPort::Pull() {
  if (!line_->IsOpen()) return;
  if (read_pos_ > 0) {
    received_.remove(0, read_pos_);
    read_pos_ = 0;
  }
  const qsizetype room = kReceiveLimit - Buffered();
  if (room <= 0 || line_->BytesAvailable() <= 0) return;
  const QByteArray chunk = line_->Read(room);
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
  // nested event loop, in which the line reads the device but, still
  // inside its own announcement, does not announce it again.
  Pull();
  // Bytes still waiting are announced again once the event loop has run:
  // when the handler read some (it ended early by an error, or there was
  // more than one event's worth), or when more arrived while it ran.
  if (Buffered() > 0 && (consumed_ != consumed_before || arrived_ != arrived_before)) {
    QMetaObject::invokeMethod(this, &ComPort::AnnounceWaiting, Qt::QueuedConnection);
  }
}

void ComPort::OnDeviceLost() {
  if (!line_->IsOpen()) return;
  // Closed at once, so that nothing spins on a dead device.
  line_->Close();
  received_.clear();
  read_pos_ = 0;
  lost_ = true;
  const std::string port = "COM" + std::to_string(com_number_);
  std::string message;
  if (identity_.Stable()) {
    // Look for the same device once a second.
    reconnect_.start();
    message = Fill(identity_.kind == PortKind::kSimulator
                       ? Translate("Port",
                                   "The connection to %1 (%2) was lost: the simulator "
                                   "stopped. Vardolin reconnects by itself when %3 is "
                                   "published again.")
                       : Translate("Port",
                                   "The connection to %1 (%2) was lost: the device was "
                                   "unplugged or switched off. Vardolin reconnects by "
                                   "itself when %3 is back."),
                   {port, opened_device_, identity_.Describe()});
  } else {
    message = Fill(Translate("Port",
                             "The connection to %1 (%2) was lost. This device has no name "
                             "that tells it apart from another device that may take its "
                             "place, so Vardolin does not reconnect by itself: close "
                             "Vardolin and start it again to choose the port."),
                   {port, opened_device_});
  }
  emit LinkLost(message);
}

}  // namespace vardolin
