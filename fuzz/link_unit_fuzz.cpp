// libFuzzer target for the whole engine against the simulator's GSM module:
// the input chooses what the SIM holds, what the window's 29 edits hold, what
// the technician does, and what the line does to each command (answered,
// lost, its answer lost, its final result doubled, refused). Unlike
// link_fuzz, which feeds arbitrary bytes, the unit here answers as a unit
// does, so the checks can hold the engine to what the unit really did: its
// SIM, and the fate of every command.
//
// Built and run by scripts/fuzz (seed corpus in fuzz/corpus/link_unit_fuzz,
// dictionary fuzz/link_unit.dict; fuzz/make_link_unit_seeds.py writes the
// seeds). LINK_UNIT_FUZZ_TRACE=1 prints what an input does:
// LINK_UNIT_FUZZ_TRACE=1 build/fuzz/fuzz/link_unit_fuzz <input>.
//
// The input is read from both ends. From the front, the session:
//
//   options   bit 0: Moni unchecked at the start; bit 1: the module sends
//             "+CSQ: 21,99" of its own accord every (bits 2-3) + 1 seconds;
//             bits 4-5: a line the module puts after each listed message:
//             none, "RING", "+CSQ: 21,99", "+CMTI: "SM",7"
//   phonebook a count n (% 33), then n entries of 3 bytes: location (% 100
//             + 1), name (one of the 17 named entries, "IO" or "Office"),
//             number (a pattern of the byte)
//   messages  a count n (% 31), then n messages: index (% 30 + 1), status
//             (% 4), address (a pattern of the byte), text length (% 161)
//             and that many bytes of text, whatever they are
//   values    29 bytes, one per edit in the data file's order: below C0 a
//             pattern of the byte (00: empty), from C0 on (b - C0) raw bytes
//             follow; either goes through the edit's own filter
//   events    until a byte FF or until the two ends meet, b % 12:
//             0 Load PBook   1 Save PBook   2 Delete PNum. (next byte: the
//             tree node)   3 Load SMSs   4 Save SMSs   5 Delele SMSs
//             6 and 11 a timer tick   7 (next byte % 16 + 1) ticks
//             8 Moni toggled   9 a click into an entry edit
//             10 an edit is changed (next byte: which, % 29; then a value
//             byte as above)
//
// From the back, the line: one byte for each command as it reaches the
// module (b % 16: 9 lost, the module never sees it; 10 the module runs it,
// its answer is lost; 11 its final result comes twice; 12 "ERROR";
// 13 "+CME ERROR: <n>", 14 "+CMS ERROR: <n>", n chosen by b >> 4; anything
// else answered), and one byte for each batch of answers: 0 one event,
// otherwise pieces of 1 to b % 16 + 1 bytes, one event each. The text sent
// at the prompt has a byte of its own (refused: the module gets ESC). When
// the back runs out every command is answered whole.
//
// The module's answers come after the handler that sent the command has
// returned, all at once in the port (as a unit's answer is there by the
// time it is read), announced in pieces; ticks come between such exchanges,
// never inside one. After the events, ticks with a clean line until every
// sequence has ended.
//
// Checked, beside ASan and UBSan and that no exception but ConversionError
// leaves a handler:
// 1. A slot is filled only from a listing, and only with the message stored
//    at its index: address and the first line of the text, through the
//    edits' filters (a forged header never fills one). After a Load SMSs
//    whose listing was the module's own, every slot is that message or
//    empty, and the memo holds the listing and nothing else. A listing
//    refused as looking wrong fills nothing, and the module's own listing
//    is never refused. Exact wherever the unit gave each text's length;
//    where it did not ("AT+CSDH=1" lost or refused on its way), only for
//    texts without control bytes, since a strict reading cannot see a
//    forged line end.
// 2. Every item a report calls refused belongs to a command that got an
//    error result; every item it calls "no answer" to one that the module
//    never answered (lost, its answer lost, or taken as message text by a
//    module left at the prompt); a refused step is reported refused; the
//    same for the purge, the deletions before the writes and the read-back.
//    A sequence during which no command was lost, refused or left
//    unanswered (doubled results allowed) and nothing else was clicked or
//    edited ends with a clean report.
// 3. What a report calls done is on the module's SIM: Save PBook the entry
//    under its name exactly once with that number, Save SMSs the message at
//    the slot's index, Delele SMSs and Delete PNum. the index free.
// 4. As link_fuzz: every command is one of the unit's commands, whole; each
//    step command goes out under its own step; the text at the prompt is the
//    slot's; StepIndex, RxLine, the operator name and the awaited commands
//    stay bounded; one report per sequence, of its own kind and size, and
//    every sequence that starts ends with one.
// Where the engine is known to fail some of these, they wait for the fix
// unless LINK_UNIT_FUZZ_STRICT=1: see `strict` below.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/input_filters.h"
#include "fuzz/check.h"
#include "fuzz/link_checks.h"
#include "platform/error.h"
#include "simcard/unit_engine.h"
#include "tests/support/fakes.h"
#include "unitsim/at_module.h"

using namespace vardolin;
using namespace vardolin::fuzzing;

namespace {

bool trace = false;

// Faults of the engine this target has found, which it does not hold the
// engine to unless LINK_UNIT_FUZZ_STRICT=1 (the inputs finding-* in the
// corpus then fail; see fuzz/make_link_unit_seeds.py):
// - A final result that comes while an older command the unit never
//   answered still waits (within its AwaitedCommands::kQuietTicks) is taken
//   as that older command's: an error result has no rule that passes over a
//   question still without its information answer, as an "OK" has, and a
//   command that gets a bare "OK" (a write, a purge, "AT+CAMM?") none at
//   all. Every later result may then go one command behind until an
//   information answer puts the queue back in step: a refusal is reported
//   "no answer", a step written and read back "refused", a refused deletion
//   done (Delele SMSs has no read-back), a clean Delele SMSs "message 6:
//   answered by the unit, not read back".
// - The "OK" to a supervision question moves a running sequence on by one
//   step (the centre, asked at the first "OK" after a Load PBook whose read
//   got none; the call meter; the operator), so its steps run one ahead of
//   their answers: a Delele SMSs without any fault ends before its last
//   deletion is answered ("message 6: answered by the unit, not read back");
//   a deletion of Save SMSs refused after the write phase has begun starts it
//   again at slot 1, and a second "AT+CMGW=" goes out while the first waits
//   at the prompt, where the module takes it as message text; or the
//   deletion's doubled "OK" is taken as the message write's answer, and the
//   write phase waits for a prompt with nothing left to wait for.
// - A command that gets no answer is given up after kQuietTicks ticks in
//   which the unit answered nothing; but while an "AT+CSQ" waits, every
//   "+CSQ" line counts as an answer, so a unit that sends its signal of its
//   own accord keeps an "AT+CSQ" whose answer was lost, and every command
//   behind it, waiting for ever: the running sequence never ends and the
//   link stays busy.
// - A line whose answer fails to convert is not emptied: what the handler
//   left of it stays, and the next bytes are appended. When that still holds
//   a recogniser's marker that fails again (a listed message's second line
//   "+CSQ: +CSQ", read without lengths), every later line fails with it: the
//   engine recognises nothing more the unit says.
// For a sequence during which the engine was out of step with the unit (it
// took a final result for another command's, gave up a command the unit
// answered, or moved the sequence on or ended it at a supervision answer:
// Followed::out_of_step, found from what the dispatcher says each result
// ended), and for one that wrote a slot twice, the refused /
// no-answer categories, a deletion of Delele SMSs called done (what a
// read-back decides is held to), the cleanness of the report and that it
// ends without a click are not held to; nor, for a listing during which the
// engine took a result for another's, that it holds every stored message
// and is not refused (no slot may hold anything else all the same); nor
// that no step goes out while a message write waits for its prompt; nor that
// a sequence ends while an unanswered "AT+CSQ" waits; nor, once a failed
// line has been carried, anything of the kind for the rest of the input. Strict, every final result
// must also answer its own command.
bool strict = false;

std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      shown += hex;
    }
  }
  return shown;
}

