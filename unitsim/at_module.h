#pragma once
// The simulated GSM module of the Kestrune unit: an AT-command interpreter
// with SIM state.
//
// The interpreter only turns bytes from the line into bytes for the line; it
// never sleeps and never touches a file descriptor. Timing (reply latency,
// the real line rate, answers cut into batches) belongs to the program that
// serves it on a pseudo-terminal (see output_pacer.h). Time reaches the
// interpreter only as an argument of Unsolicited(), and its randomness (the
// garbage bytes, lost lines, doubled results) comes from seeded generators,
// so tests replay exactly. The faults it injects are told to a listener.
//
// Framing is that of a module in its default state (E1 V1 Q0): every
// information line and every final result is sent as CR LF, text, CR LF; the
// text-mode SMS prompt is CR LF "> " with nothing after it; the text line of
// a listed or read message follows its header line directly.
//
// The code: at_module.cpp runs command lines (faults, the command table,
// unsolicited lines); module_framing.cpp turns bytes into lines and results
// into bytes; command_line.h reads a line's syntax; result_codes.h lists
// the final results; one commands_*.cpp file a command family.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "unitsim/command_line.h"
#include "unitsim/result_codes.h"
#include "unitsim/sim_contents.h"

namespace vardolin::unitsim {

using Clock = std::chrono::steady_clock;

// A fault injected for chosen command lines.
struct FaultRule {
  enum class Action {
    kError,     // ERROR instead of the answer
    kCmeError,  // +CME ERROR: code
    kCmsError,  // +CMS ERROR: code
    kSilent,    // echoed, then no answer
    kLose,      // as if the line never reached the module: no echo, no answer, no effect
    kReset,     // the module resets as at power-on, then runs the line
    kIgnore,    // answered "OK", and not done
  };
  Action action = Action::kError;
  std::string prefix;  // compared case-insensitively with the start of the line, e.g. "AT+CPBW"
  int occurrence = 0;  // 0: every matching line; K: only the K-th matching line
  int code = 0;        // the number of +CME ERROR / +CMS ERROR
};

// A fault the module injected, as it happened (kestrune-sim --fault-log).
struct FaultEvent {
  enum class Kind { kLost, kDoubled, kRefused, kSilent, kReset, kIgnored };
  Kind kind = Kind::kLost;
  std::string line;    // the command line from its "AT" prefix; empty for a reset by signal
  std::string result;  // kDoubled, kRefused: the final result, in its verbose form
  bool operator==(const FaultEvent&) const = default;
};

// The event as one line of the fault log: "lost<TAB>AT+CPBW=1", "doubled<TAB>
// AT<TAB>OK", ..., ended by LF. Control bytes and backslashes of the line are
// written as \xHH and \\, so that the entry stays one line of
// tab-separated fields.
std::string FaultLogLine(const FaultEvent& event);

// Identification answers; the ICCID is a valid one (Luhn check digit) on the
// test network 001-01.
inline constexpr std::string_view kDefaultManufacturer = "Kestrune";
inline constexpr std::string_view kDefaultImsi = "001010000000001";
inline constexpr std::string_view kDefaultIccid = "89001010000000000018";

struct ModuleOptions {
  int signal = 21;              // +CSQ: 0..31, 99 = not known
  int registration_mode = 0;    // +CREG: <n>, as after power-on
  int registration_status = 1;  // +CREG: ...,<stat>: 1 home, 5 roaming, 2 searching...
  std::string operator_name = "Kestrune Net";
  std::string operator_short = "Kestrune";
  std::string operator_numeric = "00101";  // MCC 001 / MNC 01: the test network
  std::optional<std::string> centre;       // overrides the centre stored on the SIM
  std::vector<FaultRule> faults;
  double lose_rate = 0;                    // each command line lost with this probability
  double double_rate = 0;                  // each final result sent twice with this probability
  std::chrono::milliseconds csq_every{0};  // unsolicited +CSQ period, 0 = none
  bool garbage = false;                    // noise bytes after each answer
  std::uint32_t seed = 1;                  // for the noise and the drawn faults
  // +CPBR/+CPBF give an international number without its "+" (type 145 says
  // it is international), as some modules do.
  bool phonebook_without_plus = false;
  // An unsolicited line (e.g. "RING") sent after each message of an AT+CMGL
  // listing: between one message and the next header, and before the OK.
  std::optional<std::string> listing_unsolicited;
  std::string manufacturer = std::string(kDefaultManufacturer);  // +CGMI, +GMI, ATI
  std::string imsi = std::string(kDefaultImsi);                  // +CIMI
  std::string iccid = std::string(kDefaultIccid);                // +CCID, ^SCID
  // The module starts at the prompt of an AT+CMGW, as a unit left there
  // when the cable was pulled: all but ESC and byte 26 is message text.
  bool start_at_prompt = false;
  // Locations of the SIM phonebook (kPhonebookSize to kMaxPhonebookSize): a
  // SIM of 250 locations keeps entries that a read of 1 to 100 never sees.
  int phonebook_size = kPhonebookSize;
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

