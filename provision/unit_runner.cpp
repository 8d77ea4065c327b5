#include "provision/unit_runner.h"

#include <chrono>

#include "link/answer_classifier.h"
#include "link/commands.h"
#include "platform/error.h"

namespace vardolin::provision {

namespace {

constexpr std::string_view kAskMaker = "AT+CGMI";
constexpr std::string_view kAskSerial = "AT+CGSN";
constexpr int kTickMs = 1000;
// What is kept of the module's identity: a few lines, each cut short.
constexpr std::size_t kIdentityLines = 4;
constexpr std::size_t kIdentityLineBytes = 64;
constexpr std::size_t kMaxNotes = 20;

bool IsFinal(AnswerKind kind) { return kind == AnswerKind::kOk || kind == AnswerKind::kFinalError; }

// "10", "2.5", "0.25".
std::string Seconds(int ms) {
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 == 0) return text;
  std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
  while (fraction.back() == '0') fraction.pop_back();
  return text + "." + fraction;
}

// A command as the report shows it: without its line end.
std::string Shown(std::string_view command) {
  return "\"" + CleanDeviceText(command, 80) + "\"";
}

}  // namespace

bool StoppablePort::IsLost() const {
  if (port_.IsLost()) return true;
  if (!held_ && stop_.Requested() && state_.Awaited.empty()) {
    held_ = true;
  }
  return held_;
}

UnitRunner::UnitRunner(int unit, PortTarget target, const RunPlan& plan,
                       const StopRequest& stop, UnitCallbacks callbacks)
    : unit_(unit),
      target_(std::move(target)),
      plan_(plan),
      stop_(stop),
      callbacks_(std::move(callbacks)),
      // Told which port to use, it never asks for one and never looks for
      // another device: no chooser, no port list.
      port_(nullptr, [](const std::vector<PortEntry>&) { return std::optional<int>(); },
            PortSources{}),
      io_(port_, state_, stop_),
      engine_(state_, io_, pause_, log_, supervision_, values_, values_, sequences_) {
  record_.unit = unit_;
  const PortEntry& entry = target_.entry;
  record_.port = "COM" + std::to_string(entry.number);
  record_.device = entry.device;
  record_.by_id = entry.identity.by_id;
  record_.serial_number = entry.serial_number;
  record_.simulator = entry.identity.simulator_link;
  record_.phonebook.asked = plan_.phonebook;
  record_.sms.asked = plan_.sms;

  steps_ = {Step::kHandshake, Step::kMaker, Step::kSerial};
  if (plan_.phonebook) steps_.push_back(Step::kPhonebook);
  if (plan_.sms) steps_.push_back(Step::kSms);

  values_.Load(plan_.values);
  for (int step = 1; step <= kEntryCount; ++step) {
    expected_entries_[step - 1] = {values_.EntryText(step), StepState::kAnswered, {}};
  }
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    expected_slots_[slot - 1] = {values_.Recipient(slot), values_.Text(slot),
                                 StepState::kAnswered, {}, slot};
  }

  log_.on_line = [this](std::string_view line) { OnLine(line); };
  engine_.link().dispatcher().OnCommandEnded(
      [this](const AwaitedCommand& command, std::string_view result, bool late) {
        OnEnded(command, result, late);
      });
  log_.on_note = [this](std::string_view text) { Note(std::string(text)); };
  sequences_.on_progress = [this](const SequenceProgress& progress) {
    // A step that moved; the stall notice (waiting_for) is no answer.
    if (progress.waiting_for.empty()) Activity();
    std::string doing = std::to_string(progress.step) + " of " + std::to_string(progress.steps) +
                        ", " + progress.doing;
    if (!progress.waiting_for.empty()) doing += "; no answer yet to " + Shown(progress.waiting_for);
    ReportProgress(doing);
  };

  tick_.setInterval(kTickMs);
  connect(&tick_, &QTimer::timeout, this, [this] { OnTick(); });
  silence_.setSingleShot(true);
  silence_.setInterval(plan_.timeout_ms);
  connect(&silence_, &QTimer::timeout, this, [this] {
    if (stop_.Requested()) {
      InterruptUnanswered();
      return;
    }
    std::string reason = "no answer for " + Seconds(plan_.timeout_ms) + " s";
    if (!state_.Awaited.empty()) reason += " to " + Shown(state_.Awaited.front().text);
    Fail(reason);
  });
  // Once stopping, a unit that still has a command waiting after its time
  // limit ends all the same.
  stop_wait_.setSingleShot(true);
  stop_wait_.setInterval(plan_.timeout_ms);
  connect(&stop_wait_, &QTimer::timeout, this, [this] { InterruptUnanswered(); });
  connect(&port_, &ComPort::TriggerAvail, this, [this](std::uint16_t count) { OnBytes(count); });
  // A unit whose device goes away (unplugged, switched off) fails at once:
  // a run never waits for it to come back.
  connect(&port_, &ComPort::LinkLost, this, [this](const std::string&) {
    Fail("the connection to the unit was lost: " + PortLabel(target_.entry) + " went away");
  });
}

