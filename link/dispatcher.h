#pragma once
// The dispatcher: hands each completed line to the one operation that owns
// that kind of answer, and the "OK" frame. Which command a final result
// answers, and which commands the unit has lost, is the rule of
// link/awaited_commands.h; the flags of LinkState decide what an answer
// moves on.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "link/answer_classifier.h"
#include "link/awaited_commands.h"
#include "link/commands.h"
#include "link/link_state.h"
#include "link/sim_sequences.h"
#include "link/supervision.h"
#include "link/surfaces.h"

namespace vardolin {

class Dispatcher {
 public:
  Dispatcher(LinkState& state, PacedSender& sender, Supervision& supervision,
             SimSequences& sequences, LogSurface& log);

  void DispatchLine();
  void TakeOk();
  void TakeFinalError();
  // The line became the text prompt "> ".
  void TakePrompt();
  // A listed message's text, counted by its header's length, is complete
  // (LinkState::SmsRawText); or more came behind it than the length said.
  void TakeListedText();
  void TakeListedTextOverrun();
  // Once a timer tick: the commands the unit has gone silent on are lost.
  void Tick();

  // Told of the end of every command that waited for a final result: the
  // result line as the unit sent it, or empty when it got none. A result
  // that comes after the command was given up is told again, `late` set.
  using EndedListener =
      std::function<void(const AwaitedCommand& command, std::string_view result, bool late)>;
  void OnCommandEnded(EndedListener listener) { on_ended_ = std::move(listener); }

 private:
  // The "OK" frame, for an "OK" that answered `ended`, or for a step refused
  // or lost that moves its sequence as an "OK" would.
  void OkFrame(const AwaitedCommand& ended);
  // What every end of a command settles, whatever moves next: the read it
  // was ends, and a deletion's own end lets the read behind it free the link.
  void Settle(const AwaitedCommand& ended);
  void Lost(std::vector<AwaitedCommand> lost);
  // Pushed out of a full list of waiting commands: recorded, nothing moves.
  void Forgotten(const AwaitedCommand& command);
  void Late(const Attribution& attribution, std::string_view result);
  void Nobody(std::string_view result);
  void Ended(const AwaitedCommand& command, std::string_view result, bool late = false);
  // The line in RxLine is one of our waiting commands, echoed.
  bool IsEcho() const;
  bool IsEchoedEchoOff() const;
  void TakeEcho();
  // Whether a line of `kind` (in RxLine) answers some command: what shows
  // the unit at work on one.
  bool AnswersACommand(AnswerKind kind) const;

  LinkState& state_;
  PacedSender& sender_;
  Supervision& supervision_;
  SimSequences& sequences_;
  LogSurface& log_;
  EndedListener on_ended_;
  std::uint64_t echo_off_id_ = 0;  // the "ATE" sent for an echoing unit
  // Lines that answered some command, since start-up and at the last tick.
  std::uint64_t answer_lines_ = 0;
  std::uint64_t answer_lines_at_tick_ = 0;
  std::uint64_t received_at_tick_ = 0;  // the unit's bytes read by the last tick
};

}  // namespace vardolin
