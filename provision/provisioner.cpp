#include "provision/provisioner.h"

#include <QMetaObject>
#include <cerrno>

#include "provision/report.h"

namespace vardolin::provision {

namespace {
constexpr int kRedrawMs = 250;  // the terminal's lines at most four times a second

std::vector<std::string> Labels(const std::vector<PortTarget>& targets) {
  std::vector<std::string> labels;
  for (const PortTarget& target : targets) labels.push_back(PortLabel(target.entry));
  return labels;
}
}  // namespace

Provisioner::Provisioner(const ProvisionOptions& options, std::vector<PortTarget> targets,
                         RunPlan plan, std::FILE* out, bool terminal, int columns)
    : options_(options),
      targets_(std::move(targets)),
      plan_(std::move(plan)),
      out_(out),
      view_(out, terminal, Labels(targets_), columns) {
  jobs_ = options_.jobs ? static_cast<std::size_t>(*options_.jobs) : targets_.size();
  jobs_ = std::max<std::size_t>(1, std::min(jobs_, targets_.size()));
  records_.resize(targets_.size());
  ended_.assign(targets_.size(), false);
  threads_.resize(targets_.size());
  redraw_.setInterval(kRedrawMs);
  connect(&redraw_, &QTimer::timeout, this,
          [this] { view_.Redraw(ProgressView::Clock::now()); });
}

Provisioner::~Provisioner() {
  stop_.Request("the program ended");
  for (auto& thread : threads_) {
    if (thread) thread->wait();
  }
}

void Provisioner::Start(std::function<void(int)> done) {
  done_ = std::move(done);
  for (std::size_t i = 0; i < jobs_; ++i) StartNext();
  if (view_.terminal()) {
    view_.Redraw(ProgressView::Clock::now());
    redraw_.start();
  }
}

void Provisioner::StartNext() {
  if (next_ >= targets_.size()) return;
  const std::size_t index = next_++;
  const int unit = static_cast<int>(index + 1);
  if (stop_.Requested()) {
    // Stopped before its turn: never opened.
    UnitRecord record;
    record.unit = unit;
    const PortEntry& entry = targets_[index].entry;
    record.port = "COM" + std::to_string(entry.number);
    record.device = entry.device;
    record.by_id = entry.identity.by_id;
    record.serial_number = entry.serial_number;
    record.simulator = entry.identity.simulator_link;
    record.outcome = UnitOutcome::kInterrupted;
    record.reason = "stopped (" + stop_.why() + ") before it started";
    record.phonebook.asked = plan_.phonebook;
    record.sms.asked = plan_.sms;
    if (plan_.phonebook) record.phonebook.items = NotReachedPhonebook();
    if (plan_.sms) record.sms.items = NotReachedSlots();
    ++running_;
    QMetaObject::invokeMethod(this, [this, record] { OnFinished(record); }, Qt::QueuedConnection);
    return;
  }
  UnitCallbacks callbacks;
  callbacks.progress = [this](const UnitProgress& progress) {
    QMetaObject::invokeMethod(this, [this, progress] { OnProgress(progress); },
                              Qt::QueuedConnection);
  };
  callbacks.finished = [this](UnitRecord record) {
    QMetaObject::invokeMethod(this, [this, record] { OnFinished(record); }, Qt::QueuedConnection);
  };
  threads_[index] = std::make_unique<UnitThread>(unit, targets_[index], plan_, stop_, callbacks);
  ++running_;
  view_.Started(unit, ProgressView::Clock::now());
  threads_[index]->start();
}

void Provisioner::OnProgress(const UnitProgress& progress) {
  if (ended_.at(static_cast<std::size_t>(progress.unit - 1))) return;
  view_.Progress(progress, ProgressView::Clock::now());
}

void Provisioner::OnFinished(UnitRecord record) {
  const std::size_t index = static_cast<std::size_t>(record.unit - 1);
  ended_.at(index) = true;
  view_.Finished(record, ProgressView::Clock::now());
  records_[index] = std::move(record);
  if (threads_[index]) threads_[index]->wait();
  --running_;
  StartNext();
  if (running_ == 0 && next_ >= targets_.size()) End();
}

void Provisioner::RequestStop(const std::string& why) {
  if (stop_.Requested()) return;
  stop_.Request(why);
  view_.Stopping(why);
}

void Provisioner::End() {
  redraw_.stop();
  view_.Redraw(ProgressView::Clock::now());
  std::size_t verified = 0, failed = 0, interrupted = 0;
  for (const UnitRecord& record : records_) {
    switch (record.outcome) {
      case UnitOutcome::kVerified: ++verified; break;
      case UnitOutcome::kFailed: ++failed; break;
      case UnitOutcome::kInterrupted: ++interrupted; break;
    }
  }
  int status = verified == records_.size() ? kExitVerified : kExitSomeFailed;
  std::fprintf(out_, "%zu %s: %zu verified, %zu failed, %zu interrupted.\n", records_.size(),
               records_.size() == 1 ? "unit" : "units", verified, failed, interrupted);
  if (!options_.report.empty()) {
    try {
      WriteReport(options_.report, {options_.data_file, options_.verify_only, VARDOLIN_VERSION},
                  records_);
      std::fprintf(out_, "Report: %s\n", options_.report.c_str());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "vardolin-provision: %s\n", error.what());
      status = kExitSomeFailed;
    }
  }
  std::fflush(out_);
  if (done_) done_(status);
}

}  // namespace vardolin::provision