UnitRunner::~UnitRunner() = default;

void UnitRunner::Start() {
  record_.started = std::chrono::system_clock::now();
  if (stop_.Requested()) {
    Interrupt("stopped (" + stop_.why() + ") before it started");
    return;
  }
  ReportProgress("opening the port");
  try {
    port_.OpenPort(target_.entry);
  } catch (const Error& error) {
    Fail(CleanDeviceText(error.what(), 400));
    return;
  }
  tick_.start();
  step_ = 0;
  BeginStep();
}

int UnitRunner::DisplayedStep() const {
  // The handshake and the two identity questions are one step to show.
  switch (steps_[step_]) {
    case Step::kHandshake: return 1;
    case Step::kMaker:
    case Step::kSerial: return 2;
    case Step::kPhonebook: return 3;
    case Step::kSms: return plan_.phonebook ? 4 : 3;
  }
  return 1;
}

std::string UnitRunner::StepName() const {
  switch (steps_[step_]) {
    case Step::kHandshake: return "handshake";
    case Step::kMaker:
    case Step::kSerial: return "identity";
    case Step::kPhonebook: return plan_.verify_only ? "reading the phonebook" : "Save PBook";
    case Step::kSms: return plan_.verify_only ? "listing the messages" : "Save SMSs";
  }
  return {};
}

void UnitRunner::ReportProgress(const std::string& doing) {
  if (!callbacks_.progress || finished_) return;
  const int steps = 2 + (plan_.phonebook ? 1 : 0) + (plan_.sms ? 1 : 0);
  callbacks_.progress({unit_, step_ < steps_.size() ? DisplayedStep() : steps, steps,
                       step_ < steps_.size() ? StepName() : std::string(), doing});
}

void UnitRunner::Activity() {
  if (!finished_) silence_.start();
}

void UnitRunner::Note(const std::string& text) {
  if (record_.notes.size() < kMaxNotes) record_.notes.push_back(CleanDeviceText(text, 300));
}

// A command of this runner's own, whose final result it waits for.
void UnitRunner::SendWatched(std::string_view command) {
  final_of_.erase(std::string(command));
  resent_ = false;
  watched_id_ = engine_.sender().SendDirect(command);
}

void UnitRunner::OnEnded(const AwaitedCommand& command, std::string_view result, bool late) {
  if (finished_ || late) return;
  if (result.empty()) {
    // Lost on the line: one of the runner's own questions goes out once
    // more before the unit is judged by it (each is harmless to repeat).
    if (command.id == watched_id_ && !resent_ && !stop_.Requested()) {
      resent_ = true;
      Note("no answer to " + Shown(command.text) + "; sent again");
      watched_id_ = engine_.sender().SendDirect(command.text);
      return;
    }
    final_of_[command.text] = "no answer";
    if (stop_.Requested()) unanswered_ = command.text;
    return;
  }
  Activity();
  final_of_[command.text] = CleanDeviceText(result, 120);
}

