/*
 * Runs a queue of units and reports the result. Add appends a unit and an empty record, StartNext
 * moves next_ along the queue, and the callbacks given to each thread post back to this object's
 * event loop, so units_, records_ and view_ are changed there without locks. OnFinished closes a
 * unit: it writes the row, launches the follow-up program, fills the freed place and asks MaybeEnd
 * whether the run is over. With a StationWatch set, Scan feeds the same queue from the port list.
 * Watch has to come before Start, which looks at watch_ only once to start the scan timer.
 */
#include "provision/provisioner.h"

#include <QMetaObject>
#include <algorithm>

#include "platform/system_ports.h"

namespace vardolin::provision {

namespace {
constexpr int kRedrawMs = 250;  // the terminal's table at most four times a second

std::string Shown(const PortTarget& target) {
  std::string shown = PortLabel(target.entry);
  if (!target.label.empty()) shown += " " + target.label;
  return shown;
}

// What tells one appearance of a port from the next: a simulator started
// again publishes its link anew, an adapter plugged in again gets a new
// device node.
std::string KeyOf(const PortEntry& entry) {
  switch (entry.identity.kind) {
    case PortKind::kSimulator:
      return "sim " + entry.identity.simulator_link + " " + entry.device + " " +
             PublicationStamp(entry.identity.simulator_link);
    case PortKind::kUsbAdapter:
      return "usb " + entry.identity.by_id + " " + entry.serial_number + " " + entry.device + " " +
             std::to_string(entry.appeared_ns);
    case PortKind::kOther:
      break;
  }
  // Only the device path tells these ports apart, so one that leaves and returns under the same
  // path between two scans counts as the same appearance.
  return "dev " + entry.device;
}

// Whole minutes are cut, not rounded: 135 minutes give "2 h 15 min", and 59 minutes 50 seconds
// give "59 min".
std::string Duration(std::chrono::steady_clock::duration elapsed) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
  if (minutes < 1) return ElapsedText(elapsed);
  if (minutes < 60) return std::to_string(minutes) + " min";
  return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}
}  // namespace

Provisioner::Provisioner(RunSetup setup, std::vector<PortTarget> targets, std::FILE* out,
                         ProgressView::Style style,
                         std::function<std::optional<TerminalSize>()> size)
    : setup_(std::move(setup)),
      out_(out),
      view_(out, style),
      size_(std::move(size)),
      hooks_([this](const std::string& line) { view_.Say(line); }) {
  view_.SetTitle(setup_.title);
  jobs_ = setup_.options.jobs ? static_cast<std::size_t>(*setup_.options.jobs) : 0;
  // Units from the fixed list get an empty key and never enter taken_, which holds only what Scan
  // adds.
  for (PortTarget& target : targets) Add(std::move(target), {});
  redraw_.setInterval(kRedrawMs);
  connect(&redraw_, &QTimer::timeout, this, [this] { Redraw(); });
  scan_timer_.setInterval(kScanMs);
  connect(&scan_timer_, &QTimer::timeout, this, [this] { Scan(); });
  hooks_.on_idle = [this] { MaybeEnd(); };
}

// The thread callbacks hold a bare `this`, so no unit thread may outlive the object. The stop at
// once comes first; without it each wait would last as long as the unit's remaining work.
Provisioner::~Provisioner() {
  stop_.RequestNow("the program ended");
  for (Unit& unit : units_) {
    if (unit.thread) unit.thread->wait();
  }
}

void Provisioner::Watch(StationWatch watch) {
  watch_ = std::move(watch);
}

// units_ and records_ grow together, so unit number n sits at index n - 1 in both. StartNext
// derives the number from the index, so the number the view hands out has to follow the same
// count.
int Provisioner::Add(PortTarget target, std::string key) {
  Unit unit;
  unit.shown = Shown(target);
  unit.target = std::move(target);
  unit.key = std::move(key);
  const int number = view_.Add(unit.shown);
  units_.push_back(std::move(unit));
  records_.emplace_back();
  return number;
}

void Provisioner::Redraw() {
  const std::optional<TerminalSize> size = size_ ? size_() : std::nullopt;
  view_.Redraw(std::chrono::steady_clock::now(), size.value_or(TerminalSize{80, 24}));
}

void Provisioner::Start(std::function<void(int)> done) {
  done_ = std::move(done);
  started_at_ = std::chrono::steady_clock::now();
  if (watch_) {
    // The first look happens here so that units already plugged in need not wait for the timer's
    // first tick.
    Scan();
    scan_timer_.start();
  }
  while (next_ < units_.size() && (jobs_ == 0 || running_ < jobs_)) StartNext();
  if (view_.terminal()) {
    Redraw();
    redraw_.start();
  }
  // Needed for a run with nothing to do: no OnFinished would ever come to end it. `done` can
  // therefore be called before Start returns.
  MaybeEnd();
}