void Trace(const char* what, std::string_view text = {}) {
  if (trace) std::fprintf(stderr, "%s %s\n", what, Shown(text).c_str());
}

// ---- The input ------------------------------------------------------------

// The session from the front, the line from the back; once they meet, both
// give 0 (nothing more happens; every command is answered whole).
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), back_(size) {}
  bool SessionLeft() const { return front_ < back_; }
  std::uint8_t Session() { return front_ < back_ ? data_[front_++] : 0; }
  std::string SessionBytes(std::size_t n) {
    std::string out;
    while (n-- > 0 && front_ < back_) out += static_cast<char>(data_[front_++]);
    return out;
  }
  std::uint8_t Line() { return !clean_ && back_ > front_ ? data_[--back_] : 0; }
  // From now on every command is answered whole.
  void CleanLine() { clean_ = true; }

 private:
  const std::uint8_t* data_;
  std::size_t front_ = 0;
  std::size_t back_;
  bool clean_ = false;
};

// What the line does to one command.
enum class Fate { kAnswered, kLost, kAnswerLost, kDoubled, kRefused };

struct Decision {
  Fate fate = Fate::kAnswered;
  std::string refusal;  // the error result, for kRefused
};

Decision Decide(std::uint8_t b) {
  static constexpr int kCme[] = {3, 4, 20, 21, 100};
  static constexpr int kCms[] = {300, 302, 321, 322, 500};
  switch (b % 16) {
    case 9:
      return {Fate::kLost, {}};
    case 10:
      return {Fate::kAnswerLost, {}};
    case 11:
      return {Fate::kDoubled, {}};
    case 12:
      return {Fate::kRefused, "ERROR"};
    case 13:
      return {Fate::kRefused, "+CME ERROR: " + std::to_string(kCme[(b >> 4) % 5])};
    case 14:
      return {Fate::kRefused, "+CMS ERROR: " + std::to_string(kCms[(b >> 4) % 5])};
    default:
      return {Fate::kAnswered, {}};
  }
}

// A phone number for a pattern byte, as a SIM keeps one.
std::string NumberOf(std::uint8_t b) {
  switch (b % 8) {
    case 0:
      return "+42060100" + std::to_string(1000 + b);
    case 1:
      return "60" + std::to_string(b);
    case 2:
      return "*" + std::to_string(b) + "#";
    case 3:
      return "+4206" + std::to_string(b) + "p12";
    case 4:
      return std::to_string(b % 10);
    default:
      return "+42077" + std::to_string(100000 + b * 7);
  }
}

// A message's address: a number, or a sender's name as networks give them.
std::string AddressOf(std::uint8_t b) {
  switch (b % 6) {
    case 0:
      return "";
    case 1:
      return "Bank Info";
    case 2:
      return "+999777";
    default:
      return NumberOf(b >> 2);
  }
}

// An edit's value for a pattern byte, before the edit's filter.
std::string ValueOf(std::uint8_t b, FilterKind filter) {
  if (b == 0) return "";
  if (filter == FilterKind::kSmsText) {
    switch (b % 4) {
      case 0:
        return "Lift " + std::to_string(b) + " ok";
      case 1:
        return " Credit check";
      case 2:
        return "Alarm; input " + std::to_string(b);  // cut at the semicolon
      default:
        return std::string(40, static_cast<char>('a' + b % 26));
    }
  }
  switch (b % 8) {
    case 0:
      return "a";  // a single character stays, and cannot be sent
    case 1:
      return ";";
    case 2:
      return "1+2";  // sendable, and refused by the unit
    default:
      return NumberOf(b);
  }
}

// The framed final result that ends `reply` ("\r\nOK\r\n"); empty when it
// has none (a prompt, nothing).
std::string FinalResultOf(const std::string& reply) {
  if (reply.size() < 4 || reply.compare(reply.size() - 2, 2, "\r\n") != 0) return {};
  const std::size_t start = reply.rfind("\r\n", reply.size() - 3);
  return start == std::string::npos ? std::string() : reply.substr(start);
}

