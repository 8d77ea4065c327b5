#pragma once
// The simulated GSM module of the Kestrune unit: an AT-command interpreter
// with SIM state.
//
// The interpreter only turns bytes from the line into bytes for the line; it
// never sleeps and never touches a file descriptor. Timing (reply latency,
// the real line rate, answers cut into batches) belongs to the program that
// serves it on a pseudo-terminal (see output_pacer.h). Time reaches the
// interpreter only as an argument of Unsolicited(), and its randomness (the
// garbage bytes) comes from a seeded generator, so tests replay exactly.
//
// Framing is that of a module in its default state (E1 V1 Q0): every
// information line and every final result is sent as CR LF, text, CR LF; the
// text-mode SMS prompt is CR LF "> " with nothing after it; the text line of
// a listed or read message follows its header line directly.

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "unitsim/sim_card.h"

namespace vardolin::unitsim {

using Clock = std::chrono::steady_clock;

// A fault injected for chosen command lines.
struct FaultRule {
  enum class Action { kError, kCmeError, kCmsError, kSilent };
  Action action = Action::kError;
  std::string prefix;  // compared case-insensitively with the start of the line, e.g. "AT+CPBW"
  int occurrence = 0;  // 0: every matching line; K: only the K-th matching line
  int code = 0;        // the number of +CME ERROR / +CMS ERROR
};

struct ModuleOptions {
  int signal = 21;              // +CSQ: 0..31, 99 = not known
  int registration_mode = 0;    // +CREG: <n>, as after power-on
  int registration_status = 1;  // +CREG: ...,<stat>: 1 home, 5 roaming, 2 searching...
  std::string operator_name = "Kestrune Net";
  std::string operator_short = "Kestrune";
  std::string operator_numeric = "00101";  // MCC 001 / MNC 01: the test network
  std::optional<std::string> centre;       // overrides the centre stored on the SIM
  std::vector<FaultRule> faults;
  std::chrono::milliseconds csq_every{0};  // unsolicited +CSQ period, 0 = none
  bool garbage = false;                    // noise bytes after each answer
  std::uint32_t seed = 1;
};

class Module {
 public:
  enum class ChunkKind {
    kEcho,    // command characters echoed as they arrive
    kAnswer,  // the module's reply to a completed command (or the prompt)
  };
  struct Chunk {
    ChunkKind kind;
    std::string bytes;
    bool operator==(const Chunk&) const = default;
  };

  explicit Module(ModuleOptions options = {}, SimCard sim = {});

  // Bytes received from the line; returns what the module sends back, in
  // order. Echo and answers are separate chunks so that the program can send
  // the echo at once and delay the answer.
  std::vector<Chunk> Feed(std::string_view input);
  // The same, all chunks joined (for tests and simple callers).
  std::string FeedText(std::string_view input);

  // Unsolicited result codes due at `now` (the periodic "+CSQ" line). The
  // first call starts the period. Nothing is sent while a message text is
  // being entered at the prompt.
  std::string Unsolicited(Clock::time_point now);
  // When Unsolicited() next has something to send; nullopt for never or
  // while it is held back.
  std::optional<Clock::time_point> NextUnsolicited() const;

  const SimCard& sim() const { return sim_; }
  // Grows by one with every change of the SIM contents.
  std::uint64_t sim_version() const { return sim_version_; }
  bool echo() const { return echo_; }
  bool entering_text() const { return state_ == State::kText; }

  // Manufacturer, model and so on, as the identification commands give them.
  static constexpr std::string_view kManufacturer = "Kestrune";
  static constexpr std::string_view kModel = "KS-100 unit simulator";
  static constexpr std::string_view kRevision = "unitsim 1.0";
  static constexpr std::string_view kImei = "490154203237518";
  static constexpr std::string_view kImsi = "001010000000001";

 private:
  enum class State { kCommand, kText };
  enum class TextPurpose { kStore, kSend };
  enum class Mode { kExecute, kRead, kTest, kSet };

  struct Param {
    std::string value;
    bool quoted = false;
    bool empty() const { return value.empty() && !quoted; }
  };
  struct Command {
    std::string name;  // upper case: "+CPBR", "^SPBD"
    Mode mode = Mode::kExecute;
    std::vector<Param> params;
  };
  // What one command of a line ends with.
  struct Outcome {
    enum class Kind { kOk, kError, kCmeError, kCmsError, kPrompt, kStopLine };
    Kind kind = Kind::kOk;
    int code = 0;
  };
  using Handler = Outcome (Module::*)(const Command&);
  struct HandlerRow {
    std::string_view name;
    Handler handler;
  };
  static const HandlerRow kHandlers[];

