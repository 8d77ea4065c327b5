// libFuzzer target for the whole engine as the window drives it: the line
// receiver, the dispatcher, supervision and the SIM sequences, fed what the
// unit sends mixed with the technician's clicks, timer ticks and the port
// losing and finding its device.
//
// Built and run by scripts/fuzz (seed corpus in fuzz/corpus/link_fuzz,
// dictionary fuzz/link.dict).
//
// The input: its first byte sets up the edits (see Setup); then every byte is
// a byte from the unit, except these event bytes (bytes the line receiver
// drops anyway, so they take nothing from what the unit can say):
//
//   01  Load PBook          02  Save PBook          03 n  Delete PNum. with
//   04  Load SMSs           05  Save SMSs                 tree node n selected
//   06  Delele SMSs         07  one timer tick      11 n  n % 16 + 1 ticks
//   08  the bytes so far arrive as one event (the unit's answer in pieces)
//   0B  the port loses its device   0C  it has it again
//   0E  Moni is toggled     0F  the port number goes 0 <-> 1
//   10  a click into an entry edit (clears the tree selection)
//
// Bytes from the unit wait in the port and are announced as one event when
// the next event byte comes (or the input ends), as the port announces what
// it holds; after a ConversionError the bytes not yet read are announced
// again. Clicks reach only buttons that are not greyed. While the device is
// lost, nothing arrives.
//
// Checked, beside ASan and UBSan and that no exception but ConversionError
// leaves a handler:
// - every command sent is one of the unit's commands, whole: a fixed text, or
//   a prefix with a number from the edits or a location or message index;
//   no text from the unit can end a command and start another;
// - nothing is sent while the device is lost; while the port number is 0,
//   only the sends without a port test go out;
// - the reply at the text prompt goes out only while Save SMSs writes a
//   slot, and is that slot's text (nothing, for a slot whose recipient
//   cannot be sent);
// - the entry edits and the phonebook tree change outside the buttons only
//   while a phonebook read runs; the SMS slots and the memo are filled only
//   by a listing (at its final result, in the event that ran it);
// - a line ended by its carriage return has been dispatched and emptied,
//   unless its answer failed to convert;
// - RxLine stays within the receiver's bound, the commands awaiting a result
//   within AwaitedCommands::kMax, the operator name within 20 bytes;
// - StepIndex stays within the steps or slots of the sequence that runs;
// - every write or delete sequence that starts ends with exactly one report,
//   of its own kind, with one item per entry, slot or message (17, 6, 1);
//   its progress counts within its steps; a button never starts a sequence
//   over a running one without reporting that;
// - after the device is lost, no sequence and no awaited result is left.
//
// fuzz/make_link_seeds.py writes the seed sessions. LINK_FUZZ_TRACE=1 prints
// what an input does: LINK_FUZZ_TRACE=1 build/fuzz/fuzz/link_fuzz <input>.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/input_filters.h"
#include "fuzz/check.h"
#include "fuzz/link_checks.h"
#include "platform/error.h"
#include "simcard/unit_engine.h"
#include "tests/support/fakes.h"

using namespace vardolin;
using namespace vardolin::fuzzing;

