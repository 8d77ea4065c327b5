#include "provision/unit_runner.h"

#include <chrono>

#include "link/answer_classifier.h"
#include "link/commands.h"
#include "platform/error.h"
#include "simcard/report_wording.h"

namespace vardolin::provision {

namespace {

constexpr std::string_view kAskMaker = "AT+CGMI";
constexpr std::string_view kAskModel = "AT+CGMM";
constexpr std::string_view kAskImei = "AT+CGSN";
constexpr std::string_view kAskIccid = "AT+CCID";
constexpr std::string_view kAskIccidVendor = "AT^SCID";  // the module maker's own form
constexpr std::string_view kAskImsi = "AT+CIMI";
constexpr std::string_view kAskLocations = "AT+CPBR=?";
// End an SMS text left pending at the prompt; the CR ends whatever line a
// module in command mode holds (a line without "AT" is answered by none).
constexpr std::string_view kEndPendingText = "\x1b\r";
constexpr int kTickMs = 1000;
constexpr int kStopPollMs = 100;
// What is kept of an identity answer: a few lines, each cut short.
constexpr std::size_t kIdentityLines = 4;
constexpr std::size_t kIdentityLineBytes = 64;
constexpr std::size_t kMaxNotes = 20;

bool IsFinal(AnswerKind kind) {
  return kind == AnswerKind::kOk || kind == AnswerKind::kFinalError;
}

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

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '"')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '"')) text.remove_suffix(1);
  return std::string(text);
}

// "+CCID: 8942...", "^SCID: 8942..." or the digits alone.
std::string IdentityValue(std::string_view line) {
  if (!line.empty() && (line.front() == '+' || line.front() == '^')) {
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) line.remove_prefix(colon + 1);
  }
  return Trimmed(line);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool ReadBackLooksWrong(const SequenceReport& report) {
  for (const Problem& problem : report.problems) {
    if (problem.kind == ProblemKind::kReadBackLooksWrong) return true;
  }
  return false;
}

}  // namespace

bool StoppablePort::IsLost() const {
  if (port_.IsLost()) return true;
  if (stop_.Now()) held_ = true;
  return held_;
}

UnitRunner::UnitRunner(int unit, PortTarget target, const RunPlan& plan, const StopRequest& stop,
                       UnitCallbacks callbacks)
    : unit_(unit),
      target_(std::move(target)),
      plan_(plan),
      stop_(stop),
      callbacks_(std::move(callbacks)),
      // Told which port to use, it never asks for one and never looks for
      // another device: no chooser, no port list.
      port_(
          nullptr, [](const std::vector<PortEntry>&) { return std::optional<int>(); },
          PortSources{}),
      io_(port_, stop_),
      engine_(state_, io_, pause_, log_, supervision_, values_, values_, sequences_) {
  record_.unit = unit_;
  record_.label = target_.label;
  const PortEntry& entry = target_.entry;
  record_.port = "COM" + std::to_string(entry.number);
  record_.device = entry.device;
  record_.by_id = entry.identity.by_id;
  record_.serial_number = entry.serial_number;
  record_.simulator = entry.identity.simulator_link;
  record_.phonebook.asked = plan_.phonebook;
  record_.sms.asked = plan_.sms;

  steps_ = {Step::kRecover, Step::kHandshake, Step::kMaker, Step::kModel,
            Step::kImei,    Step::kIccid,     Step::kImsi};
  if (plan_.phonebook) {
    steps_.push_back(Step::kPhonebook);
    steps_.push_back(Step::kBeyond);
  }
  if (plan_.sms) steps_.push_back(Step::kSms);

  values_.Load(plan_.values);
  for (int step = 1; step <= kEntryCount; ++step) {
    expected_entries_[step - 1] = {values_.EntryText(step), StepState::kAnswered, {}};
  }
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    expected_slots_[slot - 1] = {
        values_.Recipient(slot), values_.Text(slot), StepState::kAnswered, {}, slot};
    expected_messages_[slot - 1] = {values_.Recipient(slot), values_.Text(slot)};
  }

  log_.on_line = [this](std::string_view line) { OnLine(line); };
  engine_.link().dispatcher().OnCommandEnded([this](const AwaitedCommand& command,
                                                    std::string_view result,
                                                    bool late) { OnEnded(command, result, late); });
  log_.on_note = [this](std::string_view text) {
    // While ESC is answered, an "OK" that answers no command is expected.
    if (step_ < steps_.size() && steps_[step_] == Step::kRecover) return;
    Note(std::string(text));
  };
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
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleQuietMs);
  connect(&settle_, &QTimer::timeout, this, [this] {
    if (finished_ || steps_[step_] != Step::kRecover) return;
    NextStep();
  });
  stop_poll_.setInterval(kStopPollMs);
  connect(&stop_poll_, &QTimer::timeout, this, [this] {
    if (stop_.Now()) CutOff();
  });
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
  stop_poll_.start();
  step_ = 0;
  BeginStep();
}

