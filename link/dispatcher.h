#pragma once
// The dispatcher: hands each completed line to the one operation that owns
// that kind of answer, and the "OK" frame. Answers are never matched to the
// commands that caused them: the flags of LinkState alone decide what an
// "OK" moves on.

#include <optional>
#include <string>

#include "link/link_state.h"
#include "link/sim_sequences.h"
#include "link/supervision.h"

namespace vardolin {

class Dispatcher {
 public:
  Dispatcher(LinkState& state, Supervision& supervision, SimSequences& sequences)
      : state_(state), supervision_(supervision), sequences_(sequences) {}

  void DispatchLine();
  void TakeOk();
  void TakeFinalError();

 private:
  // The "OK" frame for a final result that answered `answered`.
  void OkFrame(const std::optional<std::string>& answered);
  // The command a final result answers: the oldest still waiting.
  std::optional<std::string> TakeAwaited();
  // Ends the phonebook read or SMS listing that `answered` was.
  void EndReads(const std::optional<std::string>& answered);

  LinkState& state_;
  Supervision& supervision_;
  SimSequences& sequences_;
};

}  // namespace vardolin