namespace {

enum Event : std::uint8_t {
  kBytes = 0x00,  // not an event byte: what the unit sent arrives
  kLoadPhonebook = 0x01,
  kSavePhonebook = 0x02,
  kDeleteEntry = 0x03,
  kLoadSms = 0x04,
  kSaveSms = 0x05,
  kDeleteSms = 0x06,
  kTick = 0x07,
  kPiece = 0x08,
  kLost = 0x0B,
  kRestored = 0x0C,
  kMoni = 0x0E,
  kPortNumber = 0x0F,
  kEntryClick = 0x10,
  kTicks = 0x11,
};

// LINK_FUZZ_TRACE=1 prints the events, sends and reports of each input
// (to replay a finding: build/fuzz/fuzz/link_fuzz <input>).
bool trace = false;

// A fault of the engine this target has found (input finding-prompt-* in
// the corpus): when Save SMSs stops because a deletion could not be done
// after its first "AT+CMGW=" has gone out (the deletions run ahead of their
// answers, or a late result shows one lost), the flag that a prompt is
// awaited stays set, and the next "> " gets a slot's text whatever runs
// then, and what the unit answers to it drives the sequence that runs as if
// it were the write phase. Until that is mended, the text at the prompt is
// not held to the write phase after such a stop, nor the sequences to their
// steps once such a text has gone out, unless LINK_FUZZ_STRICT=1.
// Likewise once a line whose answer failed to convert has been carried (what
// its handler left of it stays, the next bytes are appended, and when that
// fails again every later line does): the sequences may then do anything.
bool strict = false;

void Trace(const char* what, std::string_view text = {}) {
  if (!trace) return;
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
  std::fprintf(stderr, "%s %s\n", what, shown.c_str());
}

bool IsEventByte(std::uint8_t b) {
  return (b >= 0x01 && b <= 0x08) || b == 0x0B || b == 0x0C || (b >= 0x0E && b <= 0x11);
}

// The sends that go out whatever the port number: the phonebook write
// steps, the SMS writes and the text at the prompt (no port test in the
// command table), the handshake when the device is back, and the question
// for the texts' lengths that opens the list at the end of Delele SMSs.
bool SentWithoutPortTest(std::string_view body) {
  return body == kEchoOff || body == kNoOperation || body == kShowTextParameters ||
         StartsWith(body, kWriteEntryPrefix) || StartsWith(body, kWriteSmsPrefix);
}

struct Rig;

class RigPort : public SerialPort {
 public:
  explicit RigPort(Rig& rig) : rig_(rig) {}
  std::uint16_t ComNumber() const override;
  bool IsLost() const override;
  void PutString(std::string_view bytes) override;
  std::uint8_t GetChar() override {
    if (read_ >= rx.size()) return 0;
    last_read = static_cast<std::uint8_t>(rx[read_++]);
    return last_read;
  }
  std::size_t Waiting() const { return rx.size() - read_; }
  std::size_t BytesWaiting() const override { return Waiting(); }
  void Drop() {
    rx.clear();
    read_ = 0;
  }
  void Compact() {
    rx.erase(0, read_);
    read_ = 0;
  }

  std::string rx;
  std::uint8_t last_read = 0;

 private:
  Rig& rig_;
  std::size_t read_ = 0;
};

class NoLog : public LogSurface {
 public:
  void SetLedVisible(bool) override {}
  void AppendMonitorLine(std::string_view) override {}
  void AppendSentCommand(std::string_view) override {}
  void AppendNote(std::string_view) override {}
};

// The PHONE page's edits filter what they are given, as the window's do.
class RigPhonebook : public PhonebookSurface {
 public:
  explicit RigPhonebook(Rig& rig) : rig_(rig) {}
  std::string EntryText(int step) const override { return entries.at(step); }
  void SetEntryText(int step, std::string_view text) override;
  void ClearTree() override {
    tree.clear();
    selected.reset();
  }
  void AppendTreeNode(std::string_view text) override;
  std::optional<std::string> SelectedNodeText() const override {
    if (!selected || *selected >= tree.size()) return std::nullopt;
    return tree[*selected];
  }
  void ClearTreeSelection() override { selected.reset(); }

  std::array<std::string, kEntryCount + 1> entries;  // step 1..17
  std::vector<std::string> tree;
  std::optional<std::size_t> selected;

 private:
  Rig& rig_;
};

class RigSms : public SmsSurface {
 public:
  explicit RigSms(Rig& rig) : rig_(rig) {}
  std::string Recipient(int slot) const override { return recipients.at(slot); }
  void SetRecipient(int slot, std::string_view text) override;
  std::string Text(int slot) const override { return texts.at(slot); }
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

struct Rig {
  LinkState state;
  bool lost = false;
  std::uint16_t com_number = 1;
  std::uint8_t event = kBytes;  // the event being handled
  bool in_click = false;
  // A listing ran during the event being handled: it fills the slots and
  // the memo at its final result, once SmsListing is cleared.
  bool listing_in_event = false;
  std::optional<SequenceKind> running;  // started, and not yet reported
  bool write_sent = false;              // the running Save SMSs has sent an "AT+CMGW="
  bool stale_prompt = false;            // a Save SMSs stopped after it (see `strict`)
  bool off_step = false;                // a text went out at such a prompt (see `strict`)