  // Called for every fault the module injects, when it does.
  void set_fault_listener(std::function<void(const FaultEvent&)> listener) {
    fault_listener_ = std::move(listener);
  }

  // As at power-on: echo on, the settings as after AT&F, a line or a message
  // text being typed forgotten. The SIM is kept. Reported as a fault with an
  // empty line.
  void Reset();

  // Bytes received from the line; returns what the module sends back, in
  // order. Echo and answers are separate chunks so that the program can send
  // the echo at once and delay the answer.
  std::vector<Chunk> Feed(std::string_view input);
  // The same, all chunks joined (for tests and simple callers).
  std::string FeedText(std::string_view input);

  // Unsolicited result codes due at `now` (the periodic "+CSQ" line). The
  // first call starts the period. Nothing is sent while a command line or a
  // message text is being typed, so that no line on the wire is cut.
  std::string Unsolicited(Clock::time_point now);
  // When Unsolicited() next has something to send; nullopt for never or
  // while it is held back.
  std::optional<Clock::time_point> NextUnsolicited() const;

  const SimCard& sim() const { return sim_; }
  // Grows by one with every change of the SIM contents.
  std::uint64_t sim_version() const { return sim_version_; }
  bool echo() const { return echo_; }
  bool entering_text() const { return state_ == State::kText; }

  // Model and so on, as the identification commands give them (the maker,
  // the IMSI and the ICCID are options).
  static constexpr std::string_view kModel = "KS-100 unit simulator";
  static constexpr std::string_view kRevision = "unitsim 1.0";
  static constexpr std::string_view kImei = "490154203237518";

 private:
  enum class State { kCommand, kText };
  enum class TextPurpose { kStore, kSend };

  // What one command of a line ends with: a final result, or the prompt for
  // a message text (which ends the line: what follows is not read).
  struct Outcome {
    ResultCode result = result::kOk;
    bool prompt = false;
    Outcome() = default;
    Outcome(const ResultCode& code) : result(code) {}  // NOLINT: handlers return codes
    static Outcome Prompt() {
      Outcome outcome;
      outcome.prompt = true;
      return outcome;
    }
    bool ok() const { return !prompt && result == result::kOk; }
  };
  using Handler = Outcome (Module::*)(const Command&);
  struct HandlerRow {
    std::string_view name;
    Handler handler;
  };
  static const HandlerRow kHandlers[];

  // A setting of one value from 0 to `max` that a command sets, reads back
  // and offers in its test form (+CMEE, +CSDH, +CREG, +CGREG, +CLIP, +CRC).
  struct SettingRow {
    enum class Read {
      kValue,         // "+CMEE: 1"
      kValueThenOne,  // "+CLIP: 0,1": the service is provisioned
      kRegistration,  // "+CREG: 0,1", with the cell in mode 2
    };
    std::string_view name;
    int Module::*value;
    int max;
    std::string_view range;  // the test form's answer behind the name
    bool empty_is_zero;      // "AT+CMEE=" sets 0; "AT+CLIP=" is refused
    Read read;
  };
  static const SettingRow kSettings[];

  // A setting of several values (+CNMI, +CSMP); an empty parameter keeps
  // its value.
  struct ListSettingRow {
    std::string_view name;
    std::span<int> (*values)(Module&);
    int max;                               // each value 0 to max
    std::optional<std::string_view> range;  // the test form's answer, if it has one
    ResultCode refused;                    // for a value out of range
  };
  static const ListSettingRow kListSettings[];

  // A command whose answers never change: per form, the information line
  // it gives ("" for none, just OK), or nullopt when the form is refused.
  struct FixedRow {
    std::string_view name;
    std::optional<std::string_view> test;
    std::optional<std::string_view> read;
    std::optional<std::string_view> execute;
  };
  static const FixedRow kFixed[];

  // Receiving (module_framing.cpp).
  void TakeCommandByte(char ch);
  void TakeTextByte(char ch);
  // A byte of a command line: echoed at once, or held with its line while
  // lines may be lost or reset the module.
  void EchoCommandByte(char ch);
  // The echo of the line just ended, when it was held: nullopt when it went
  // out byte by byte.
  std::optional<std::string> TakeHeldEcho();
  bool TypingALine() const { return !line_.empty() || !line_echo_.empty() || line_overflow_; }
  // Sending (module_framing.cpp).
  void Emit(ChunkKind kind, std::string_view bytes);
  void InfoLine(std::string_view text);
  void RawLine(std::string_view text);  // a message's text line: no CR LF in front
  void FinalResult(std::string_view verbose, int numeric);
  void Finish(const Outcome& outcome);
  void Garbage();