bool IsErrorResult(std::string_view framed) {
  std::string_view line = framed;
  while (!line.empty() && (line.front() == '\r' || line.front() == '\n')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line == "ERROR" || StartsWith(line, "+CME ERROR:") || StartsWith(line, "+CMS ERROR:");
}

// ---- What the engine must send --------------------------------------------

// The memo as a listing of `card` shows it: each message's header behind
// its colon (without the two fields "AT+CSDH=1" adds), its text in double
// quotes, every line end a CR LF pair.
std::string ExpectedMemo(const unitsim::SimCard& card) {
  std::string memo;
  for (int i = 1; i <= unitsim::kMessageSlots; ++i) {
    const auto& m = card.messages[static_cast<std::size_t>(i - 1)];
    if (!m) continue;
    const bool received = m->status == unitsim::MessageStatus::kReceivedRead ||
                          m->status == unitsim::MessageStatus::kReceivedUnread;
    memo += " " + std::to_string(i) + ",\"" + std::string(unitsim::StatusText(m->status)) +
            "\",\"" + m->address + "\",," + (received ? "\"" + m->timestamp + "\"" : "");
    if (!m->text.empty()) memo += "\"" + m->text + "\"\r";
  }
  std::string out;
  for (std::size_t i = 0; i < memo.size(); ++i) {
    if (memo[i] == '\r') {
      out += "\r\n";
      if (i + 1 < memo.size() && memo[i + 1] == '\n') ++i;
    } else if (memo[i] == '\n') {
      out += "\r\n";
    } else {
      out += memo[i];
    }
  }
  return out;
}

bool IsSupervisionQuestion(std::string_view command) {
  return command == kAskRegistration || command == kAskSignal || command == kAskOperator ||
         command == kAskCallMeter || command == kAskCentre;
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

// ---- The rig --------------------------------------------------------------

struct Rig;

class RigPort : public SerialPort {
 public:
  explicit RigPort(Rig& rig) : rig_(rig) {}
  std::uint16_t ComNumber() const override { return 1; }
  void PutString(std::string_view bytes) override;
  std::uint8_t GetChar() override {
    if (read_ >= rx.size()) return 0;
    return static_cast<std::uint8_t>(rx[read_++]);
  }
  std::size_t BytesWaiting() const override { return rx.size() - read_; }
  void Compact() {
    rx.erase(0, read_);
    read_ = 0;
  }
  std::string rx;

 private:
  Rig& rig_;
  std::size_t read_ = 0;
};

class NoLog : public LogSurface {
 public:
  void SetLedVisible(bool) override {}
  void AppendMonitorLine(std::string_view) override {}
  void AppendSentCommand(std::string_view) override {}
  void AppendNote(std::string_view text) override { Trace("  note", text); }
};

class RigPhonebook : public PhonebookSurface {
 public:
  std::string EntryText(int step) const override {
    return entries.at(static_cast<std::size_t>(step));
  }
  void SetEntryText(int step, std::string_view text) override {
    Check(step >= 1 && step <= kEntryCount);
    entries[static_cast<std::size_t>(step)] = CleanPhoneNumber(text);
  }
  void ClearTree() override {
    tree.clear();
    selected.reset();
  }
  void AppendTreeNode(std::string_view text) override { tree.emplace_back(text); }
  std::optional<std::string> SelectedNodeText() const override {
    if (!selected || *selected >= tree.size()) return std::nullopt;
    return tree[*selected];
  }
  void ClearTreeSelection() override { selected.reset(); }

  std::array<std::string, kEntryCount + 1> entries;  // step 1..17
  std::vector<std::string> tree;
  std::optional<std::size_t> selected;
};

class RigSms : public SmsSurface {
 public:
  explicit RigSms(Rig& rig) : rig_(rig) {}
  std::string Recipient(int slot) const override {
    return recipients.at(static_cast<std::size_t>(slot));
  }
  void SetRecipient(int slot, std::string_view text) override;
  std::string Text(int slot) const override { return texts.at(static_cast<std::size_t>(slot)); }
  void SetText(int slot, std::string_view text) override;
  std::string MemoText() const override { return memo; }
  void SetMemoText(std::string_view text) override;
  void ListingRefused(std::string_view why) override;

  std::array<std::string, kSlotCount + 1> recipients;  // slot 1..6
  std::array<std::string, kSlotCount + 1> texts;
  std::string memo;

 private:
  Rig& rig_;
};

class RigSequences : public SequenceSurface {
 public:
  explicit RigSequences(Rig& rig) : rig_(rig) {}
  void ShowProgress(const SequenceProgress& progress) override;
  void SequenceEnded(const SequenceReport& report) override;

 private:
  Rig& rig_;
};

// One command as it went out, and what became of it.
struct Sent {
  std::string text;           // without its line end; the prompt reply without byte 26
  bool prompt_reply = false;  // the text sent at the prompt
  int sequence = 0;           // the sequence that ran when it went out (0: none)
  std::string step;           // what that sequence was doing then
  bool fed = false;           // the line has done its part
  Fate fate = Fate::kAnswered;
  bool refused = false;     // its final result was an error (the line's or the module's)
  bool unanswered = false;  // the module never answered it
  std::string result;       // the error result, when refused
  std::uint64_t id = 0;     // the id it waits under in LinkState::Awaited (0: the prompt reply)
};

// A listing as the module gave it: what it listed, and whether the engine
// can be held to it.
struct ListingRecord {
  unitsim::SimCard card;    // the SIM when the module listed it
  bool delivered = false;   // the module's own listing reached the engine
  bool counted = false;     // each header gave its text's length
  bool strict_safe = true;  // no text holds a control byte
  bool load_sms = false;    // Load SMSs' listing (it refills every slot)
  std::array<std::string, kSlotCount + 1> recipients, texts;  // before its end
  std::string memo;
  int sms_edits = 0;  // the technician's edits of the slots before it
  int slips = 0;      // the engine's results taken for another's before it
  bool Exact() const { return counted || strict_safe; }
};

// A write or delete sequence from its start to its report.
struct Followed {
  int serial = 0;
  SequenceKind kind = SequenceKind::kSavePhonebook;
  std::string step;
  int step_number = 0;
  std::vector<std::string> steps_shown;  // every step shown, in order
  // While it ran, the engine took a final result for another command's, gave
  // up a command the unit answered, or moved the sequence on at the answer
  // to a supervision question (see `strict`).
  bool out_of_step = false;
  bool costly = false;      // a command of it was lost, refused or never answered
  bool cut = false;         // another button was clicked or an edit changed meanwhile
  bool unsendable = false;  // a value it writes cannot be sent
};

struct Rig {
  explicit Rig(Input& in, unitsim::ModuleOptions options, unitsim::SimCard card)
      : input(in), module(std::move(options), std::move(card)) {}

  Input& input;
  unitsim::Module module;
  LinkState state;
  RigPort port{*this};
  NoPause pause;
  NoLog log;
  testing::FakeSupervisionSurface supervision;
  RigPhonebook phonebook;
  RigSms sms{*this};
  RigSequences sequences{*this};
  UnitEngine engine{state, port, pause, log, supervision, phonebook, sms, sequences};

  bool in_click = false;
  std::vector<Sent> sent;
  // Where each command that went out is in `sent`, by its id (a command
  // held behind another has its id before it goes out, and one dropped
  // while held never does).
  std::map<std::uint64_t, std::size_t> by_id;
  const Sent* SentUnder(std::uint64_t id) const {
    const auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : &sent[it->second];
  }
  // The "AT+CMGW=" the module gave its prompt to last: the text typed at
  // the prompt brings its final result.
  std::optional<std::size_t> prompted;
  // Where each final result the unit sent ends (the number of the byte of
  // its CR, counted from 1 as LinkState::ReceivedBytes counts) and which
  // command (in `sent`) it answers; those of the batch being made up, by
  // their place in it.
  std::map<std::uint64_t, std::size_t> finals;
  std::vector<std::pair<std::size_t, std::size_t>> batch_finals;
  std::uint64_t pushed = 0;               // bytes put in the port so far
  std::vector<bool> owns_final;           // per command in `sent`: a final result of its came
  std::optional<std::size_t> last_ended;  // the command whose end the engine was told of last
  std::size_t fed = 0;
  bool module_counts = false;  // the module has taken "AT+CSDH=1"
  std::optional<ListingRecord> listing;
  bool listing_ended = false;
  bool listing_refused = false;
  int sms_edits = 0;           // edits of a slot by the technician so far
  int sms_edits_at_load = -1;  // ... when Load SMSs was last clicked
  int slips = 0;               // results the engine took for another command's
  // A line whose answer failed to convert has been carried: what its handler
  // left of it, with the later lines appended to it (see `strict`). From
  // then on the engine may read the unit's lines otherwise than it sent them.
  bool failed_line = false;
  int slips_at_load = -1;  // ... when Load SMSs was last clicked
  std::optional<Followed> open;
  int serials = 0;
  unitsim::Clock::time_point now{};

  // The module's answers to every command sent so far, and the engine's
  // handling of them, until nothing more is sent.
  void Pump() {
    for (int round = 0; round < 2000; ++round) {
      std::string answer;
      while (fed < sent.size()) FeedModule(fed++, answer);
      if (answer.empty()) return;
      Deliver(answer);
    }
    Check(false);  // the engine and the module kept talking
  }

  void FeedModule(std::size_t at, std::string& answer) {
    Sent& s = sent[at];
    const Decision d = Decide(input.Line());
    s.fed = true;
    s.fate = d.fate;
    for (const AwaitedCommand& c : state.Awaited.waiting()) {
      const Sent* waiting = SentUnder(c.id);
      Check(waiting != nullptr && waiting->id == c.id && waiting->text == c.text);
    }
    // The text at the prompt brings the final result of its "AT+CMGW=".
    const std::size_t owner = s.prompt_reply && prompted ? *prompted : at;
    const std::string bytes =
        s.prompt_reply ? s.text + static_cast<char>(kCtrlZ) : s.text + std::string(kLineEnd);
    Trace(s.fate == Fate::kAnswered     ? "  line: answered"
          : s.fate == Fate::kLost       ? "  line: lost"
          : s.fate == Fate::kAnswerLost ? "  line: answer lost"
          : s.fate == Fate::kDoubled    ? "  line: doubled"
                                        : "  line: refused",
          s.text);
    // A module left at the prompt takes every line as message text.
    const bool absorbed = !s.prompt_reply && module.entering_text();
    if (s.text == kListSms) {
      ListingRecord record;
      record.card = module.sim();
      record.counted = module_counts;
      for (const auto& m : record.card.messages) {
        for (const char c : m ? m->text : std::string()) {
          if (static_cast<unsigned char>(c) < 32) record.strict_safe = false;
        }
      }
      record.delivered = !absorbed && (d.fate == Fate::kAnswered || d.fate == Fate::kDoubled);
      record.load_sms = !open || open->kind != SequenceKind::kSaveSms;
      record.recipients = sms.recipients;
      record.texts = sms.texts;
      record.memo = sms.memo;
      record.sms_edits = sms_edits;
      record.slips = slips;
      listing = std::move(record);
    }
    if (d.fate == Fate::kLost) {
      s.unanswered = true;
      return;
    }
    if (d.fate == Fate::kRefused) {
      std::string refusal = d.refusal;
      // A module answers a deletion of a free index so; one that is not free
      // it does not delete, and says something else.
      if (refusal == "+CMS ERROR: 321" && StartsWith(s.text, kDeleteSmsPrefix)) {
        const int index = s.text.back() - '0';
        if (index >= 1 && index <= 30 &&
            module.sim().messages[static_cast<std::size_t>(index - 1)]) {
          refusal = "+CMS ERROR: 500";
        }
      }
      // A text refused at the prompt: the module gets ESC and is back at
      // its commands.
      if (s.prompt_reply && module.entering_text()) module.FeedText("\x1b");
      s.refused = true;
      s.result = refusal;
      answer += "\r\n" + refusal;
      batch_finals.emplace_back(answer.size(), owner);
      answer += "\r\n";
      return;
    }
    std::string reply = module.FeedText(bytes);
    if (absorbed) {
      s.unanswered = true;
      return;
    }
    if (s.text == kShowTextParameters) module_counts = true;
    if (d.fate == Fate::kAnswerLost) {
      s.unanswered = true;
      return;
    }
    const std::string final_result = FinalResultOf(reply);
    if (IsErrorResult(final_result)) {
      s.refused = true;
      s.result = final_result.substr(2, final_result.size() - 4);
    }
    if (StartsWith(s.text, kWriteSmsPrefix) && module.entering_text()) prompted = at;
    answer += reply;
    if (!final_result.empty()) {
      batch_finals.emplace_back(answer.size() - 2, owner);
      if (d.fate == Fate::kDoubled) {
        answer += final_result;
        batch_finals.emplace_back(answer.size() - 2, owner);
      }
    }
  }

  // The bytes are all in the port at once, and announced in pieces.
  void Deliver(const std::string& bytes) {
    const std::uint8_t p = input.Line();
    Trace("  unit", bytes.substr(0, 300));
    port.Compact();
    port.rx += bytes;
    // A CR at place i of the batch is byte number pushed + i + 1.
    for (const auto& [cr, owner] : batch_finals) {
      finals[pushed + cr + 1] = owner;
      if (owns_final.size() <= owner) owns_final.resize(owner + 1);
      owns_final[owner] = true;
    }
    batch_finals.clear();
    pushed += bytes.size();
    std::minstd_rand pieces(p);
    std::size_t left = bytes.size();
    while (left > 0) {
      std::size_t piece = left;
      if (p != 0) piece = std::min<std::size_t>(left, pieces() % (p % 16 + 1) + 1);
      left -= piece;
      Announce(piece);
    }
  }

  // Announces `count` waiting bytes; after a conversion error the bytes not
  // yet read are announced again, as the port does.
  void Announce(std::size_t count) {
    while (count > 0) {
      const std::size_t before = port.BytesWaiting();
      try {
        engine.link().receiver().ApdComPort1TriggerAvail(static_cast<std::uint16_t>(count));
      } catch (const ConversionError& e) {
        Trace("  error", e.what());
        Trace("  the line keeps", state.RxLine.substr(0, 120));
        if (!state.RxLine.empty()) failed_line = true;
      }
      const std::size_t read = before - port.BytesWaiting();
      Check(read > 0 && read <= count);
      count -= read;
      AfterHandler();
    }
  }

  // The commands waiting for a result, for the trace.
  void TraceAwaited() {
    if (!trace) return;
    std::string waiting;
    for (const AwaitedCommand& c : state.Awaited.waiting()) {
      waiting += (waiting.empty() ? "" : ", ") + c.text + (c.informed ? " (informed)" : "");
    }
    Trace("  waiting:", waiting);
  }

  void Tick() {
    now += std::chrono::seconds(1);
    const std::string unasked = module.Unsolicited(now);
    if (!unasked.empty()) Deliver(unasked);
    Trace("tick");
    engine.Tick();
    AfterHandler();
    Pump();
  }

  template <typename Click>
  void Button(const char* name, Click click) {
    if (!supervision.buttons_enabled) return;  // a greyed button takes no click
    Trace(name);
    TraceAwaited();
    if (open) open->cut = true;
    in_click = true;
    try {
      click();
    } catch (const ConversionError& e) {
      Trace("  error", e.what());
    }
    in_click = false;
    AfterHandler();
    Pump();
  }

  void SetValue(std::size_t field, std::string_view raw) {
    const ValueField& f = kValueFields[field];
    const std::string value = CleanFor(f.filter, raw);
    if (field >= 16 && field < 28) ++sms_edits;
    if (field < 16) {
      phonebook.entries[field + 1] = value;
    } else if (field == 28) {
      phonebook.entries[kEntryCount] = value;
    } else {
      const std::size_t slot = (field - 16) / 2 + 1;
      ((field - 16) % 2 == 0 ? sms.recipients : sms.texts)[slot] = value;
    }
  }

  std::string ValueFromInput(std::size_t field) {
    const std::uint8_t b = input.Session();
    return b >= 0xC0 ? input.SessionBytes(b - 0xC0u) : ValueOf(b, kValueFields[field].filter);
  }

  // What the engine took a final result for (or that it gave a command up),
  // against what the unit answered.
  void Ended(const AwaitedCommand& command, std::string_view result) {
    const auto it = by_id.find(command.id);
    if (it == by_id.end()) {
      // Given up while held: it never went out.
      Check(result.empty() && command.id < state.Awaited.NextId());
      return;
    }
    const std::size_t at = it->second;
    last_ended = at;
    if (failed_line && !strict) return;  // see `strict`
    bool wrong = false;
    if (result.empty()) {
      // Given up: right when no final result of its came.
      wrong = at < owns_final.size() && owns_final[at];
    } else if (const auto it = finals.find(state.ReceivedBytes); it != finals.end()) {
      const std::size_t owner = it->second;
      if (owner != at && sent[owner].text == sent[at].text &&
          IsSupervisionQuestion(sent[at].text)) {
        // Two of the same supervision question: either may take the answer,
        // and the other is then the one that got none. (Two purges are not
        // the same: a sequence follows its own.)
        if (owns_final.size() <= std::max(owner, at)) owns_final.resize(std::max(owner, at) + 1);
        owns_final[owner] = false;
        owns_final[at] = true;
      } else {
        wrong = owner != at;
      }
    } else {
      // A line the unit sent as a message text, not as a result: only a
      // listing read without lengths can take it for one, and cannot know.
      Trace("  taken as a result, not sent as one:", result);
      Check(listing.has_value() && !listing->Exact());
      if (open) open->out_of_step = true;
      return;
    }
    if (!wrong) return;
    Trace(result.empty() ? "  given up although answered:" : "  taken for another's result:",
          command.text);
    Check(!strict);  // every final result answers its own command
    ++slips;
    if (open) open->out_of_step = true;
  }

  // Message writes of a sequence: more than one a slot means a step went
  // out twice (see `strict`).
  int WritesOf(int serial) const {
    int writes = 0;
    for (const Sent& x : sent)
      writes += x.sequence == serial && StartsWith(x.text, kWriteSmsPrefix);
    return writes;
  }

  // The invariants that hold between any two handlers, and the end of a
  // listing.
  void AfterHandler() {
    if (failed_line && !strict) {
      ++slips;
      if (open) open->out_of_step = true;
    }
    Check(state.RxLine.size() <= LineReceiver::kMaxLine);
    Check(state.Awaited.size() <= AwaitedCommands::kMax);
    Check(state.OperatorName.size() <= 20);
    Check(engine.sim().SequenceRuns() == open.has_value());
    if (state.PhonebookWriting) Check(state.StepIndex >= 0 && state.StepIndex <= kEntryCount);
    if (state.SmsDeleting || state.SmsWritePending) Check(IsSlot(state.StepIndex));
    CheckListingEnd();
  }

  void CheckListingEnd() {
    if (listing_refused) {
      listing_refused = false;
      listing_ended = false;
      // Nothing is taken from a listing that looked wrong; and the module's
      // own listing, read by lengths or of plain one-line texts, never does.
      Check(listing.has_value());
      // (Unless the engine took a result for another's meanwhile: see `strict`.)
      if (slips == listing->slips) Check(!(listing->delivered && listing->Exact()));
      if (sms_edits != listing->sms_edits) return;  // the technician typed meanwhile
      for (int slot = 1; slot <= kSlotCount; ++slot) {
        Check(sms.recipients[static_cast<std::size_t>(slot)] ==
              listing->recipients[static_cast<std::size_t>(slot)]);
        Check(sms.texts[static_cast<std::size_t>(slot)] ==
              listing->texts[static_cast<std::size_t>(slot)]);
      }
      Check(sms.memo == listing->memo);
      return;
    }
    if (!listing_ended) return;
    listing_ended = false;
    Check(listing.has_value());
    if (!listing->delivered || !listing->Exact() || !listing->load_sms) return;
    if (sms_edits != sms_edits_at_load) return;  // the technician typed since the click
    if (slips != slips_at_load) return;          // see `strict`
    // Load SMSs: each slot is the message at its index, or empty; the memo
    // is the listing.
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      const auto& m = listing->card.messages[static_cast<std::size_t>(slot - 1)];
      const std::string recipient = m ? CleanPhoneNumber(m->address) : std::string();
      const std::string text = m ? CleanSmsText(FirstLine(m->text)) : std::string();
      Check(sms.recipients[static_cast<std::size_t>(slot)] == recipient);
      Check(sms.texts[static_cast<std::size_t>(slot)] == text);
    }
    Check(sms.memo == ExpectedMemo(listing->card));
  }

  // A slot filled from a listing: only with the message at its index.
  void CheckFill(int slot, const std::string& value, bool text) {
    Check(IsSlot(slot));
    Check(!in_click);
    Check(listing.has_value());
    if (!listing->Exact()) return;
    const auto& m = listing->card.messages[static_cast<std::size_t>(slot - 1)];
    Check(m.has_value());
    Check(value == (text ? CleanSmsText(FirstLine(m->text)) : CleanPhoneNumber(m->address)));
  }

  void CheckReport(const Followed& run, const SequenceReport& report);
};

void RigPort::PutString(std::string_view bytes) {
  Rig& rig = rig_;
  const LinkState& state = rig.state;
  Check(!bytes.empty());
  Sent s;
  // A command held behind another goes out when that one has ended: by
  // then its sequence may show a later step (Delete PNum. shows its read
  // while the deletion still waits). Its step is the last one shown that it
  // belongs to.
  const bool held_send = bytes.back() != kCtrlZ && !state.Awaited.waiting().empty() &&
                         state.Awaited.waiting().back().id < state.Awaited.NextId() &&
                         rig.by_id.count(state.Awaited.waiting().back().id) == 0;
  const std::string_view line = bytes.substr(0, bytes.size() >= 2 ? bytes.size() - 2 : 0);
  const auto belongs = [&](std::string_view step) {
    if (line == kPurgePhonebook) return step == "purging the SIM phonebook";
    if (StartsWith(line, kWriteEntryPrefix) || line == kNoOperation)
      return StartsWith(step, "writing ");
    if (StartsWith(line, kDeleteEntryPrefix)) return StartsWith(step, "deleting entry ");
    if (StartsWith(line, kDeleteSmsPrefix)) {
      return step == "deleting message " + std::string(line.substr(kDeleteSmsPrefix.size()));
    }
    if (StartsWith(line, kWriteSmsPrefix)) return StartsWith(step, "writing slot ");
    return true;
  };
  std::string shown;
  if (rig.open) {
    s.sequence = rig.open->serial;
    shown = rig.open->step;
    if (held_send) {
      for (auto it = rig.open->steps_shown.rbegin(); it != rig.open->steps_shown.rend(); ++it) {
        if (belongs(*it)) {
          shown = *it;
          break;
        }
      }
    }
    s.step = shown;
  }
  const bool under = rig.open.has_value();
  const auto step_is = [&](SequenceKind kind, std::string_view step) {
    return under && rig.open->kind == kind && shown == step;
  };
  const auto step_starts = [&](SequenceKind kind, std::string_view step) {
    return under && rig.open->kind == kind && StartsWith(shown, step);
  };
  if (bytes.back() == kCtrlZ) {
    // The text at the prompt: only while Save SMSs writes a slot, the
    // moment the prompt is complete, and that slot's text (nothing, for a
    // slot whose recipient cannot be sent).
    const std::string_view text = bytes.substr(0, bytes.size() - 1);
    Check(state.SmsWritePending && IsSlot(state.StepIndex) && state.RxLine == "> ");
    const auto slot = static_cast<std::size_t>(state.StepIndex);
    Check(step_is(SequenceKind::kSaveSms, "writing slot " + std::to_string(slot)));
    const std::string& recipient = rig.sms.recipients[slot];
    const bool sendable = recipient.empty() || IsSendableNumber(recipient);
    Check(sendable ? text == rig.sms.texts[slot] : text.empty());
    s.text = std::string(text);
    s.prompt_reply = true;
  } else {
    Check(bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == kLineEnd);
    const std::string_view body = bytes.substr(0, bytes.size() - 2);
    Check(IsWellFormedCommand(body));
    // Each step command goes out under the step the sequence shows.
    if (body == kPurgePhonebook) {
      Check(step_is(SequenceKind::kSavePhonebook, "purging the SIM phonebook"));
    } else if (StartsWith(body, kWriteEntryPrefix)) {
      const std::size_t name = body.find(",,\"") + 3;
      Check(step_is(SequenceKind::kSavePhonebook,
                    "writing " + std::string(body.substr(name, body.size() - name - 1))));
    } else if (body == kNoOperation) {
      Check(step_starts(SequenceKind::kSavePhonebook, "writing "));
    } else if (StartsWith(body, kDeleteEntryPrefix)) {
      Check(step_starts(SequenceKind::kDeleteEntry, "deleting entry "));
    } else if (StartsWith(body, kDeleteSmsPrefix)) {
      const std::string step =
          "deleting message " + std::string(body.substr(kDeleteSmsPrefix.size()));
      Check(step_is(SequenceKind::kSaveSms, step) || step_is(SequenceKind::kDeleteSms, step));
    } else if (StartsWith(body, kWriteSmsPrefix)) {
      Check(step_starts(SequenceKind::kSaveSms, "writing slot "));
    }
    // A message write that waits for its prompt takes whatever comes as its
    // text: no step of a sequence goes out then.
    const bool step_command = body == kPurgePhonebook || StartsWith(body, kDeleteEntryPrefix) ||
                              body == kNoOperation || StartsWith(body, kDeleteSmsPrefix) ||
                              StartsWith(body, kWriteSmsPrefix) || body == kReadPhonebook ||
                              body == kShowTextParameters || body == kListSms;
    if (step_command && strict) {
      for (const AwaitedCommand& c : state.Awaited.waiting()) {
        if (held_send && c.id == state.Awaited.waiting().back().id) continue;  // itself
        Check(!StartsWith(c.text, kWriteSmsPrefix) || c.informed);
      }
    }
    s.text = std::string(body);
    // Every command but the prompt reply waits under the next id.
    // A command held behind another is on the line as it goes out; one
    // sent at once gets the next id after it has gone.
    s.id = held_send ? state.Awaited.waiting().back().id : state.Awaited.NextId();
    Check(rig.by_id.count(s.id) == 0);
    rig.by_id[s.id] = rig.sent.size();
  }
  Trace("  sent", bytes);
  rig.sent.push_back(std::move(s));
}

void RigSms::SetRecipient(int slot, std::string_view text) {
  Check(IsSlot(slot));
  const std::string value = CleanPhoneNumber(text);
  if (!text.empty()) rig_.CheckFill(slot, value, false);
  recipients[static_cast<std::size_t>(slot)] = value;
}

void RigSms::SetText(int slot, std::string_view text) {
  Check(IsSlot(slot));
  const std::string value = CleanSmsText(text);
  if (!text.empty()) rig_.CheckFill(slot, value, true);
  texts[static_cast<std::size_t>(slot)] = value;
}

void RigSms::SetMemoText(std::string_view text) {
  // A button empties the memo; the end of a usable listing fills it.
  if (rig_.in_click) {
    Check(text.empty());
  } else {
    rig_.listing_ended = true;
  }
  memo = text;
}

void RigSms::ListingRefused(std::string_view why) {
  Trace("  listing refused", why);
  Check(!rig_.in_click);
  rig_.listing_refused = true;
}

void RigSequences::ShowProgress(const SequenceProgress& progress) {
  Rig& rig = rig_;
  if (rig.in_click && progress.step == 1) {
    // A button starts a sequence: none may be running unreported.
    Check(!rig.open.has_value());
    Followed run;
    run.serial = ++rig.serials;
    run.kind = progress.kind;
    if (progress.kind == SequenceKind::kSavePhonebook) {
      for (int step = 1; step <= kEntryCount; ++step) {
        const std::string& v = rig.phonebook.entries[static_cast<std::size_t>(step)];
        if (!v.empty() && !AllOf(v, kPhoneSet)) run.unsendable = true;
      }
    } else if (progress.kind == SequenceKind::kSaveSms) {
      for (int slot = 1; slot <= kSlotCount; ++slot) {
        const std::string& v = rig.sms.recipients[static_cast<std::size_t>(slot)];
        if (!v.empty() && !AllOf(v, kPhoneSet)) run.unsendable = true;
      }
    }
    rig.open = run;
  }
  Check(rig.open.has_value() && rig.open->kind == progress.kind);
  Check(progress.steps == StepsOf(progress.kind));
  Check(progress.step >= 1 && progress.step <= progress.steps);
  // A step taken at the answer to a supervision question runs one ahead of
  // the unit's answers (see `strict`).
  if (!rig.in_click && progress.step != rig.open->step_number && rig.last_ended &&
      IsSupervisionQuestion(rig.sent[*rig.last_ended].text)) {
    Trace("  moved on by the answer to", rig.sent[*rig.last_ended].text);
    rig.open->out_of_step = true;
  }
  rig.open->step_number = progress.step;
  rig.open->step = progress.doing;
  rig.open->steps_shown.push_back(progress.doing);
  Trace("  step", progress.doing);
}

void RigSequences::SequenceEnded(const SequenceReport& report) {
  Rig& rig = rig_;
  Trace("  report", report.Summary());
  Trace("  details", report.Details());
  Check(rig.open.has_value() && rig.open->kind == report.kind);
  Check(report.items.size() == static_cast<std::size_t>(ItemsOf(report.kind)));
  Followed run = *rig.open;
  rig.open.reset();
  // Ended at the answer to a supervision question: one step ahead of the
  // unit's answers (see `strict`).
  if (!rig.in_click && rig.last_ended && IsSupervisionQuestion(rig.sent[*rig.last_ended].text)) {
    Trace("  ended by the answer to", rig.sent[*rig.last_ended].text);
    run.out_of_step = true;
  }
  rig.CheckReport(run, report);
}

void Rig::CheckReport(const Followed& run, const SequenceReport& report) {
  // The commands of this sequence, each with what the line did to it.
  std::vector<const Sent*> mine;
  // (One sent in the handler that made the report has had no answer yet:
  // it cannot have counted.)
  for (const Sent& s : sent) {
    if (s.sequence == run.serial && s.fed) mine.push_back(&s);
  }
  bool costly = false;
  for (const Sent* s : mine) costly = costly || s->refused || s->unanswered;
  // More message writes than slots: a step went out twice (see `strict`).
  const bool out_of_step = run.out_of_step || WritesOf(run.serial) > kSlotCount;
  const bool categories = strict || !out_of_step;  // see `strict`
  // The commands of one step.
  const auto of_step = [&](const std::string& step, auto&& is_command) {
    std::vector<const Sent*> out;
    for (const Sent* s : mine) {
      if (s->step == step && is_command(*s)) out.push_back(s);
    }
    return out;
  };
  const auto any_refused = [](const std::vector<const Sent*>& c) {
    for (const Sent* s : c) {
      if (s->refused) return true;
    }
    return false;
  };
  const auto any_unanswered = [](const std::vector<const Sent*>& c) {
    for (const Sent* s : c) {
      if (s->unanswered) return true;
    }
    return false;
  };
  // Whether an item's commands went out while the engine was in step with
  // the unit (see `strict`).
  const auto in_step = [&](const std::vector<const Sent*>& commands) {
    int writes = 0;
    for (const Sent* s : commands) writes += StartsWith(s->text, kWriteSmsPrefix);
    return categories && (writes <= 1 || strict);
  };
  // Check 2 for one item: refused only when its command was; no answer only
  // when the module never answered it; a refused step reported refused.
  const auto check_item = [&](const ItemResult& item, const std::vector<const Sent*>& commands,
                              bool free_index_counts) {
    if (!in_step(commands)) return;
    if (item.outcome == Outcome::kRefused) Check(any_refused(commands));
    if (item.outcome == Outcome::kNoAnswer) Check(any_unanswered(commands));
    for (const Sent* s : commands) {
      if (!s->refused) continue;
      if (free_index_counts && s->result == "+CMS ERROR: 321") continue;
      // A deletion refused for a message the check finds gone is done (the
      // SIM is held to that below).
      if (free_index_counts && item.outcome == Outcome::kDone) continue;
      // Refused, or named by what the refusal left: the message still
      // there, the entry the purge took and nothing wrote again.
      Check(item.outcome == Outcome::kRefused || item.outcome == Outcome::kNotSent ||
            item.outcome == Outcome::kStillThere || item.outcome == Outcome::kErased);
    }
  };
  const unitsim::SimCard& card = module.sim();
  switch (report.kind) {
    case SequenceKind::kSavePhonebook:
      for (int i = 0; i < kEntryCount; ++i) {
        const ItemResult& item = report.items[static_cast<std::size_t>(i)];
        const std::string name(kEntryNames[i]);
        Check(item.item == name);
        const auto commands = of_step("writing " + name, [](const Sent& s) {
          return StartsWith(s.text, kWriteEntryPrefix) || s.text == kNoOperation;
        });
        check_item(item, commands, false);
        // Check 3: done is on the SIM, under its name, once (the read-back
        // decides it, whatever the engine took each result for).
        int held = 0;
        bool same = false;
        for (const auto& e : card.phonebook) {
          if (e && e->name == name) {
            ++held;
            same = e->number == item.sent;
          }
        }
        if (item.outcome == Outcome::kDone) Check(held == 1 && same);
        if (item.outcome == Outcome::kLeftEmpty && report.Clean()) Check(held == 0);
      }
      break;
    case SequenceKind::kDeleteEntry: {
      const std::vector<const Sent*> deletion = of_step(
          "deleting entry " + report.items[0].item.substr(std::string_view("entry ").size()),
          [](const Sent& s) { return StartsWith(s.text, kDeleteEntryPrefix); });
      Check(deletion.size() == 1);
      check_item(report.items[0], deletion, false);
      if (report.items[0].outcome == Outcome::kDone) {
        const int location = std::atoi(deletion[0]->text.c_str() + kDeleteEntryPrefix.size());
        Check(location >= 1 && location <= unitsim::kPhonebookSize &&
              !card.phonebook[static_cast<std::size_t>(location - 1)]);
      }
      break;
    }
    case SequenceKind::kSaveSms:
      for (int slot = 1; slot <= kSlotCount; ++slot) {
        const ItemResult& item = report.items[static_cast<std::size_t>(slot - 1)];
        const auto commands = of_step("writing slot " + std::to_string(slot), [](const Sent& s) {
          return StartsWith(s.text, kWriteSmsPrefix) || s.prompt_reply;
        });
        check_item(item, commands, false);
        if (item.outcome == Outcome::kDone) {
          const auto& m = card.messages[static_cast<std::size_t>(slot - 1)];
          Check(m.has_value() && m->address + " \"" + m->text + "\"" == item.sent);
        }
      }
      break;
    case SequenceKind::kDeleteSms:
      for (int index = 1; index <= kSlotCount; ++index) {
        const ItemResult& item = report.items[static_cast<std::size_t>(index - 1)];
        const auto commands =
            of_step("deleting message " + std::to_string(index),
                    [](const Sent& s) { return StartsWith(s.text, kDeleteSmsPrefix); });
        check_item(item, commands, true);
        // Done: the check of what is left found it gone, or the engine took
        // the deletion's answer for that when nothing could be listed (see
        // `strict`).
        if (item.outcome == Outcome::kDone && in_step(commands)) {
          Check(!card.messages[static_cast<std::size_t>(index - 1)]);
        }
      }
      break;
  }
  // The problems of the sequence as a whole name only what happened.
  const auto purge_commands = [&] {
    return of_step("purging the SIM phonebook",
                   [](const Sent& s) { return s.text == kPurgePhonebook; });
  };
  const std::string read_back = report.kind == SequenceKind::kSaveSms ? "reading the messages back"
                                : report.kind == SequenceKind::kDeleteSms
                                    ? "checking what is left"
                                    : "reading the phonebook back";
  const auto reads = of_step(
      read_back, [](const Sent& s) { return s.text == kReadPhonebook || s.text == kListSms; });
  bool purge_named = false;
  for (const Problem& problem : report.problems) {
    switch (problem.kind) {
      case ProblemKind::kInterrupted:
        Check(report.interrupted);
        break;
      case ProblemKind::kPurgeRefused:
        if (categories) Check(any_refused(purge_commands()));
        purge_named = true;
        break;
      case ProblemKind::kPurgeUnanswered:
        if (categories) Check(any_unanswered(purge_commands()));
        purge_named = true;
        break;
      case ProblemKind::kReadBackRefused:
        if (categories) Check(any_refused(reads));
        break;
      case ProblemKind::kReadBackUnanswered:
        if (categories) Check(any_unanswered(reads));
        break;
      case ProblemKind::kReadBackLooksWrong:
        // Only a listing that cannot be read exactly may look wrong.
        Check(listing.has_value() && !(listing->delivered && listing->Exact()));
        break;
      case ProblemKind::kDeletionFailed: {
        Check(IsSlot(problem.number));
        const auto deletion =
            of_step("deleting message " + std::to_string(problem.number),
                    [](const Sent& s) { return StartsWith(s.text, kDeleteSmsPrefix); });
        if (categories) Check(any_refused(deletion) || any_unanswered(deletion));
        break;
      }
      case ProblemKind::kSlotsNotWritten:
        // The write phase stopped at a slot the items name.
        Check(IsSlot(problem.number));
        break;
    }
  }
  if (report.kind == SequenceKind::kSavePhonebook && !report.interrupted) {
    const auto purge = purge_commands();
    if (categories && (any_refused(purge) || any_unanswered(purge))) Check(purge_named);
  }
  // A sequence the line left alone, and nothing else cut into, is clean.
  if (!costly && !run.cut && !run.unsendable && categories) Check(report.Clean());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto on = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' && *value != '0';
  };
  trace = on("LINK_UNIT_FUZZ_TRACE");
  strict = on("LINK_UNIT_FUZZ_STRICT");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);

  // The module and what its SIM holds.
  const std::uint8_t options_byte = input.Session();
  unitsim::ModuleOptions options;
  if (options_byte & 2) options.csq_every = std::chrono::seconds(((options_byte >> 2) & 3) + 1);
  static const char* const kInListing[] = {nullptr, "RING", "+CSQ: 21,99", "+CMTI: \"SM\",7"};
  if (const char* line = kInListing[(options_byte >> 4) & 3]) options.listing_unsolicited = line;
  unitsim::SimCard card;
  card.centre = "+420602909909";
  for (int n = input.Session() % 33; n > 0; --n) {
    const int location = input.Session() % unitsim::kPhonebookSize + 1;
    const std::uint8_t name = input.Session() % 19;
    const std::string number = NumberOf(input.Session());
    card.phonebook[static_cast<std::size_t>(location - 1)] =
        unitsim::PhonebookEntry{number, name < 17    ? std::string(kEntryNames[name])
                                        : name == 17 ? "IO"
                                                     : "Office"};
  }
  for (int n = input.Session() % 31; n > 0; --n) {
    const int index = input.Session() % unitsim::kMessageSlots + 1;
    const auto status = static_cast<unitsim::MessageStatus>(input.Session() % 4);
    const std::string address = AddressOf(input.Session());
    const std::string text = input.SessionBytes(input.Session() % (unitsim::kMaxMessageLength + 1));
    const bool received = status == unitsim::MessageStatus::kReceivedRead ||
                          status == unitsim::MessageStatus::kReceivedUnread;
    card.messages[static_cast<std::size_t>(index - 1)] =
        unitsim::Message{address, text, status, received ? "24/05/01,10:15:00+08" : ""};
  }
  Rig rig(input, options, card);
  rig.supervision.moni = !(options_byte & 1);
  // A unit that has just answered: the bar full, the buttons free.
  rig.supervision.synchro = kSynchroMax;
  for (std::size_t field = 0; field < kValueFieldCount; ++field) {
    rig.SetValue(field, rig.ValueFromInput(field));
  }

  rig.engine.link().dispatcher().OnCommandEnded([&rig](const AwaitedCommand& command,
                                                       std::string_view result,
                                                       bool) { rig.Ended(command, result); });
  // Start-up: the handshake on a clean line; its "OK" does not ask for the
  // centre.
  rig.engine.sender().SendDirect(kEchoOff);
  rig.state.CentreQueried = true;
  rig.sent.back().fed = true;
  rig.fed = rig.sent.size();
  {
    const std::string reply = rig.module.FeedText(std::string(kEchoOff) + std::string(kLineEnd));
    rig.finals[reply.size() - 1] = 0;
    rig.owns_final = {true};
    rig.pushed = reply.size();
    rig.port.rx += reply;
    rig.Announce(reply.size());
  }
  rig.Pump();

  SimOperations& sim = rig.engine.sim();
  while (input.SessionLeft()) {
    const std::uint8_t b = input.Session();
    if (b == 0xFF) break;  // the rest is the line's
    switch (b % 12) {
      case 0:
        rig.Button("Load PBook", [&] { sim.LoadPHONEClick(); });
        break;
      case 1:
        rig.Button("Save PBook", [&] { sim.SavePhoneClick(); });
        break;
      case 2: {
        const std::size_t n = input.Session();
        const std::size_t nodes = rig.phonebook.tree.size();
        if (nodes > 0 && n % (nodes + 1) < nodes) {
          rig.phonebook.selected = n % (nodes + 1);
        } else {
          rig.phonebook.selected.reset();
        }
        rig.Button("Delete PNum.", [&] { sim.ButtonDeletePhoneClick(); });
        break;
      }
      case 3:
        rig.Button("Load SMSs", [&] {
          const bool listing_before = rig.state.SmsListPending || rig.state.SmsListing;
          sim.ButtonLoadSMSClick();
          if (!listing_before && rig.state.SmsListPending) {
            rig.sms_edits_at_load = rig.sms_edits;
            rig.slips_at_load = rig.slips;
          }
        });
        break;
      case 4:
        rig.Button("Save SMSs", [&] { sim.ButtonSaveSMSClick(); });
        break;
      case 5:
        rig.Button("Delele SMSs", [&] { sim.ButtonDeleteSMSClick(); });
        break;
      case 7:
        for (int i = input.Session() % 16 + 1; i > 0; --i) rig.Tick();
        break;
      case 8:
        rig.supervision.moni = !rig.supervision.moni;
        Trace(rig.supervision.moni ? "Moni checked" : "Moni unchecked");
        break;
      case 9:
        Trace("entry click");
        sim.EntryClick();
        break;
      case 10: {
        const std::size_t field = input.Session() % kValueFieldCount;
        if (rig.open) rig.open->cut = true;
        rig.SetValue(field, rig.ValueFromInput(field));
        Trace("edit", kValueFields[field].name);
        break;
      }
      default:
        rig.Tick();
        break;
    }
  }

  // A clean line from here on: every sequence that started ends, with its
  // report, once the unit answers again (or its lost commands are given up).
  input.CleanLine();
  Trace("clean line");
  const auto drain = [&] {
    for (int i = 0; i < 200 && (rig.open || rig.state.PhonebookReading || rig.state.SmsListing ||
                                rig.state.SmsListPending);
         ++i) {
      rig.Tick();
    }
  };
  drain();
  // (Unless the engine was out of step with the unit meanwhile, or an
  // "AT+CSQ" that got no answer is kept waiting by the unit's own "+CSQ"
  // lines: see `strict`.)
  if (rig.open && !strict) {
    if (rig.open->out_of_step || rig.failed_line || rig.WritesOf(rig.open->serial) > kSlotCount) {
      return 0;
    }
    for (const AwaitedCommand& c : rig.state.Awaited.waiting()) {
      const Sent* waiting = rig.SentUnder(c.id);
      if (c.text == kAskSignal && waiting != nullptr && waiting->unanswered) return 0;
    }
  }
  Check(!rig.open.has_value());
  return 0;
}
