#pragma once
// Which command a final result answers: the one rule, in one place.
//
// The unit answers its commands one at a time and in order, each with
// exactly one final result ("OK", "ERROR", "+CME ERROR: <n>", "+CMS ERROR:
// <n>"). A real line breaks that now and then: a command lost on the way, or
// missed by a module busy with a call or a network search, gets no result at
// all; a result may come twice, or late. A plain queue of the commands sent
// then stays one result behind for the rest of the session. The rule that
// keeps every result with its own command:
//
// 1. Every command that expects a final result waits here, in the order
//    sent, with its mark: how many bytes the unit had sent when it went out
//    (those read and those still waiting in the port).
// 2. A final result answers the oldest waiting command that went out before
//    the result's first byte arrived. A result that had begun to arrive
//    before the oldest waiting command went out answers none of them: it is
//    the late answer of the command that expired last, when that one went
//    out before it and nothing has claimed it since; otherwise it answers
//    nobody (a doubled result, noise) and changes nothing.
//    Some commands always get an information answer before their "OK" (the
//    questions "AT+CREG?", "AT+CSQ", "AT+COPS?", "AT+CSCA?", "AT+CAMM?", and
//    a message write's "+CMGW:"): an "OK" that comes while such a command
//    has had none is not its answer. That command was lost, and the "OK" answers the
//    command after it.
// 3. An information answer that only one command produces ("+CPBR:" the
//    phonebook read, "+CMGL:" the listing, "+CMGW:" and the prompt a message
//    write, "+CSCA:", "+COPS:", "+CAMM:", "+CREG: 0,") shows that every
//    command sent before that one has had its turn: the ones still waiting
//    got no answer and never will. They are lost.
// 4. When nothing the unit has sent for kQuietTicks whole timer ticks
//    answers a command (what it sends of its own accord, such as "+CSQ"
//    lines or "RING", does not count) while commands wait, it is working on
//    none of them: they are lost (expired).
//    The unit's slowest answer (its phonebook purge, a message stored on the
//    SIM) takes about a second; a result that comes later all the same is
//    taken as late by rule 2.
//
// 5. One command at a time: a command decided while another waits for its
//    result is held, in order, and goes out when nothing waits any more
//    (its result came, or it was lost). A result then can only be the
//    answer of the one command on the line, or a late or doubled one, which
//    rule 2 tells by its first byte. A supervision question already held is
//    not held twice: the one held answers both.
//
// A lost command costs that command: the owner of its step is told (no
// answer from the unit) and goes on or stops as after a refusal. On a clean
// line every result answers the command on the line and nothing expires, so
// the unit receives the same commands in the same order, each once it has
// answered the one before.
//
// Plain C++: the line receiver counts the bytes it reads, the paced sender
// marks each command, the dispatcher asks here what a line answers.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardolin {

// One command that waits for its final result.
struct AwaitedCommand {
  std::uint64_t id = 0;    // unique for the run, from 1; 0 is no command
  std::string text;        // as sent, without its line end
  std::uint64_t mark = 0;  // bytes the unit had sent when it went out
  int quiet_ticks = 0;     // whole ticks without an answer from the unit since
  bool informed = false;   // its information answer has come
  bool busy = false;       // held: the link is marked busy when it goes out
  bool port_test = false;  // held: it goes out only while the port number is not 0
  bool went_out = true;    // false while held (and for one dropped unsent)
  friend bool operator==(const AwaitedCommand&, const AwaitedCommand&) = default;
};

// What a final result turned out to answer.
struct Attribution {
  enum class Kind {
    kAnswer,  // the result of `command`, which waited for it
    kLate,    // the result of `command`, which had expired
    kNobody,  // a result no command of ours is waiting for
  };
  Kind kind = Kind::kNobody;
  AwaitedCommand command;
  // Commands the result showed lost (rule 2's questions), oldest first.
  std::vector<AwaitedCommand> lost;
};