  // Running a line (at_module.cpp). `held_echo`: the line's echo, when it
  // was held until its fate was known.
  void RunLine(const std::string& line, const std::optional<std::string>& held_echo);
  // Whether the line is lost: by a --lose-on rule, else drawn.
  bool Lost(std::string_view line);
  // The first rule other than a loss that applies to the line.
  std::optional<FaultRule> MatchFault(std::string_view line);
  // True with probability p, from the seeded generator of the faults.
  bool Chance(double p);
  void Report(FaultEvent::Kind kind, std::string_view line, std::string_view result = {});
  void RunCommands(std::string_view body);
  void ResetSettings();
  void PowerOn();  // Reset() without its report
  void Changed() { ++sim_version_; }
  bool Registered() const { return registration_status_ == 1 || registration_status_ == 5; }

  // Basic (V.25ter) commands; returns the outcome and advances `pos`
  // (commands_general.cpp).
  Outcome RunBasic(std::string_view body, std::size_t& pos);

  // Identification and general settings (commands_general.cpp).
  Outcome Fixed(const Command& c);
  Outcome Identity(const Command& c);
  Outcome Setting(const Command& c);
  Outcome CharacterSet(const Command& c);
  Outcome Functionality(const Command& c);
  Outcome Pin(const Command& c);

  // Network: registration, signal, operator (commands_network.cpp).
  // "<mode>,<stat>" of a +CREG or +CGREG answer, with the cell in mode 2.
  std::string RegistrationFields(int mode) const;
  Outcome GprsAttach(const Command& c);
  Outcome SignalQuality(const Command& c);
  Outcome Operator(const Command& c);
  Outcome CallMeter(const Command& c);

  // Phonebook "SM" (commands_phonebook.cpp).
  Outcome PhonebookStorage(const Command& c);
  Outcome PhonebookRead(const Command& c);
  Outcome PhonebookFind(const Command& c);
  Outcome PhonebookWrite(const Command& c);
  Outcome PhonebookPurge(const Command& c);

  // Messages "SM" in text mode (commands_messages.cpp).
  Outcome MessageFormat(const Command& c);
  Outcome MessageStorage(const Command& c);
  Outcome MessageList(const Command& c);
  Outcome MessageRead(const Command& c);
  Outcome MessageWrite(const Command& c);
  Outcome MessageSend(const Command& c);
  Outcome MessageSendStored(const Command& c);
  Outcome MessageDelete(const Command& c);
  Outcome MessageService(const Command& c);
  Outcome ListSetting(const Command& c);
  Outcome ServiceCentre(const Command& c);
  // The text typed at the prompt, ended by byte 26.
  Outcome TextEntered(std::string text);
  // One message as a +CMGL (listing) or +CMGR answer: header line, text line.
  void ListMessage(int index, const Message& message, bool listing);
  std::string HeaderFields(const Message& message, bool listing) const;

  ModuleOptions options_;
  SimCard sim_;
  std::uint64_t sim_version_ = 0;
  std::mt19937 random_;        // the noise
  std::mt19937 fault_random_;  // lost lines and doubled results
  std::vector<int> fault_seen_;  // matching lines so far, per rule
  std::function<void(const FaultEvent&)> fault_listener_;
  bool hold_echo_ = false;    // lines may be lost or reset the module: echo held until CR
  std::string current_line_;  // the command line being answered, for the fault log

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
  std::array<int, 5> new_message_indication_ = {0, 0, 0, 0, 0};
  std::array<int, 4> text_params_ = {17, 167, 0, 0};
  int gprs_registration_mode_ = 0;
  int clip_ = 0;
  int crc_ = 0;

  // Receiving.
  State state_ = State::kCommand;
  std::string line_;
  bool line_overflow_ = false;
  std::string line_echo_;       // the held echo of the line being typed
  bool echo_released_ = false;  // this line's echo went out after all (too long to hold)
  bool after_cr_ = false;  // the LF of a CR LF line end is dropped, also at the prompt
  std::string last_line_;  // for "A/"

  // Entering a message text at the prompt.
  TextPurpose text_purpose_ = TextPurpose::kStore;
  std::string text_address_;
  MessageStatus text_status_ = MessageStatus::kStoredUnsent;
  std::string text_;
  bool text_overflow_ = false;  // more was typed than is kept: refused at byte 26
  int next_reference_ = 1;

  // Unsolicited "+CSQ".
  std::optional<Clock::time_point> next_csq_;

  std::vector<Chunk> out_;
};

}  // namespace vardolin::unitsim