bool UnitRunner::IsPart(Step step) const {
  return step == Step::kPhonebook || step == Step::kSms || step == Step::kSurveyPhonebook ||
         step == Step::kSurveySms;
}

PartRecord& UnitRunner::PartOf(Step step) {
  return step == Step::kPhonebook || step == Step::kBeyond || step == Step::kSurveyPhonebook
             ? record_.phonebook
             : record_.sms;
}

int UnitRunner::DisplayedStep() const {
  switch (steps_[step_]) {
    case Step::kRecover:
    case Step::kHandshake:
      return 1;
    case Step::kMaker:
    case Step::kModel:
    case Step::kImei:
    case Step::kIccid:
    case Step::kImsi:
      return 2;
    case Step::kPhonebook:
    case Step::kBeyond:
      return 3;
    case Step::kSms:
      return plan_.phonebook ? 4 : 3;
    case Step::kSurveyPhonebook:
    case Step::kSurveySms:
      return 2 + (plan_.phonebook ? 1 : 0) + (plan_.sms ? 1 : 0);
  }
  return 1;
}

std::string UnitRunner::StepName(Step step) const {
  switch (step) {
    case Step::kRecover:
    case Step::kHandshake:
      return "handshake";
    case Step::kMaker:
    case Step::kModel:
    case Step::kImei:
    case Step::kIccid:
    case Step::kImsi:
      return "identity";
    case Step::kPhonebook:
      return plan_.verify_only ? "reading the phonebook" : "Save PBook";
    case Step::kBeyond:
      return "the phonebook beyond location 100";
    case Step::kSms:
      return plan_.verify_only ? "listing the messages" : "Save SMSs";
    case Step::kSurveyPhonebook:
    case Step::kSurveySms:
      return "reading what the SIM holds";
  }
  return {};
}