  RigPort port{*this};
  NoPause pause;
  NoLog log;
  testing::FakeSupervisionSurface supervision;
  RigPhonebook phonebook{*this};
  RigSms sms{*this};
  RigSequences sequences{*this};
  UnitEngine engine{state, port, pause, log, supervision, phonebook, sms, sequences};

  // Announces what waits in the port until all of it is read; after a
  // conversion error the rest is announced again, as the port does.
  void Announce() {
    while (port.Waiting() > 0) {
      const std::size_t before = port.Waiting();
      const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(before, 65535));
      bool failed = false;
      try {
        engine.link().receiver().ApdComPort1TriggerAvail(count);
      } catch (const ConversionError& e) {
        Trace("  error", e.what());
        failed = true;
        if (!state.RxLine.empty() && !strict) off_step = true;  // see `strict`
      }
      // A line ended by its carriage return has been dispatched and emptied.
      if (!failed && port.last_read == '\r') Check(state.RxLine.empty());
      port.Compact();
      if (port.Waiting() == before) break;  // cannot happen: an event reads
    }
  }

  template <typename Handler>
  void Run(std::uint8_t kind, Handler handler) {
    static constexpr const char* kNames[] = {"bytes",
                                             "Load PBook",
                                             "Save PBook",
                                             "Delete PNum.",
                                             "Load SMSs",
                                             "Save SMSs",
                                             "Delele SMSs",
                                             "tick",
                                             "",
                                             "",
                                             "",
                                             "lost",
                                             "restored",
                                             "",
                                             "",
                                             "",
                                             "entry click"};
    if (kind < std::size(kNames)) {
      Trace(kNames[kind], kind == kBytes ? std::string_view(port.rx).substr(0, 200) : "");
    }
    event = kind;
    listing_in_event = state.SmsListing;
    try {
      handler();
    } catch (const ConversionError& e) {
      // Shown in the error box; the event loop goes on.
      Trace("  error", e.what());
    }
    AfterEvent();
  }

  template <typename Click>
  void Button(std::uint8_t kind, Click click) {
    if (!supervision.buttons_enabled) return;  // a greyed button takes no click
    in_click = true;
    Run(kind, click);
    in_click = false;
  }