void UnitRunner::BeginStep() {
  read_lines_ = 0;
  phase_ = Phase::kRunning;
  Activity();
  // Once the run is stopping, no step begins: the unit ends here.
  if (stop_.Requested()) {
    Check();
    return;
  }
  // Each command goes out before the step is shown, so that what is shown
  // has been sent.
  switch (steps_[step_]) {
    case Step::kHandshake:
      // As at the window's start-up: the "OK" to it does not ask for the
      // SMS centre.
      state_.CentreQueried = true;
      SendWatched(kEchoOff);
      ReportProgress("echo off (\"ATE\")");
      break;
    case Step::kMaker:
      capturing_ = kAskMaker;
      captured_.clear();
      SendWatched(kAskMaker);
      ReportProgress("asking the maker (\"AT+CGMI\")");
      break;
    case Step::kSerial:
      capturing_ = kAskSerial;
      captured_.clear();
      SendWatched(kAskSerial);
      ReportProgress("asking the serial number (\"AT+CGSN\")");
      break;
    case Step::kPhonebook:
    case Step::kSms:
      phase_ = Phase::kWaitFree;
      ReportProgress("waiting for the link to be free");
      break;
  }
  Check();
}

void UnitRunner::NextStep() {
  ++step_;
  if (step_ >= steps_.size()) {
    Finish();
    return;
  }
  BeginStep();
}

void UnitRunner::OnLine(std::string_view line) {
  // Seen before the dispatcher takes the line: what it answers is the
  // oldest command still waiting.
  const AnswerKind kind = ClassifyLine(line, state_);
  const bool awaited = !state_.Awaited.empty();
  const std::string& oldest = awaited ? state_.Awaited.front().text : std::string();
  // Final results reach the runner through OnEnded, with the command they
  // answer.
  if (IsFinal(kind)) return;
  if (!capturing_.empty() && awaited && oldest == capturing_) {
    // The identity's information lines: not the echo, not the blank lines
    // of the framing, a few of them cut short.
    if (!line.empty() && line != capturing_ && captured_.size() < kIdentityLines) {
      captured_.push_back(CleanDeviceText(line, kIdentityLineBytes));
      Activity();
    }
    return;
  }
  switch (kind) {
    case AnswerKind::kPhonebookEntry:
    case AnswerKind::kSmsHeader:
    case AnswerKind::kSmsText:
    case AnswerKind::kSmsTextMore:
      // A read's lines show that the unit answers; not more of them than a
      // read keeps, so a unit that sends them without end still times out.
      if (read_lines_ < 2 * SimOperations::kMaxReadLines) {
        ++read_lines_;
        Activity();
      }
      break;
    case AnswerKind::kStoredIndex: Activity(); break;
    default: break;
  }
}

void UnitRunner::OnBytes(std::uint16_t count) {
  if (finished_) return;
  try {
    engine_.link().receiver().ApdComPort1TriggerAvail(count);
  } catch (const Error& error) {
    // As the window's handler guard: the event ends, the link goes on.
    Note(std::string("an answer could not be read: ") + error.what());
  }
  Check();
}

void UnitRunner::OnTick() {
  if (finished_) return;
  try {
    engine_.Tick();
  } catch (const Error& error) {
    Note(std::string("supervision: ") + error.what());
  }
  Check();
}

void UnitRunner::TakeIdentity(const std::string& command, std::string& into) {
  const std::string& result = final_of_[command];
  if (result == "OK") {
    for (const std::string& line : captured_) into += (into.empty() ? "" : " ") + line;
  } else {
    Note("the module did not answer " + Shown(command) + ": " + result);
  }
  capturing_.clear();
  captured_.clear();
}