class AwaitedCommands {
 public:
  // How many commands may wait at once; beyond that (a unit that stopped
  // answering while the timer goes on asking) the oldest is lost.
  static constexpr std::size_t kMax = 16;
  // Rule 4: whole ticks without an answer from the unit after which the
  // waiting commands are lost.
  static constexpr int kQuietTicks = 4;

  // A command went out; `mark` is the unit's byte count at that moment.
  // Returns its id, and in `lost` the command pushed out past kMax.
  std::uint64_t Sent(std::string_view text, std::uint64_t mark,
                     std::vector<AwaitedCommand>& lost);

  // Rule 5: a command decided while another is on the line or held waits
  // here. Returns its id (a supervision question already held: that
  // one's), and in `lost` a held command pushed out past kMax (it never
  // went out).
  // `busy`: its row marks the link busy when it goes out; `port_test`: it
  // goes out only while the port number is not 0.
  std::uint64_t Hold(std::string_view text, bool busy, bool port_test,
                     std::vector<AwaitedCommand>& lost);
  // Whether a command must be held now rather than sent.
  bool MustHold() const { return !waiting_.empty() || !held_.empty(); }
  // The next held command, once nothing is on the line; it is then sent and
  // given to Sent() with its id.
  std::optional<AwaitedCommand> TakeHeld();
  // The held command `command` went out; `mark` as for Sent().
  void SentHeld(AwaitedCommand command, std::uint64_t mark);
  // A held command that is not to go out after all (its sequence was
  // stopped); false when none is held under `id`.
  bool DropHeld(std::uint64_t id);

  // Rule 2, for a final result ("OK" when `ok`, else an error result) whose
  // first byte was the unit's byte number `first_byte` (counted from 1).
  Attribution TakeResult(std::uint64_t first_byte, bool ok);

  // Rule 3, for an information answer (`line`, whose first byte was number
  // `first_byte`). Returns the commands it shows lost, oldest first.
  std::vector<AwaitedCommand> TakeInformation(std::string_view line, std::uint64_t first_byte);
  // Rule 3 for the text prompt "> ", which only a message write gets.
  std::vector<AwaitedCommand> TakePrompt(std::uint64_t first_byte);

  // Rule 4, once a timer tick; `heard` says whether the unit sent anything
  // that answers a command since the last tick. Returns the commands that
  // expired, oldest first.
  std::vector<AwaitedCommand> Tick(bool heard);

  // Gives up every command on the line at once (the technician ended what
  // waited for them); the last becomes the one a late result may claim.
  // Returns them, oldest first.
  std::vector<AwaitedCommand> GiveUp();

  // Forgets everything (the device was lost).
  void Clear();

  // Nothing on the line and nothing held.
  bool empty() const { return waiting_.empty() && held_.empty(); }
  std::size_t size() const { return waiting_.size() + held_.size(); }
  // The oldest command on the line, else the oldest held; only when not
  // empty().
  const AwaitedCommand& front() const {
    return waiting_.empty() ? held_.front() : waiting_.front();
  }
  // The commands on the line, oldest first.
  const std::deque<AwaitedCommand>& waiting() const { return waiting_; }
  const std::deque<AwaitedCommand>& held() const { return held_; }
  bool Waits(std::uint64_t id) const;
  // The id the next command sent or held will get.
  std::uint64_t NextId() const { return next_id_; }

  // The command whose text an information answer `line` shows it answers,
  // as a command prefix ("AT+CPBR="); empty when the line is none such.
  static std::string_view OnlyAnswerOf(std::string_view line);
  // Whether `command` always gets an information answer before its "OK".
  static bool AlwaysInformed(std::string_view command);

 private:
  std::vector<AwaitedCommand> LostBefore(std::string_view command_prefix,
                                         std::uint64_t first_byte);

  std::deque<AwaitedCommand> waiting_;
  std::deque<AwaitedCommand> held_;
  // The command that expired last, until a late result claims it or a
  // newer command expires.
  std::optional<AwaitedCommand> expired_;
  std::uint64_t next_id_ = 1;
};

}  // namespace vardolin