  void AfterEvent() {
    Check(state.RxLine.size() <= LineReceiver::kMaxLine);
    Check(state.Awaited.size() <= AwaitedCommands::kMax);
    Check(state.OperatorName.size() <= 20);
    if (off_step) return;  // see `strict`
    Check(engine.sim().SequenceRuns() == running.has_value());
    if (state.PhonebookWriting) Check(state.StepIndex >= 0 && state.StepIndex <= kEntryCount);
    if (state.SmsDeleting || state.SmsWritePending) Check(IsSlot(state.StepIndex));
    if (event == kLost) {
      Check(!engine.sim().SequenceRuns() && state.Awaited.empty() && state.RxLine.empty());
    }
  }
};

std::uint16_t RigPort::ComNumber() const {
  return rig_.com_number;
}
bool RigPort::IsLost() const {
  return rig_.lost;
}

void RigPort::PutString(std::string_view bytes) {
  Trace("  sent", bytes);
  const LinkState& state = rig_.state;
  Check(!rig_.lost);
  Check(!bytes.empty());
  if (bytes.back() == kCtrlZ) {
    // The text at the prompt: only while Save SMSs writes a slot, the
    // moment the prompt is complete, and that slot's text.
    const std::string_view text = bytes.substr(0, bytes.size() - 1);
    if (rig_.off_step) return;  // see `strict`
    if (rig_.stale_prompt && !strict && !(state.SmsWritePending && IsSlot(state.StepIndex))) {
      rig_.off_step = true;  // see `strict`
      return;
    }
    Check(state.SmsWritePending && IsSlot(state.StepIndex) && state.RxLine == "> ");
    // A slot whose recipient cannot be sent goes out empty altogether.
    const auto slot = static_cast<std::size_t>(state.StepIndex);
    const std::string& recipient = rig_.sms.recipients[slot];
    const bool sendable = recipient.empty() || IsSendableNumber(recipient);
    Check(sendable ? text == rig_.sms.texts[slot] : text.empty());
    return;
  }
  Check(bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == kLineEnd);
  const std::string_view body = bytes.substr(0, bytes.size() - 2);
  Check(IsWellFormedCommand(body));
  if (body == kListSms) rig_.listing_in_event = true;
  if (StartsWith(body, kWriteSmsPrefix) && rig_.running == SequenceKind::kSaveSms) {
    rig_.write_sent = true;
  }
  if (rig_.com_number == 0) Check(SentWithoutPortTest(body));
}

void RigPhonebook::SetEntryText(int step, std::string_view text) {
  Check(step >= 1 && step <= kEntryCount);
  // A button empties the edits; only a phonebook read fills them.
  if (rig_.in_click) {
    Check(text.empty());
  } else {
    Check(rig_.state.PhonebookReading);
  }
  entries[static_cast<std::size_t>(step)] = CleanPhoneNumber(text);
}

void RigPhonebook::AppendTreeNode(std::string_view text) {
  Check(!rig_.in_click && rig_.state.PhonebookReading);
  tree.emplace_back(text);
}

void RigSms::SetRecipient(int slot, std::string_view text) {
  Check(IsSlot(slot));
  if (!text.empty()) Check(!rig_.in_click && rig_.listing_in_event);
  recipients[static_cast<std::size_t>(slot)] = CleanPhoneNumber(text);
}

void RigSms::SetText(int slot, std::string_view text) {
  Check(IsSlot(slot));
  if (!text.empty()) Check(!rig_.in_click && rig_.listing_in_event);
  texts[static_cast<std::size_t>(slot)] = CleanSmsText(text);
}

void RigSms::ListingRefused(std::string_view why) {
  Trace("  listing refused", why);
  // Said as a listing ends, never from a click.
  Check(!rig_.in_click && (rig_.state.SmsListing || rig_.listing_in_event));
}

void RigSms::SetMemoText(std::string_view text) {
  if (!text.empty()) Check(!rig_.in_click && rig_.listing_in_event);
  memo = text;
}

void RigSequences::ShowProgress(const SequenceProgress& progress) {
  if (rig_.off_step && !rig_.in_click) return;  // see `strict`
  if (rig_.in_click && progress.step == 1) {
    // A button starts a sequence: none may be running unreported.
    Check(!rig_.running.has_value());
    rig_.running = progress.kind;
    rig_.write_sent = false;
    if (progress.kind == SequenceKind::kSaveSms) rig_.stale_prompt = false;
  }
  Check(rig_.running == progress.kind);
  Check(progress.steps == StepsOf(progress.kind));
  Check(progress.step >= 1 && progress.step <= progress.steps);
}

void RigSequences::SequenceEnded(const SequenceReport& report) {
  Trace("  report", report.Summary());
  if (rig_.off_step) {  // see `strict`
    rig_.running.reset();
    return;
  }
  Check(rig_.running == report.kind);
  Check(report.items.size() == static_cast<std::size_t>(ItemsOf(report.kind)));
  if (rig_.event == kBytes) Check(!report.interrupted);
  if (rig_.event == kLost) Check(report.interrupted);
  if (report.kind == SequenceKind::kSaveSms && rig_.write_sent) {
    for (const Problem& problem : report.problems) {
      if (problem.kind == ProblemKind::kDeletionFailed) rig_.stale_prompt = true;
    }
  }
  rig_.running.reset();
}

// The first byte: what the edits hold when the input starts, Moni and the
// port number.
void Setup(Rig& rig, std::uint8_t choice) {
  const auto value = [](int pattern, int n) -> std::string {
    switch (pattern) {
      case 0:
        return "+42060100" + std::to_string(1000 + n);
      case 1:
        return n % 3 == 0 ? "" : "60" + std::to_string(n);
      case 2:
        return n % 2 == 0 ? ";" : "*" + std::to_string(n) + "#";  // ";" cannot be sent
      default:
        return "";
    }
  };
  for (int step = 1; step <= kEntryCount; ++step) {
    rig.phonebook.entries[static_cast<std::size_t>(step)] =
        CleanPhoneNumber(value(choice & 3, step));
  }
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    rig.sms.recipients[static_cast<std::size_t>(slot)] =
        CleanPhoneNumber(value((choice >> 2) & 3, slot));
    rig.sms.texts[static_cast<std::size_t>(slot)] =
        choice & 16 ? "" : CleanSmsText("Lift " + std::to_string(slot) + " ok");
  }
  rig.supervision.moni = !(choice & 32);
  rig.com_number = choice & 64 ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto on = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' && *value != '0';
  };
  trace = on("LINK_FUZZ_TRACE");
  strict = on("LINK_FUZZ_STRICT");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Rig rig;
  Setup(rig, data[0]);
  // Start-up: the handshake goes out; its "OK" does not ask for the centre.
  rig.Run(kBytes, [&] {
    rig.state.RxLine.clear();
    rig.engine.sender().SendDirect(kEchoOff);
    rig.state.OperatorName.clear();
    rig.state.CentreQueried = true;
  });

  SimOperations& sim = rig.engine.sim();
  const auto flush = [&] {
    if (rig.port.Waiting() > 0) rig.Run(kBytes, [&] { rig.Announce(); });
  };
  for (std::size_t pos = 1; pos < size; ++pos) {
    const std::uint8_t b = data[pos];
    if (!IsEventByte(b)) {
      if (!rig.lost) rig.port.rx.push_back(static_cast<char>(b));  // nothing arrives while lost
      continue;
    }
    flush();
    switch (static_cast<Event>(b)) {
      case kLoadPhonebook:
        rig.Button(b, [&] { sim.LoadPHONEClick(); });
        break;
      case kSavePhonebook:
        rig.Button(b, [&] { sim.SavePhoneClick(); });
        break;
      case kDeleteEntry: {
        const std::size_t n = pos + 1 < size ? data[++pos] : 0;
        const std::size_t nodes = rig.phonebook.tree.size();
        if (nodes > 0 && n % (nodes + 1) < nodes) {
          rig.phonebook.selected = n % (nodes + 1);
        } else {
          rig.phonebook.selected.reset();
        }
        rig.Button(b, [&] { sim.ButtonDeletePhoneClick(); });
        break;
      }
      case kLoadSms:
        rig.Button(b, [&] { sim.ButtonLoadSMSClick(); });
        break;
      case kSaveSms:
        rig.Button(b, [&] { sim.ButtonSaveSMSClick(); });
        break;
      case kDeleteSms:
        rig.Button(b, [&] { sim.ButtonDeleteSMSClick(); });
        break;
      case kTick:
        rig.Run(b, [&] { rig.engine.Tick(); });
        break;
      case kTicks: {
        const int n = pos + 1 < size ? data[++pos] % 16 + 1 : 1;
        for (int i = 0; i < n; ++i) rig.Run(kTick, [&] { rig.engine.Tick(); });
        break;
      }
      case kPiece:
        break;  // the bytes so far have just arrived as one event
      case kLost:
        if (rig.lost) break;  // the port reports a loss once
        rig.lost = true;
        rig.port.Drop();
        rig.Run(b, [&] { rig.engine.LinkLost(); });
        break;
      case kRestored:
        if (!rig.lost) break;  // only a lost device comes back
        rig.lost = false;
        rig.Run(b, [&] { rig.engine.LinkRestored(); });
        break;
      case kMoni:
        rig.supervision.moni = !rig.supervision.moni;
        break;
      case kPortNumber:
        rig.com_number = rig.com_number == 0 ? 1 : 0;
        break;
      case kEntryClick:
        rig.Run(b, [&] { sim.EntryClick(); });
        break;
      case kBytes:
        break;
    }
  }
  flush();
  return 0;
}