void UnitRunner::Check() {
  if (finished_) return;
  CheckStep();
  if (finished_ || !stop_.Requested()) return;
  // Stopping: at the first moment no command waits for its answer; a unit
  // that does not answer gets its time limit, then ends all the same.
  if (state_.Awaited.empty()) {
    Interrupt("stopped (" + stop_.why() + ")" +
              (unanswered_.empty() ? std::string() : " with " + Shown(unanswered_) + " unanswered"));
    return;
  }
  if (!stop_wait_.isActive()) stop_wait_.start();
}

void UnitRunner::CheckStep() {
  switch (steps_[step_]) {
    case Step::kHandshake: {
      const auto it = final_of_.find(std::string(kEchoOff));
      if (it == final_of_.end()) return;
      if (it->second == "no answer") {
        Fail("no answer to \"ATE\"");
        return;
      }
      if (it->second != "OK" || !state_.DeviceReady) {
        Fail("the unit answered \"ATE\" with " + it->second);
        return;
      }
      NextStep();
      return;
    }
    case Step::kMaker:
      if (!final_of_.count(std::string(kAskMaker))) return;
      TakeIdentity(std::string(kAskMaker), record_.manufacturer);
      NextStep();
      return;
    case Step::kSerial:
      if (!final_of_.count(std::string(kAskSerial))) return;
      TakeIdentity(std::string(kAskSerial), record_.module_serial);
      NextStep();
      return;
    case Step::kPhonebook:
    case Step::kSms:
      CheckPart();
      return;
  }
}

PartRecord& UnitRunner::CurrentPart() {
  return steps_[step_] == Step::kPhonebook ? record_.phonebook : record_.sms;
}

void UnitRunner::StorePart(PartRecord& part, const SequenceReport& report) {
  part.reached = true;
  part.items = report.items;
  part.problems = report.problems;
  part.interrupted = report.interrupted;
}

void UnitRunner::CheckPart() {
  const bool phonebook = steps_[step_] == Step::kPhonebook;
  if (phase_ == Phase::kFreeing) {
    const auto it = final_of_.find(std::string(kNoOperation));
    if (it == final_of_.end()) return;
    if (it->second != "OK") {
      Fail(it->second == "no answer" ? std::string("no answer to \"AT\"")
                                     : "the unit answered \"AT\" with " + it->second);
      return;
    }
    phase_ = Phase::kWaitFree;
  }
  if (phase_ == Phase::kWaitFree) {
    // A button starts only on a free link: nothing waiting for its answer,
    // and the last answer an "OK". A link left busy by a refused command is
    // freed with "AT", which the unit answers with "OK".
    if (!state_.Awaited.empty() || stop_.Requested()) return;
    if (!state_.DeviceReady) {
      phase_ = Phase::kFreeing;
      SendWatched(kNoOperation);
      return;
    }
    PressButton();
    return;
  }
  PartRecord& part = CurrentPart();
  if (!plan_.verify_only) {
    const std::optional<SequenceReport> report = sequences_.TakeEnded();
    if (!report) return;
    StorePart(part, *report);
    NextStep();
    return;
  }
  // Verify only: the read or the listing has ended at its final result.
  if (phonebook ? state_.PhonebookReading : state_.SmsListPending || state_.SmsListing) return;
  const std::string command(phonebook ? kReadPhonebook : kListSms);
  const auto it = final_of_.find(command);
  const bool refused = it != final_of_.end() && it->second != "OK";
  part.reached = true;
  if (refused) {
    part.problems.push_back("the unit refused " + Shown(command) + " (" + it->second +
                            "): nothing could be compared");
  }
  if (phonebook) {
    part.items = CheckPhonebook(expected_entries_,
                                refused ? std::nullopt
                                        : std::optional(engine_.sim().LastPhonebookRead()));
  } else {
    part.items = CheckSmsSlots(expected_slots_, refused ? std::nullopt
                                                        : std::optional(engine_.sim().LastListing()));
  }
  NextStep();
}

