// Following a write or delete sequence: its steps, the refusals the unit
// answers with, its end, and the report.

#include <string>

#include "data/input_filters.h"
#include "simcard/sim_operations.h"

namespace vardolin {

namespace {
// Follows one SIM-changing sequence at a time in run_, from its first command to the report handed
// to the front end. StartRun opens the record and Moved notes each step. CommandAnswered and
// TakeRefusal then settle the step an answer belongs to, by the answered command or, when that is
// unknown, by the flags in state_. FinishRun and AbandonSequence both build the report through
// Report, clear run_ and pass the report on. Nearly everything here tolerates an empty run_, since
// answers may also come while no sequence is followed.
bool IsSlot(int n) { return n >= 1 && n <= kSlotCount; }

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

// The read and list flags count only while the run is reading back, because a plain load raises
// SmsListing too and changes nothing on the SIM.
bool SimOperations::WriteSequenceBusy() const {
  return state_.PhonebookWriting || state_.SmsDeleting || state_.SmsWritePending ||
         state_.PhonebookDeletePending ||
         (run_ && run_->reading_back && (state_.PhonebookReading || state_.SmsListing));
}

void SimOperations::StartRun(SequenceKind kind, int steps) {
  // A sequence started over one that has not ended (a second click while
  // the purge waits, a closing read still running) reports the first one.
  if (run_) AbandonSequence("stopped by " + std::string(SequenceName(kind)));
  // A fresh Run puts every step at kNotReached, so steps the sequence never gets to are reported
  // as such without further work.
  run_ = Run{};
  run_->kind = kind;
  run_->steps = steps;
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
  // Testing for equality shows the notice once per stall, on the tenth tick; the count runs on,
  // which keeps WritePhaseStalled true until the next Moved.
  if (++run_->still_ticks != kStallTicks) return;
  // What the unit has not answered: the oldest command still waiting (a
  // supervision question sent since does not hide it).
  const std::string waiting = state_.AwaitedResults.empty() ? sender_.last_sent()
                                                             : state_.AwaitedResults.front();
  sequences_.ShowProgress({run_->kind, run_->step, run_->steps, run_->doing, Readable(waiting)});
}

// Needs run_ to be set, which both callers check first. Without a read-back the checks get nullopt
// rather than an old reading that says nothing about this sequence.
SequenceReport SimOperations::Report(bool read_back) const {
  SequenceReport report;
  report.kind = run_->kind;
  report.problems = run_->problems;
  switch (run_->kind) {
    case SequenceKind::kSavePhonebook:
      report.items = CheckPhonebook(run_->entries, read_back ? std::optional(last_read_)
                                                             : std::nullopt);
      break;
    case SequenceKind::kDeleteEntry:
      report.items = {CheckDeletedEntry(run_->target_index, run_->target_node,
                                        run_->target_state, run_->target_reason,
                                        read_back ? std::optional(last_read_) : std::nullopt)};
      break;
    case SequenceKind::kSaveSms:
      // The items of Save SMSs are its slots, so a refused deletion from its first phase has no
      // item of its own and is listed as a problem instead.
      for (int i = 0; i < kSlotCount; ++i) {
        const PlannedDeletion& d = run_->deletions[i];
        if (d.state == StepState::kRefused) {
          report.problems.push_back("message " + std::to_string(i + 1) +
                                    " was not deleted first: " + d.reason);
        }
      }
      report.items = CheckSmsSlots(run_->slot_plan, read_back ? std::optional(last_listing_)
                                                          : std::nullopt);
      break;
    case SequenceKind::kDeleteSms:
      report.items = CheckSmsDeletions(run_->deletions);
      break;
  }
  return report;
}

void SimOperations::FinishRun() {
  if (!run_) return;
  const SequenceReport report = Report(run_->reading_back && !run_->read_back_refused);
  // The record is cleared before the front end is told, so SequenceRuns() is already false inside
  // SequenceEnded; the report is a separate copy and outlives it.
  run_.reset();
  sequences_.SequenceEnded(report);
}

void SimOperations::AbandonSequence(const std::string& why) {
  if (!run_) return;
  SequenceReport report = Report(false);
  report.interrupted = true;
  // Put first, ahead of problems collected earlier. A write phase stalled on slot 2 reads
  // "interrupted at step 8 of 13 (writing slot 2): stopped by Load SMSs", as slot 1 is step 7.
  report.problems.insert(report.problems.begin(),
                         "interrupted at step " + std::to_string(run_->step) + " of " +
                             std::to_string(run_->steps) + " (" + run_->doing + "): " + why);
  run_.reset();
  sequences_.SequenceEnded(report);
}

namespace {
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
// The message index of an "AT+CMGD=<n>" that we sent; 0 for anything else.
int DeletedIndex(std::string_view command) {
  if (!StartsWith(command, kDeleteSmsPrefix)) return 0;
  command.remove_prefix(kDeleteSmsPrefix.size());
  // Exactly one digit from 1 to 6 may follow the prefix, so "12" gives 0 and the result less one
  // is always a valid place in deletions.
  if (command.size() != 1 || command[0] < '1' || command[0] > '6') return 0;
  return command[0] - '0';
}
bool IsEntryWrite(std::string_view command) {
  // kNoOperation counts as an entry's step, so its answer also takes one place off
  // entries_in_flight and the later answers stay paired with their entries.
  return StartsWith(command, kWriteEntryPrefix) || command == kNoOperation;
}
bool IsEntryDeletion(std::string_view command) {
  // The second test keeps a write from being taken for a deletion when its text also begins with
  // the deletion prefix.
  return StartsWith(command, kDeleteEntryPrefix) && !StartsWith(command, kWriteEntryPrefix);
}
}  // namespace

void SimOperations::CommandAnswered(const std::string& command) {
  if (!run_) return;
  // Entry answers are matched by order, not content: with steps 3 and 4 in flight, the next answer
  // settles entries[2] and leaves 4 at the front. Only a kAwaiting entry changes, so a state such
  // as kNotSent stands.
  if (IsEntryWrite(command) && !run_->entries_in_flight.empty()) {
    PlannedEntry& entry = run_->entries[run_->entries_in_flight.front() - 1];
    run_->entries_in_flight.pop_front();
    if (entry.state == StepState::kAwaiting) entry.state = StepState::kAnswered;
  } else if (IsEntryDeletion(command) && run_->target_state == StepState::kAwaiting) {
    run_->target_state = StepState::kAnswered;
  } else if (const int index = DeletedIndex(command); index != 0) {
    PlannedDeletion& deletion = run_->deletions[index - 1];
    if (deletion.state == StepState::kAwaiting) deletion.state = StepState::kAnswered;
  }
}

Refusal SimOperations::TakeRefusal(const std::optional<std::string>& refused) {
  if (!refused) return RefusalByFlags();
  const std::string reason = state_.RxLine;
  const std::string& command = *refused;
  if (command == kPurgePhonebook) {
    if (run_ && run_->kind == SequenceKind::kSavePhonebook) {
      run_->problems.push_back("the unit refused to purge its phonebook (" + reason +
                               "): older entries may stand beside the new ones");
    }
    return Refusal::kAsOk;
  }
  // The step leaves the queue on a refusal just as on an "OK"; otherwise each later answer would
  // be credited to the entry before its own.
  if (IsEntryWrite(command) && (state_.PhonebookWriting || (run_ && !run_->entries_in_flight.empty()))) {
    if (run_ && !run_->entries_in_flight.empty()) {
      PlannedEntry& entry = run_->entries[run_->entries_in_flight.front() - 1];
      run_->entries_in_flight.pop_front();
      if (entry.state == StepState::kAwaiting) {
        entry.state = StepState::kRefused;
        entry.reason = reason;
      }
    }
    return Refusal::kAsOk;
  }
  if (IsEntryDeletion(command)) {
    if (run_ && run_->kind == SequenceKind::kDeleteEntry) {
      run_->target_state = StepState::kRefused;
      run_->target_reason = reason;
    }
    return Refusal::kAsOk;
  }
  if (const int index = DeletedIndex(command); index != 0) {
    if (run_) {
      PlannedDeletion& deletion = run_->deletions[index - 1];
      if (deletion.state == StepState::kAwaiting) {
        deletion.state = StepState::kRefused;
        deletion.reason = reason;
      }
    }
    return Refusal::kAsOk;
  }
  if (StartsWith(command, kWriteSmsPrefix)) {
    // A slot write can be refused before its prompt or after its text was sent, hence either flag
    // will do.
    if (state_.SmsWritePending && (state_.SmsPromptAwaited || state_.SmsStoreAwaited)) {
      return RefuseSlotWrite(reason);
    }
    return Refusal::kOutside;
  }
  if ((command == kReadPhonebook || command == kListSms) && run_ && run_->reading_back) {
    // The run is not ended here; the flag makes FinishRun report without a reading, so what was
    // read so far is not compared.
    run_->read_back_refused = true;
    run_->problems.push_back("the unit refused the read-back (" + reason +
                             "): nothing could be checked");
    return Refusal::kAsOk;
  }
  // A supervision question, or anything else outside the sequences: an
  // error result changes nothing; the sequence waits for its own answer.
  return Refusal::kOutside;
}

Refusal SimOperations::RefuseSlotWrite(const std::string& reason) {
  // Both flags must fall before WriteSlotsFrom, which raises SmsPromptAwaited again for the next
  // slot. After slot 6 it is called with 7 and goes on to the closing list.
  state_.SmsPromptAwaited = false;
  state_.SmsStoreAwaited = false;
  const int slot = state_.StepIndex;
  if (run_ && IsSlot(slot)) {
    run_->slot_plan[slot - 1].state = StepState::kRefused;
    run_->slot_plan[slot - 1].reason = reason;
  }
  state_.DeviceReady = true;  // as the "OK" after a stored message leaves it
  WriteSlotsFrom(slot + 1, false);
  return Refusal::kHandled;
}

Refusal SimOperations::RefusalByFlags() {
  const std::string reason = state_.RxLine;
  if (state_.PhonebookDeletePending) {
    // The deletion was refused; the read sent behind it still runs and
    // shows the entry where it is.
    if (run_ && run_->kind == SequenceKind::kDeleteEntry) {
      run_->target_state = StepState::kRefused;
      run_->target_reason = reason;
    }
    return Refusal::kAsOk;
  }
  if (state_.PhonebookWriting) {
    // During Save PBook StepIndex 0 stands for the purge and 1 to 17 for the entries, so step 17
    // is entries[16], "CRED".
    if (run_ && run_->kind == SequenceKind::kSavePhonebook && state_.StepIndex == 0) {
      run_->problems.push_back("the unit refused to purge its phonebook (" + reason +
                               "): older entries may stand beside the new ones");
    } else if (run_ && run_->kind == SequenceKind::kSavePhonebook && state_.StepIndex >= 1 &&
               state_.StepIndex <= kEntryCount) {
      PlannedEntry& entry = run_->entries[state_.StepIndex - 1];
      if (entry.state == StepState::kAwaiting) {
        entry.state = StepState::kRefused;
        entry.reason = reason;
      }
    }
    return Refusal::kAsOk;
  }
  // Save SMSs raises SmsDeleting and SmsWritePending together, so while its deletions run
  // StepIndex is a message index, not a slot being written.
  if (state_.SmsDeleting) {
    if (run_ && IsSlot(state_.StepIndex)) {
      PlannedDeletion& deletion = run_->deletions[state_.StepIndex - 1];
      if (deletion.state == StepState::kAwaiting) {
        deletion.state = StepState::kRefused;
        deletion.reason = reason;
      }
    }
    return Refusal::kAsOk;
  }
  if (state_.SmsWritePending && (state_.SmsPromptAwaited || state_.SmsStoreAwaited)) {
    return RefuseSlotWrite(reason);
  }
  return Refusal::kOutside;
}

}  // namespace vardolin