std::string UnitRunner::StepName() const {
  return StepName(steps_[step_]);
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

// A question whose information lines are kept: at most `lines` of them,
// each cut to `line_bytes`.
void UnitRunner::Ask(std::string_view command, std::size_t lines, std::size_t line_bytes) {
  capturing_ = command;
  capture_lines_ = lines;
  capture_bytes_ = line_bytes;
  captured_.clear();
  SendWatched(command);
}

void UnitRunner::OnEnded(const AwaitedCommand& command, std::string_view result, bool late) {
  if (finished_ || late) return;
  if (result.empty()) {
    // Lost on the line: one of the runner's own questions goes out once
    // more before the unit is judged by it (each is harmless to repeat).
    if (command.id == watched_id_ && !resent_ && !stop_.Now()) {
      resent_ = true;
      Note("no answer to " + Shown(command.text) + "; sent again");
      captured_.clear();
      watched_id_ = engine_.sender().SendDirect(command.text);
      return;
    }
    final_of_[command.text] = "no answer";
    if (stop_.Requested()) unanswered_ = command.text;
    return;
  }
  Activity();
  if (result == "OK" && command.text == kReadPhonebook) phonebook_read_ = true;
  if (result == "OK" && command.text == kListSms) listing_read_ = true;
  final_of_[command.text] = CleanDeviceText(result, 120);
}

void UnitRunner::BeginStep() {
  read_lines_ = 0;
  phase_ = Phase::kRunning;
  Activity();
  // Once the run is stopping, no step of the plan begins: what the SIM
  // holds is read, then the unit ends.
  // The look beyond location 100 belongs to the phonebook just written.
  if (stop_.Requested() && !surveying_ && steps_[step_] != Step::kBeyond) {
    BeginSurvey();
    return;
  }
  // Each command goes out before the step is shown, so that what is shown
  // has been sent.
  switch (steps_[step_]) {
    case Step::kRecover:
      // A unit left at the SMS text prompt (a text never ended, a cable
      // pulled) takes every command for text: ESC ends the text unsent.
      // What it answers is let through before the handshake, so that its
      // "OK" is not taken for the answer to "ATE".
      io_.PutString(kEndPendingText);
      settling_.start();
      settle_.start();
      ReportProgress("ending a pending text (ESC)");
      return;
    case Step::kHandshake:
      // As at the window's start-up: the "OK" to it does not ask for the
      // SMS centre.
      state_.CentreQueried = true;
      SendWatched(kEchoOff);
      ReportProgress("echo off (\"ATE\")");
      break;
    case Step::kMaker:
      Ask(kAskMaker, kIdentityLines, kIdentityLineBytes);
      ReportProgress("asking the maker (\"AT+CGMI\")");
      break;
    case Step::kModel:
      Ask(kAskModel, kIdentityLines, kIdentityLineBytes);
      ReportProgress("asking the model (\"AT+CGMM\")");
      break;
    case Step::kImei:
      Ask(kAskImei, kIdentityLines, kIdentityLineBytes);
      ReportProgress("asking the IMEI (\"AT+CGSN\")");
      break;
    case Step::kIccid:
      iccid_second_ = false;
      Ask(kAskIccid, kIdentityLines, kIdentityLineBytes);
      ReportProgress("asking the SIM's ICCID (\"AT+CCID\")");
      break;
    case Step::kImsi:
      Ask(kAskImsi, kIdentityLines, kIdentityLineBytes);
      ReportProgress("asking the SIM's IMSI (\"AT+CIMI\")");
      break;
    case Step::kBeyond:
      beyond_asked_ = false;
      locations_ = 0;
      beyond_.clear();
      Ask(kAskLocations, kIdentityLines, kIdentityLineBytes);
      ReportProgress("asking the phonebook's size (\"AT+CPBR=?\")");
      break;
    case Step::kPhonebook:
    case Step::kSms:
    case Step::kSurveyPhonebook:
    case Step::kSurveySms:
      phase_ = Phase::kWaitFree;
      ReportProgress("waiting for the link to be free");
      break;
  }
  Check();
}

void UnitRunner::BeginSurvey() {
  surveying_ = true;
  stop_reason_ = "stopped (" + stop_.why() + ") before " + StepName(steps_[step_]);
  steps_.resize(step_);
  // What the SIM holds now can be read only from a unit that answered.
  if (handshake_done_) {
    if (plan_.phonebook && !record_.phonebook.reached) steps_.push_back(Step::kSurveyPhonebook);
    if (plan_.sms && !record_.sms.reached) steps_.push_back(Step::kSurveySms);
  }
  if (step_ >= steps_.size()) {
    Interrupt(stop_reason_);
    return;
  }
  BeginStep();
}

void UnitRunner::NextStep() {
  ++step_;
  if (step_ >= steps_.size()) {
    if (surveying_) {
      Interrupt(stop_reason_);
    } else {
      Finish();
    }
    return;
  }
  BeginStep();
}

void UnitRunner::OnLine(std::string_view line) {
  if (!finished_ && step_ < steps_.size() && steps_[step_] == Step::kRecover) {
    // The unit answered ESC: it was at the text prompt.
    if (line == "OK") {
      Note("the unit was at the SMS text prompt (a text never ended); ESC ended it unsent");
    }
    return;
  }
  // Seen before the dispatcher takes the line: what it answers is the
  // oldest command still waiting.
  const AnswerKind kind = ClassifyLine(line, state_);
  const bool awaited = !state_.Awaited.empty();
  const std::string& oldest = awaited ? state_.Awaited.front().text : std::string();
  // Final results reach the runner through OnEnded, with the command they
  // answer.
  if (IsFinal(kind)) return;
  if (!capturing_.empty() && awaited && oldest == capturing_) {
    // The information lines: not the echo, not the blank lines of the
    // framing, a bounded number of them cut short.
    if (!line.empty() && line != capturing_ && captured_.size() < capture_lines_) {
      captured_.push_back(std::string(line.substr(0, capture_bytes_)));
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
    case AnswerKind::kStoredIndex:
      Activity();
      break;
    default:
      break;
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
  if (finished_) return;
  if (steps_[step_] == Step::kRecover) {
    // Quiet for a while after the last byte, or the time is up.
    if (settling_.elapsed() < kSettleMostMs) {
      settle_.start();
    } else if (!settle_.isActive()) {
      settle_.start(0);
    }
    return;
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

void UnitRunner::Check() {
  if (finished_) return;
  if (stop_.Now()) {
    CutOff();
    return;
  }
  CheckStep();
}

void UnitRunner::CheckIdentity() {
  const std::string command = capturing_;
  const auto it = final_of_.find(command);
  if (it == final_of_.end()) return;
  const std::string result = it->second;
  std::string value;
  for (const std::string& line : captured_) {
    value += (value.empty() ? "" : " ") + line;
  }
  const Step step = steps_[step_];
  if (result != "OK") {
    if (step == Step::kIccid && !iccid_second_) {
      // Modules of the unit's maker know the ICCID by their own command.
      iccid_second_ = true;
      Note("the module did not answer " + Shown(command) + ": " + result);
      Ask(kAskIccidVendor, kIdentityLines, kIdentityLineBytes);
      return;
    }
    Note("the module did not answer " + Shown(command) + ": " + result);
    value.clear();
  }
  capturing_.clear();
  captured_.clear();
  switch (step) {
    case Step::kMaker:
      record_.maker = CleanDeviceText(value, kIdentityLineBytes * kIdentityLines);
      if (!plan_.expect_maker.empty() && !EqualsNoCase(Trimmed(value), plan_.expect_maker)) {
        // Anything else that answers AT commands on this port is no unit of
        // this kind: it is not written to.
        Fail(result != "OK"
                 ? "not set up: it did not tell its maker (\"AT+CGMI\": " + result +
                       "), and --expect-maker asks for \"" + plan_.expect_maker + "\""
                 : "not set up: a \"" + CleanDeviceText(value, 80) + "\" device, not \"" +
                       plan_.expect_maker + "\" (--expect-maker); nothing was written");
        return;
      }
      break;
    case Step::kModel:
      record_.model = CleanDeviceText(value, 120);
      break;
    case Step::kImei:
      record_.imei = CleanDeviceText(IdentityValue(value), 64);
      break;
    case Step::kIccid:
      record_.iccid = CleanDeviceText(IdentityValue(value), 64);
      break;
    case Step::kImsi:
      record_.imsi = CleanDeviceText(IdentityValue(value), 64);
      break;
    default:
      break;
  }
  NextStep();
}

void UnitRunner::CheckBeyond() {
  const auto it = final_of_.find(capturing_);
  if (it == final_of_.end()) return;
  const std::string command = capturing_;
  const std::string result = it->second;
  std::vector<std::string> lines = std::move(captured_);
  capturing_.clear();
  captured_.clear();
  PartRecord& part = record_.phonebook;
  if (!beyond_asked_) {
    if (result != "OK") {
      Note("the module did not say how many locations its phonebook has (" + Shown(command) + ": " +
           result + "): locations beyond 100 were not looked at");
      NextStep();
      return;
    }
    for (const std::string& line : lines) {
      if (const std::optional<int> last = PhonebookLocations(line)) locations_ = *last;
    }
    if (locations_ <= kWindowReadLast) {
      NextStep();
      return;
    }
    beyond_asked_ = true;
    const std::string read =
        "AT+CPBR=" + std::to_string(kWindowReadLast + 1) + "," + std::to_string(locations_);
    Ask(read, SimOperations::kMaxReadLines, 400);
    ReportProgress("reading locations " + std::to_string(kWindowReadLast + 1) + " to " +
                   std::to_string(locations_) + " (" + Shown(read) + ")");
    return;
  }
  if (result != "OK") {
    part.problems.push_back("locations 101 to " + std::to_string(locations_) +
                            " could not be read (" + Shown(command) + ": " + result +
                            "): what they hold was not compared");
    NextStep();
    return;
  }
  for (const std::string& line : lines) {
    if (std::optional<ReadEntry> entry = ParsePhonebookLine(line)) beyond_.push_back(*entry);
  }
  for (ItemResult& item : UnexpectedEntries(beyond_)) part.unexpected.push_back(std::move(item));
  NextStep();
}

void UnitRunner::CheckStep() {
  switch (steps_[step_]) {
    case Step::kRecover:
      return;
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
      handshake_done_ = true;
      NextStep();
      return;
    }
    case Step::kMaker:
    case Step::kModel:
    case Step::kImei:
    case Step::kIccid:
    case Step::kImsi:
      CheckIdentity();
      return;
    case Step::kBeyond:
      CheckBeyond();
      return;
    case Step::kPhonebook:
    case Step::kSms:
    case Step::kSurveyPhonebook:
    case Step::kSurveySms:
      CheckPart();
      return;
  }
}

void UnitRunner::StorePart(PartRecord& part, const SequenceReport& report) {
  part.reached = true;
  part.items = report.items;
  // In the report's own names: its columns say "MASTER1" and "slot 1".
  ReportNames names = DesignNames();
  names.item = [](const ItemResult& item) { return item.item; };
  names.slot = [](int slot) { return "slot " + std::to_string(slot); };
  part.problems = report.ProblemTexts(names);
  part.interrupted = report.interrupted;
}

void UnitRunner::ComparePhonebook(PartRecord& part, const std::vector<ReadEntry>& read) {
  for (ItemResult& item : UnexpectedEntries(read)) part.unexpected.push_back(std::move(item));
}

void UnitRunner::CompareMessages(PartRecord& part, const Listing& listing,
                                 const std::vector<ItemResult>& steps) {
  std::vector<ItemResult> unexpected;
  part.items = CompareSlots(expected_messages_, listing, steps, unexpected);
  for (ItemResult& item : unexpected) part.unexpected.push_back(std::move(item));
}

void UnitRunner::CheckPart() {
  const Step step = steps_[step_];
  const bool phonebook = step == Step::kPhonebook || step == Step::kSurveyPhonebook;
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
    if (!state_.Awaited.empty()) return;
    if (!state_.DeviceReady) {
      phase_ = Phase::kFreeing;
      SendWatched(kNoOperation);
      return;
    }
    PressButton();
    return;
  }
  PartRecord& part = PartOf(step);
  if (!plan_.verify_only && (step == Step::kPhonebook || step == Step::kSms)) {
    const std::optional<SequenceReport> report = sequences_.TakeEnded();
    if (!report) return;
    StorePart(part, *report);
    // The sequence's own read-back is the unit's SIM now: what else it
    // holds is compared too.
    if (phonebook && phonebook_read_ && !report->interrupted) {
      ComparePhonebook(part, engine_.sim().LastPhonebookRead());
    }
    if (!phonebook && listing_read_ && !report->interrupted && !ReadBackLooksWrong(*report)) {
      CompareMessages(part, engine_.sim().LastListing(), report->items);
    }
    NextStep();
    return;
  }
  // Reading only: the read or the listing has ended at its final result.
  if (phonebook ? state_.PhonebookReading : state_.SmsListPending || state_.SmsListing) return;
  const std::string command(phonebook ? kReadPhonebook : kListSms);
  const auto it = final_of_.find(command);
  const bool refused = it != final_of_.end() && it->second != "OK";
  const bool read = phonebook ? phonebook_read_ : listing_read_ && values_.listing_refused.empty();
  if (surveying_) {
    // What the SIM holds now, for a part the run did not reach.
    part.read_after_stop = read;
    part.items = phonebook ? NotReachedPhonebook() : NotReachedSlots();
    if (read && phonebook) {
      const std::vector<ItemResult> found =
          CheckPhonebook(expected_entries_, engine_.sim().LastPhonebookRead());
      for (std::size_t i = 0; i < part.items.size() && i < found.size(); ++i) {
        part.items[i].found = found[i].found;
      }
    } else if (read) {
      const Listing& listing = engine_.sim().LastListing();
      for (int slot = 1; slot <= kSlotCount; ++slot) {
        const auto at = listing.find(slot);
        if (at != listing.end()) {
          part.items[static_cast<std::size_t>(slot - 1)].found = MessageText(at->second);
        }
      }
    }
    NextStep();
    return;
  }
  part.reached = true;
  if (refused) {
    part.problems.push_back("the unit refused " + Shown(command) + " (" + it->second +
                            "): nothing could be compared");
  } else if (!phonebook && !values_.listing_refused.empty()) {
    part.problems.push_back("the listing could not be used: " +
                            CleanDeviceText(values_.listing_refused, 200));
  }
  if (phonebook) {
    part.items = CheckPhonebook(
        expected_entries_, read ? std::optional(engine_.sim().LastPhonebookRead()) : std::nullopt);
    if (read) ComparePhonebook(part, engine_.sim().LastPhonebookRead());
  } else if (read) {
    CompareMessages(part, engine_.sim().LastListing(), {});
  } else {
    part.items = CheckSmsSlots(expected_slots_, std::nullopt);
  }
  NextStep();
}

void UnitRunner::PressButton() {
  const Step step = steps_[step_];
  const bool phonebook = step == Step::kPhonebook || step == Step::kSurveyPhonebook;
  const bool reading = plan_.verify_only || surveying_;
  phase_ = Phase::kRunning;
  Activity();
  bool started = false;
  if (phonebook) phonebook_read_ = false;
  if (!phonebook) listing_read_ = false;
  if (reading) {
    final_of_.erase(std::string(phonebook ? kReadPhonebook : kListSms));
    values_.listing_refused.clear();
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
    StorePart(PartOf(steps_[step_]), *report);
  }
}

void UnitRunner::InterruptUnanswered() {
  Interrupt(
      "stopped (" + stop_.why() + ") with " +
      (state_.Awaited.empty() ? std::string("a command") : Shown(state_.Awaited.front().text)) +
      " unanswered after " + Seconds(plan_.timeout_ms) + " s");
}

void UnitRunner::CutOff() {
  if (finished_) return;
  std::string where;
  if (record_.started && step_ < steps_.size() && tick_.isActive()) {
    where = " during " + StepName();
    if (IsPart(steps_[step_]) && engine_.sim().SequenceRuns()) {
      const SequenceProgress progress = engine_.sim().Progress();
      where += " (step " + std::to_string(progress.step) + " of " + std::to_string(progress.steps) +
               ", " + progress.doing + "): the SIM may be left part-written";
    }
  }
  const std::string why = "cut off (" + stop_.now_why() + ")";
  if (step_ < steps_.size() && IsPart(steps_[step_])) EndRunningSequence(why);
  record_.outcome = UnitOutcome::kInterrupted;
  record_.reason = why + where;
  Finish();
}

void UnitRunner::Fail(const std::string& reason) {
  if (finished_) return;
  if (step_ < steps_.size() && IsPart(steps_[step_])) EndRunningSequence(reason);
  record_.outcome = UnitOutcome::kFailed;
  record_.reason = reason;
  Finish();
}

void UnitRunner::Interrupt(const std::string& why) {
  if (finished_) return;
  std::string where;
  if (record_.started && step_ < steps_.size() && tick_.isActive() && !surveying_) {
    where = " during " + StepName();
    if (IsPart(steps_[step_])) EndRunningSequence(why);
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
  settle_.stop();
  stop_poll_.stop();
  port_.Close();
  record_.ended = std::chrono::system_clock::now();
  // Parts the unit did not get to.
  if (record_.phonebook.asked && !record_.phonebook.reached && record_.phonebook.items.empty()) {
    record_.phonebook.items = NotReachedPhonebook();
  }
  if (record_.sms.asked && !record_.sms.reached && record_.sms.items.empty()) {
    record_.sms.items = NotReachedSlots();
  }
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