void Provisioner::StartNext() {
  if (next_ >= units_.size()) return;
  // next_ and running_ move before any work begins, because the callers' loops test both to decide
  // whether another unit fits under jobs_.
  const std::size_t index = next_++;
  Unit& unit = units_[index];
  const int number = static_cast<int>(index + 1);
  unit.started = true;
  ++running_;
  if (stop_.Requested()) {
    // Stopped before its turn: never opened.
    UnitRecord record;
    record.unit = number;
    record.label = unit.target.label;
    const PortEntry& entry = unit.target.entry;
    record.port = "COM" + std::to_string(entry.number);
    record.device = entry.device;
    record.by_id = entry.identity.by_id;
    record.serial_number = entry.serial_number;
    record.simulator = entry.identity.simulator_link;
    record.outcome = UnitOutcome::kInterrupted;
    record.reason = "stopped (" + stop_.why() + ") before it started";
    record.phonebook.asked = setup_.plan.phonebook;
    record.sms.asked = setup_.plan.sms;
    if (setup_.plan.phonebook) record.phonebook.items = NotReachedPhonebook();
    if (setup_.plan.sms) record.sms.items = NotReachedSlots();
    // Posted rather than called: OnFinished itself calls StartNext, so a long queue would
    // otherwise recurse once per waiting unit. Going through OnFinished also gives the unit its
    // report row and takes it off running_ again.
    QMetaObject::invokeMethod(
        this, [this, record] { OnFinished(record); }, Qt::QueuedConnection);
    return;
  }
  UnitCallbacks callbacks;
  callbacks.progress = [this](const UnitProgress& progress) {
    // The progress is copied into the posted call, since the reference may be gone by the time the
    // event loop gets to it.
    QMetaObject::invokeMethod(
        this, [this, progress] { OnProgress(progress); }, Qt::QueuedConnection);
  };
  callbacks.finished = [this](UnitRecord record) {
    QMetaObject::invokeMethod(
        this, [this, record] { OnFinished(record); }, Qt::QueuedConnection);
  };
  unit.thread = std::make_unique<UnitThread>(number, unit.target, setup_.plan, stop_, callbacks);
  view_.Started(number, std::chrono::steady_clock::now());
  unit.thread->start();
}

void Provisioner::OnProgress(const UnitProgress& progress) {
  // A progress call handled after the unit's end would otherwise touch a row that already shows
  // its result.
  if (units_.at(static_cast<std::size_t>(progress.unit - 1)).ended) return;
  view_.Progress(progress, std::chrono::steady_clock::now());
}

void Provisioner::OnFinished(UnitRecord record) {
  const std::size_t index = static_cast<std::size_t>(record.unit - 1);
  Unit& unit = units_.at(index);
  unit.ended = true;
  if (unit.thread) {
    // The record is posted by a callback handed to the thread, which may still be on its way out.
    // It has to be over before reset destroys the object.
    unit.thread->wait();
    unit.thread.reset();
  }
  --running_;
  view_.Finished(record, std::chrono::steady_clock::now());
  // The row goes to the disk before anything else happens: a run killed
  // from here on keeps it.
  if (setup_.report) {
    try {
      setup_.report->Append(record, LocalDate(std::chrono::system_clock::now()));
    } catch (const std::exception& error) {
      report_failed_ = true;
      std::fprintf(stderr, "vardolin-provision: %s\n", error.what());
      view_.Say(error.what());
    }
  }
  // Each outcome other than kVerified, an interrupted unit included, picks the --on-fail program.
  // After a stop at once neither is launched.
  const std::vector<std::string>& program =
      record.outcome == UnitOutcome::kVerified ? setup_.options.on_pass : setup_.options.on_fail;
  if (!program.empty() && !stop_.Now()) {
    hooks_.Run(program,
               RowEnvironment(setup_.header, record,
                              setup_.report ? setup_.report->path() : std::string()),
               std::string(record.outcome == UnitOutcome::kVerified ? "--on-pass" : "--on-fail") +
                   " of unit " + std::to_string(record.unit));
  }
  // Moved only now, because the report, the view and the program's environment above still read
  // the record.
  records_[index] = std::move(record);
  while (next_ < units_.size() && (jobs_ == 0 || running_ < jobs_)) StartNext();
  MaybeEnd();
}