void UnitRunner::PressButton() {
  const bool phonebook = steps_[step_] == Step::kPhonebook;
  phase_ = Phase::kRunning;
  Activity();
  bool started = false;
  if (plan_.verify_only) {
    final_of_.erase(std::string(phonebook ? kReadPhonebook : kListSms));
    if (phonebook) {
      engine_.sim().LoadPHONEClick();
      // Nothing here shows the SMS centre: the read's "OK" need not ask for it.
      state_.CentreQueried = true;
      started = state_.PhonebookReading;
    } else {
      engine_.sim().ButtonLoadSMSClick();
      started = state_.SmsListPending || state_.SmsListing;
    }
    ReportProgress(phonebook ? "\"AT+CPBR=1,100\"" : "\"AT+CMGL=ALL\"");
  } else {
    sequences_.TakeEnded();
    if (phonebook) {
      engine_.sim().SavePhoneClick();
    } else {
      engine_.sim().ButtonSaveSMSClick();
    }
    started = engine_.sim().SequenceRuns();
  }
  if (!started) Fail(StepName() + " did not start: the link was not free");
}

void UnitRunner::EndRunningSequence(const std::string& why) {
  if (!engine_.sim().SequenceRuns()) return;
  // What the sequence was about to send when a stop held it back was never
  // sent: that item was not reached.
  std::string held_item;
  if (io_.held() && sequences_.last_progress()) {
    const std::string& doing = sequences_.last_progress()->doing;
    if (doing.rfind("writing ", 0) == 0) held_item = doing.substr(8);
  }
  engine_.sim().AbandonSequence(why);
  if (std::optional<SequenceReport> report = sequences_.TakeEnded()) {
    for (ItemResult& item : report->items) {
      if (item.item == held_item && item.outcome == Outcome::kUnchecked) {
        item.outcome = Outcome::kNotReached;
      }
    }
    StorePart(CurrentPart(), *report);
  }
}

void UnitRunner::InterruptUnanswered() {
  Interrupt("stopped (" + stop_.why() + ") with " +
            (state_.Awaited.empty() ? std::string("a command")
                                    : Shown(state_.Awaited.front().text)) +
            " unanswered after " + Seconds(plan_.timeout_ms) + " s");
}

void UnitRunner::Fail(const std::string& reason) {
  if (finished_) return;
  if (step_ < steps_.size() &&
      (steps_[step_] == Step::kPhonebook || steps_[step_] == Step::kSms)) {
    EndRunningSequence(reason);
  }
  record_.outcome = UnitOutcome::kFailed;
  record_.reason = reason;
  Finish();
}

void UnitRunner::Interrupt(const std::string& why) {
  if (finished_) return;
  std::string where;
  if (record_.started && step_ < steps_.size() && tick_.isActive()) {
    where = " during " + StepName();
    if (steps_[step_] == Step::kPhonebook || steps_[step_] == Step::kSms) {
      EndRunningSequence(why);
    }
  }
  record_.outcome = UnitOutcome::kInterrupted;
  record_.reason = why + where;
  Finish();
}

void UnitRunner::Finish() {
  if (finished_) return;
  finished_ = true;
  tick_.stop();
  silence_.stop();
  stop_wait_.stop();
  port_.Close();
  record_.ended = std::chrono::system_clock::now();
  // Parts the unit did not get to.
  if (record_.phonebook.asked && !record_.phonebook.reached) {
    record_.phonebook.items = NotReachedPhonebook();
  }
  if (record_.sms.asked && !record_.sms.reached) record_.sms.items = NotReachedSlots();
  Judge(record_, plan_.verify_only);
  if (callbacks_.finished) callbacks_.finished(record_);
}

void UnitThread::run() {
  UnitCallbacks callbacks = callbacks_;
  callbacks.finished = [this, finished = callbacks_.finished](UnitRecord record) {
    if (finished) finished(std::move(record));
    quit();
  };
  UnitRunner runner(unit_, target_, plan_, stop_, callbacks);
  QTimer::singleShot(0, &runner, [&runner] { runner.Start(); });
  exec();
}

}  // namespace vardolin::provision