  void TakeCommandByte(char ch);
  void TakeTextByte(char ch);
  void RunLine(const std::string& line);
  std::optional<FaultRule> MatchFault(std::string_view line);
  void RunCommands(std::string_view body);
  void Finish(const Outcome& outcome);

  // Output helpers.
  void Emit(ChunkKind kind, std::string_view bytes);
  void InfoLine(std::string_view text);
  void RawLine(std::string_view text);  // a message's text line: no CR LF in front
  void FinalResult(std::string_view verbose, int numeric);
  void Garbage();
  void ResetSettings();
  void Changed() { ++sim_version_; }

  // Basic (V.25ter) commands; returns the outcome and advances `pos`.
  Outcome RunBasic(std::string_view body, std::size_t& pos);

  // Extended commands, one handler each.
  Outcome Identify(const Command& c);
  Outcome CmeMode(const Command& c);
  Outcome CharacterSet(const Command& c);
  Outcome PhonebookStorage(const Command& c);
  Outcome PhonebookRead(const Command& c);
  Outcome PhonebookFind(const Command& c);
  Outcome PhonebookWrite(const Command& c);
  Outcome PhonebookPurge(const Command& c);
  Outcome MessageFormat(const Command& c);
  Outcome ShowTextParameters(const Command& c);
  Outcome MessageStorage(const Command& c);
  Outcome MessageList(const Command& c);
  Outcome MessageRead(const Command& c);
  Outcome MessageWrite(const Command& c);
  Outcome MessageSend(const Command& c);
  Outcome MessageSendStored(const Command& c);
  Outcome MessageDelete(const Command& c);
  Outcome NewMessageIndication(const Command& c);
  Outcome MessageService(const Command& c);
  Outcome TextModeParameters(const Command& c);
  Outcome ServiceCentre(const Command& c);
  Outcome Registration(const Command& c);
  Outcome GprsRegistration(const Command& c);
  Outcome GprsAttach(const Command& c);
  Outcome SignalQuality(const Command& c);
  Outcome Operator(const Command& c);
  Outcome CallMeter(const Command& c);
  Outcome Battery(const Command& c);
  Outcome Functionality(const Command& c);
  Outcome Pin(const Command& c);
  Outcome Capabilities(const Command& c);
  Outcome ActivityStatus(const Command& c);
  Outcome OwnNumber(const Command& c);
  Outcome CallingLine(const Command& c);

  // One message as a +CMGL (listing) or +CMGR answer: header line, text line.
  void ListMessage(int index, const Message& message, bool listing);
  std::string HeaderFields(const Message& message, bool listing) const;
  bool Registered() const { return registration_status_ == 1 || registration_status_ == 5; }

  ModuleOptions options_;
  SimCard sim_;
  std::uint64_t sim_version_ = 0;
  std::mt19937 random_;
  std::vector<int> fault_seen_;  // matching lines so far, per rule

  // Settings that AT&F / ATZ restore.
  bool echo_ = true;
  bool verbose_ = true;
  bool quiet_ = false;
  int cmee_ = 0;
  int show_text_params_ = 0;
  std::string charset_ = "IRA";
  int registration_mode_ = 0;
  int operator_format_ = 0;
  int registration_status_ = 1;
  int new_message_indication_[5] = {0, 0, 0, 0, 0};
  int text_params_[4] = {17, 167, 0, 0};
  int gprs_registration_mode_ = 0;
  int clip_ = 0;
  int crc_ = 0;

  // Receiving.
  State state_ = State::kCommand;
  std::string line_;
  bool line_overflow_ = false;
  bool after_cr_ = false;  // the LF of a CR LF line end is dropped, also at the prompt
  std::string last_line_;  // for "A/"

  // Entering a message text at the prompt.
  TextPurpose text_purpose_ = TextPurpose::kStore;
  std::string text_address_;
  MessageStatus text_status_ = MessageStatus::kStoredUnsent;
  std::string text_;
  int next_reference_ = 1;

  // Unsolicited "+CSQ".
  std::optional<Clock::time_point> next_csq_;

  std::vector<Chunk> out_;
  bool answered_ = false;  // the running line has sent its final result
};

}  // namespace vardolin::unitsim