void Provisioner::Scan() {
  if (!watch_ || stop_.Requested()) return;
  const std::vector<PortEntry> entries = watch_->scan();
  const ProvisionOptions& options = setup_.options;
  // The pointers lead into `entries`, which must stay unchanged until the end of this scan.
  // Entries with an equal key fold into one, the last winning.
  std::map<std::string, const PortEntry*> present;
  for (const PortEntry& entry : entries) {
    if (entry.number <= 0) continue;
    bool watched = (options.all_simulators && entry.identity.kind == PortKind::kSimulator) ||
                   (options.all_usb && entry.identity.kind == PortKind::kUsbAdapter);
    for (const std::string& name : options.ports) {
      if (watched) break;
      // Names are looked up again at each scan, so a name follows whatever port it resolves to
      // now.
      const std::optional<PortEntry> found = FindPort(name, entries, watch_->canonical);
      watched = found && found->number == entry.number;
    }
    if (watched) present[KeyOf(entry)] = &entry;
  }
  // Units that were taken away: their ports are free for the next.
  for (auto it = taken_.begin(); it != taken_.end();) {
    if (present.count(it->first)) {
      ++it;
      continue;
    }
    const Unit& unit = units_.at(static_cast<std::size_t>(it->second - 1));
    // A unit unplugged while still running keeps its key until its thread has ended; a later scan
    // then frees it. A key that is still present stays taken, so a finished unit left in place is
    // not set up twice.
    if (unit.ended) {
      view_.Say(PortLabel(unit.target.entry) + ": unit " + std::to_string(it->second) +
                " taken away; waiting for the next unit");
      it = taken_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [key, entry] : present) {
    if (taken_.count(key)) continue;
    if (units_.size() >= kMaxUnitsPerShift) {
      view_.Say("this shift has set up " + std::to_string(units_.size()) +
                " units, as many as one run takes: start a new shift");
      break;
    }
    PortTarget target{PortLabel(*entry), *entry, {}};
    const int number = Add(std::move(target), key);
    taken_[key] = number;
  }
  while (next_ < units_.size() && (jobs_ == 0 || running_ < jobs_)) StartNext();
}

void Provisioner::RequestStop(const std::string& why) {
  if (!stop_.Requested()) {
    stop_.Request(why);
    scan_timer_.stop();
    view_.Say("Stopping (" + why +
              "): each unit finishes the sequence it is in and reads what "
              "its SIM holds; " +
              why + " again stops at once.");
    // An idle station has no unit whose end would lead to MaybeEnd, so the first stop has to ask
    // here.
    MaybeEnd();
    return;
  }
  if (stop_.Now()) return;
  std::string cut;
  std::size_t count = 0;
  // The names are gathered before the stop goes out. Units that never got a thread are left out,
  // as nothing of theirs is cut off.
  for (const Unit& unit : units_) {
    if (!unit.started || unit.ended || !unit.thread) continue;
    cut += (count++ == 0 ? "" : ", ") + unit.shown;
  }
  stop_.RequestNow("a second " + why);
  hooks_.Stop();
  const std::string line =
      count == 0 ? "Stopping at once (a second " + why + ")."
                 : "Stopping at once (a second " + why + "): " + std::to_string(count) +
                       (count == 1 ? " unit cut off: " : " units cut off: ") + cut + ".";
  view_.Say(line);
  if (view_.terminal()) {
    std::fprintf(stderr, "vardolin-provision: %s\n", line.c_str());
  }
  MaybeEnd();
}

// Asked after each event that could be the last: Start, a unit's end, a stop, and the hooks
// falling idle. ending_ lets End run once even if several of these arrive together.
void Provisioner::MaybeEnd() {
  if (ending_ || !done_) return;
  if (running_ > 0 || next_ < units_.size()) return;
  if (watch_ && !stop_.Requested()) return;
  // The programs run after the units end first (a light, a label).
  if (!hooks_.Idle()) return;
  ending_ = true;
  End();
}

void Provisioner::End() {
  redraw_.stop();
  scan_timer_.stop();
  if (view_.terminal()) Redraw();
  std::vector<std::string> labels;
  for (const Unit& unit : units_) labels.push_back(unit.shown);
  std::vector<std::string> summary = SummaryLines(records_, labels);
  if (watch_) {
    summary.front() = "Shift ended (" + (stop_.Requested() ? stop_.why() : std::string("")) +
                      ") after " + Duration(std::chrono::steady_clock::now() - started_at_) + ": " +
                      summary.front();
  }
  for (const std::string& line : summary) std::fprintf(out_, "%s\n", line.c_str());
  bool all_verified = true;
  // One record that is not verified is enough to change the status; a run without units counts as
  // verified. A failed report write overrides this below, even when each unit passed.
  for (const UnitRecord& record : records_) {
    all_verified = all_verified && record.outcome == UnitOutcome::kVerified;
  }
  int status = all_verified ? kExitVerified : kExitSomeFailed;
  if (setup_.report && !setup_.report->path().empty()) {
    std::fprintf(out_, "Report: %s\n", setup_.report->path().c_str());
  }
  if (report_failed_) status = kExitSomeFailed;
  std::fflush(out_);
  if (done_) done_(status);
}

}  // namespace vardolin::provision
