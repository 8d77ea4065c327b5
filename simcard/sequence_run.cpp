// Following a write or delete sequence: its steps, the refusals the unit
// answers with, its end, and the report.

#include <string>

#include "data/input_filters.h"
#include "platform/translate.h"
#include "simcard/sim_operations.h"

namespace vardolin {

namespace {
// A command as the technician reads it: without its line end, byte 26 shown.
std::string Readable(std::string_view sent) {
  std::string out;
  for (char c : sent) {
    if (c == '\r' || c == '\n') continue;
    if (c == 26) {
      out += "<Ctrl+Z>";
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

// Empty text fails here, so a caller for whom an empty number is acceptable must test for it
// first, as WriteSlotsFrom does with an empty recipient.
bool IsSendableNumber(std::string_view text) {
  return !text.empty() && text.find_first_not_of(kPhoneSet) == std::string_view::npos;
}

bool SimOperations::WriteSequenceBusy() const {
  return state_.PhonebookWriting || state_.SmsDeleting || state_.SmsWritePending ||
         state_.PhonebookDeletePending || (run_ && run_->reading_back && ReadRuns());
}

void SimOperations::StartRun(SequenceKind kind, int steps) {
  // A sequence started over one that has not ended (a second click while
  // the purge waits, a closing read still running) reports the first one.
  if (run_) AbandonSequence(Fill(Translate("Report", "stopped by %1"), {SequenceName(kind)}));
  run_ = Run{};
  run_->kind = kind;
  run_->steps = steps;
  // What the sequence writes, or empties and reads back, takes no edits
  // until it has ended.
  const bool entries = kind == SequenceKind::kSavePhonebook || kind == SequenceKind::kDeleteEntry;
  sequences_.LockValues(entries, !entries);
}

void SimOperations::EndRun(const SequenceReport& report) {
  run_.reset();
  sequences_.LockValues(false, false);
  sequences_.SequenceEnded(report);
}

// Zeroing still_ticks restarts the stall count, so each step gets its own kStallTicks. The empty
// last field is where Tick puts the command being waited for, so moving on also withdraws that
// notice.
void SimOperations::Moved(int step, std::string doing) {
  if (!run_) return;
  run_->step = step;
  run_->doing = std::move(doing);
  run_->still_ticks = 0;
  sequences_.ShowProgress({run_->kind, run_->step, run_->steps, run_->doing, {}});
}

void SimOperations::Tick() {
  if (!run_) return;
  if (++run_->still_ticks != kStallTicks) return;
  // What the unit has not answered: the oldest command still waiting (a
  // supervision question sent since does not hide it).
  const std::string waiting =
      state_.Awaited.empty() ? sender_.last_sent() : state_.Awaited.front().text;
  sequences_.ShowProgress({run_->kind, run_->step, run_->steps, run_->doing, Readable(waiting)});
}

SequenceReport SimOperations::Report(bool read_back) const {
  SequenceReport report;
  report.kind = run_->kind;
  report.problems = run_->problems;
  switch (run_->kind) {
    case SequenceKind::kSavePhonebook:
      report.items =
          CheckPhonebook(run_->entries, read_back ? std::optional(last_read_) : std::nullopt,
                         run_->purge.state == StepState::kAnswered);
      break;
    case SequenceKind::kDeleteEntry:
      report.items = {CheckDeletedEntry(run_->target_index, run_->target_node, run_->target.state,
                                        run_->target.reason,
                                        read_back ? std::optional(last_read_) : std::nullopt)};
      break;
    case SequenceKind::kSaveSms:
      report.items =
          CheckSmsSlots(run_->slot_plan, read_back ? std::optional(last_listing_) : std::nullopt,
                        run_->deletions);
      break;
    case SequenceKind::kDeleteSms:
      report.items = CheckSmsDeletions(run_->deletions,
                                       read_back ? std::optional(last_listing_) : std::nullopt);
      break;
  }
  return report;
}

void SimOperations::FinishRun() {
  if (!run_) return;
  const bool read_back = run_->reading_back && run_->read_back.state == StepState::kAnswered &&
                         run_->read_back_problem.empty();
  if (!run_->read_back_problem.empty()) {
    run_->problems.push_back({ProblemKind::kReadBackLooksWrong, 0, run_->read_back_problem});
  } else if (run_->reading_back && !read_back) {
    if (run_->read_back.state == StepState::kRefused) {
      run_->problems.push_back({ProblemKind::kReadBackRefused, 0, run_->read_back.reason});
    } else {
      run_->problems.push_back({ProblemKind::kReadBackUnanswered});
    }
  }
  EndRun(Report(read_back));
}

void SimOperations::AbandonSequence(const std::string& why) {
  if (!run_) return;
  // A step still held behind another command never goes out: the stopped
  // sequence's report calls it not reached.
  std::vector<std::uint64_t> held_steps;
  for (const AwaitedCommand& held : state_.Awaited.held()) {
    if (const std::optional<StepRef> step = FindStep(held.id)) {
      held_steps.push_back(held.id);
      if (*step->state == StepState::kAwaiting) *step->state = StepState::kNotReached;
    }
  }
  for (std::uint64_t id : held_steps) state_.Awaited.DropHeld(id);
  SequenceReport report = Report(false);
  report.interrupted = true;
  Problem interrupted{ProblemKind::kInterrupted, 0, why};
  interrupted.step = run_->step;
  interrupted.steps = run_->steps;
  interrupted.doing = run_->doing;
  report.problems.insert(report.problems.begin(), interrupted);
  EndRun(report);
}

std::optional<SimOperations::StepRef> SimOperations::FindStep(std::uint64_t id) {
  if (!run_ || id == 0) return std::nullopt;
  Run& r = *run_;
  if (r.purge.id == id) return StepRef{StepKind::kPurge, 0, &r.purge.state, &r.purge.reason};
  if (r.target.id == id) return StepRef{StepKind::kTarget, 0, &r.target.state, &r.target.reason};
  if (r.read_back.id == id) {
    return StepRef{StepKind::kReadBack, 0, &r.read_back.state, &r.read_back.reason};
  }
  for (int i = 0; i < kEntryCount; ++i) {
    if (r.entries[i].id == id) {
      return StepRef{StepKind::kEntry, i + 1, &r.entries[i].state, &r.entries[i].reason};
    }
  }
  for (int i = 0; i < kSlotCount; ++i) {
    if (r.deletions[i].id == id) {
      return StepRef{StepKind::kDeletion, i + 1, &r.deletions[i].state, &r.deletions[i].reason};
    }
    if (r.slot_plan[i].id == id) {
      return StepRef{StepKind::kSlot, i + 1, &r.slot_plan[i].state, &r.slot_plan[i].reason};
    }
  }
  return std::nullopt;
}

bool SimOperations::MovesOn(std::uint64_t id) const {
  // Without a step of its own on the line (none went out: no port), any
  // answer moves the sequence on, as it always did.
  return !run_ || run_->current == 0 || id == run_->current;
}

void SimOperations::CommandAnswered(const AwaitedCommand& command) {
  const std::optional<StepRef> step = FindStep(command.id);
  // A slot counts as answered at its storage answer ("+CMGW"); its "OK"
  // comes after that.
  if (step && step->kind != StepKind::kSlot && *step->state == StepState::kAwaiting) {
    *step->state = StepState::kAnswered;
  }
}

void SimOperations::CommandAnsweredLate(const AwaitedCommand& command, std::string_view result) {
  const std::optional<StepRef> step = FindStep(command.id);
  // The step had been given up and its sequence has gone on; what the unit
  // said all the same goes into the report.
  if (!step || *step->state != StepState::kNoAnswer) return;
  if (result == "OK") {
    if (step->kind != StepKind::kSlot) *step->state = StepState::kAnswered;
  } else {
    *step->state = StepState::kRefused;
    *step->reason = std::string(result) + ", late";
  }
}

namespace {
// 3GPP TS 27.005: "+CMS ERROR: 321", invalid memory index. Some modules
// answer a deletion of a free index so: the index is free all the same.
bool IsFreeIndexRefusal(std::string_view reason) {
  return reason == "+CMS ERROR: 321";
}
}  // namespace

Refusal SimOperations::TakeRefusal(const AwaitedCommand& refused) {
  return StepFailed(refused, StepState::kRefused, state_.RxLine);
}

Refusal SimOperations::CommandLost(const AwaitedCommand& command) {
  return StepFailed(command, StepState::kNoAnswer, Translate("Report", "no answer from the unit"));
}

Refusal SimOperations::StepFailed(const AwaitedCommand& command, StepState state,
                                  const std::string& reason) {
  // A unit that does not take "AT+CSDH=1" is listed all the same, and read
  // strictly.
  if (state_.SmsListPending && command.id == state_.SmsListAfter) return Refusal::kAsOk;
  const std::optional<StepRef> step = FindStep(command.id);
  // A supervision question, or anything else outside the sequences: it
  // changes nothing; the sequence waits for its own answer.
  if (!step) return Refusal::kOutside;
  if (*step->state == StepState::kAwaiting) {
    *step->state = state;
    *step->reason = reason;
  }
  const bool current = command.id == run_->current;
  switch (step->kind) {
    case StepKind::kPurge:
      return StopAtPurge(reason);
    case StepKind::kEntry:
      return current ? Refusal::kAsOk : Refusal::kHandled;
    case StepKind::kTarget:
      // The read sent behind the deletion still runs and shows the entry
      // where it is.
      return Refusal::kHandled;
    case StepKind::kDeletion:
      if (run_->kind == SequenceKind::kSaveSms) {
        if (state == StepState::kRefused && IsFreeIndexRefusal(reason)) {
          *step->state = StepState::kAnswered;
          return current ? Refusal::kAsOk : Refusal::kHandled;
        }
        return StopBeforeWriting(step->number, reason);
      }
      if (state == StepState::kRefused && IsFreeIndexRefusal(reason)) {
        *step->state = StepState::kAnswered;
      }
      return current ? Refusal::kAsOk : Refusal::kHandled;
    case StepKind::kSlot:
      if (!state_.SmsWritePending) return Refusal::kHandled;
      return StopWritePhase(step->number);
    case StepKind::kReadBack:
      // The read has ended without its lines: the frame ends it and frees
      // the link, and the sequence reports what it could not check.
      return Refusal::kAsOk;
  }
  return Refusal::kOutside;
}

Refusal SimOperations::StopAtPurge(const std::string& why) {
  // Every entry goes to the first free location: written over a phonebook
  // that was not emptied, the 17 entries would stand beside the old ones.
  state_.PhonebookWriting = false;
  state_.StepIndex = 0;
  if (run_->purge.state == StepState::kRefused) {
    run_->problems.push_back({ProblemKind::kPurgeRefused, 0, why});
  } else {
    run_->problems.push_back({ProblemKind::kPurgeUnanswered});
  }
  FinishRun();
  state_.DeviceReady = true;
  return Refusal::kHandled;
}

Refusal SimOperations::StopBeforeWriting(int index, const std::string& why) {
  // The unit stores each message at the lowest free index: with message
  // `index` still there, the slots from `index` on would each go one index
  // off their own. The slots before it still have their free indices.
  state_.SmsDeleting = false;
  run_->problems.push_back({ProblemKind::kDeletionFailed, index,
                            run_->deletions[index - 1].state == StepState::kNoAnswer ? "" : why});
  // Reported once, as the reason the sequence stopped.
  run_->deletions[index - 1].state = StepState::kNotReached;
  state_.DeviceReady = true;
  if (index == 1 || !state_.SmsWritePending) {
    state_.SmsWritePending = false;
    state_.StepIndex = 0;
    FinishRun();
    return Refusal::kHandled;
  }
  write_limit_ = index - 1;
  WriteSlotsFrom(1, true);
  return Refusal::kHandled;
}

Refusal SimOperations::StopWritePhase(int slot) {
  state_.SmsWritePending = false;
  state_.SmsPromptAwaited = false;
  state_.SmsStoreAwaited = false;
  state_.StepIndex = 0;
  // What did go to the SIM is listed and checked; the edits keep what the
  // technician typed for the slots that were not written.
  if (run_) {
    // The unit would store the next slot at this one's index.
    if (slot < kSlotCount) run_->problems.push_back({ProblemKind::kSlotsNotWritten, slot + 1});
    Moved(kSaveSmsSteps, Translate("Report", "reading the messages back"));
    run_->reading_back = true;
  }
  SendListSms(true, false);
  return Refusal::kHandled;
}

}  // namespace vardolin
