/*
 * Stands in for the serial line, the pause and the window, and records what is done to each. The
 * port and the pause append to one Transcript passed in by reference, so sends and waits keep
 * their relative order; the surfaces record into public fields of their own instead. Input travels
 * the other way through a queue in the port, filled by the test and drained a byte at a time.
 * Tests set the public fields to choose what is read back and check them afterwards.
 */
#pragma once
// Recording fakes for the engine tests: a serial port, a pause and the
// window surfaces, all writing into one transcript so a test can check the
// order of pauses and sends exactly.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "link/surfaces.h"
#include "platform/serial_port.h"
#include "simcard/surfaces.h"

namespace vardolin::testing {

// What happened on the line, in order: "pause 200", "send AT\r\n".
using Transcript = std::vector<std::string>;

class FakePort : public SerialPort {
 public:
  // Keeps a reference, not a copy: the transcript must outlive the port, and the pause must get
  // the same one for the order to mean anything.
  explicit FakePort(Transcript& transcript) : transcript_(transcript) {}
  std::uint16_t ComNumber() const override { return com_number; }
  void PutString(std::string_view bytes) override {
    transcript_.push_back("send " + std::string(bytes));
  }
  std::uint8_t GetChar() override {
    // An empty queue gives 0, the same as a received zero byte; only BytesWaiting tells the two
    // apart.
    if (rx.empty()) return 0;
    // The cast keeps bytes above 127 positive where char is signed: a stored -1 comes out as 255.
    const auto c = static_cast<std::uint8_t>(rx.front());
    rx.pop_front();
    return c;
  }
  std::size_t BytesWaiting() const override { return rx.size(); }
  // Appends behind unread bytes, so an answer fed in pieces reads as one stream.
  void Receive(std::string_view bytes) { rx.insert(rx.end(), bytes.begin(), bytes.end()); }

  // Tests set this to 0 to play a window without a port.
  std::uint16_t com_number = 1;
  std::deque<char> rx;

 private:
  Transcript& transcript_;
};

class FakePause : public Pause {
 public:
  explicit FakePause(Transcript& transcript) : transcript_(transcript) {}
  // Returns at once; the wait exists only as a transcript entry such as "pause 100".
  void Sleep(int ms) override { transcript_.push_back("pause " + std::to_string(ms)); }

 private:
  Transcript& transcript_;
};

class FakeLog : public LogSurface {
 public:
  void SetLedVisible(bool visible) override { led = visible; }
  void AppendMonitorLine(std::string_view line) override { lines.emplace_back(line); }
  void AppendSentCommand(std::string_view bytes) override { sent.emplace_back(bytes); }
  void AppendNote(std::string_view text) override { notes.emplace_back(text); }
  bool led = false;
  std::vector<std::string> lines;
  std::vector<std::string> sent;  // commands as handed to the port
  std::vector<std::string> notes;
};

class FakeSupervisionSurface : public SupervisionSurface {
 public:
  int SynchroValue() const override { return synchro; }
  // What is kept is the result of ClampGauge, so a test reads that and not the raw argument.
  // Assigning the field directly bypasses it.
  void SetSynchroValue(int value) override { synchro = ClampGauge(value, kSynchroMax); }
  void SetSignalValue(int value) override { signal = ClampGauge(value, kSignalMax); }
  void SetSignalColour(Rgb colour) override { signal_colour = colour; }
  void SetDeviceButtonsEnabled(bool enabled) override { buttons_enabled = enabled; }
  bool MoniChecked() const override { return moni; }
  void SetOperatorPanel(std::string_view text) override { operator_panel = text; }
  void SetCentrePanel(std::string_view text) override { centre_panel = text; }

  int synchro = 0;
  int signal = 0;
  Rgb signal_colour{0, 0, 0};
  bool buttons_enabled = true;
  bool moni = true;
  std::string operator_panel = "Operator:";
  std::string centre_panel = "SMS centrum:";
};

class FakePhonebookSurface : public PhonebookSurface {
 public:
  // 18 elements make indices 0 to 17 valid, so steps count from 1 without an offset; at() throws
  // for step 18 instead of reading past the end.
  FakePhonebookSurface() : entries(18) {}
  std::string EntryText(int step) const override { return entries.at(step); }
  void SetEntryText(int step, std::string_view text) override { entries.at(step) = text; }
  void ClearTree() override {
    tree.clear();
    // An index left from the old tree would point at an unrelated node once new ones are appended.
    selected.reset();
  }
  void AppendTreeNode(std::string_view text) override { tree.emplace_back(text); }
  std::optional<std::string> SelectedNodeText() const override {
    // Tests set the index directly, so one beyond the tree counts as no selection.
    if (!selected || *selected >= tree.size()) return std::nullopt;
    return tree[*selected];
  }
  void ClearTreeSelection() override { selected.reset(); }

  std::vector<std::string> entries;  // index = step 1..17
  std::vector<std::string> tree;
  std::optional<std::size_t> selected;
};

class FakeSmsSurface : public SmsSurface {
 public:
  // Seven elements for slots 1 to 6, with index 0 spare; at() throws beyond 6.
  FakeSmsSurface() : recipients(7), texts(7) {}
  std::string Recipient(int slot) const override { return recipients.at(slot); }
  void SetRecipient(int slot, std::string_view text) override { recipients.at(slot) = text; }
  std::string Text(int slot) const override { return texts.at(slot); }
  void SetText(int slot, std::string_view text) override { texts.at(slot) = text; }
  std::string MemoText() const override { return memo; }
  void SetMemoText(std::string_view text) override { memo = text; }
  void ListingRefused(std::string_view why) override { refused.emplace_back(why); }

  std::vector<std::string> recipients;  // index = slot 1..6
  std::vector<std::string> texts;
  std::string memo;
  std::vector<std::string> refused;  // what the technician was told of unusable listings
};

class FakeSequenceSurface : public SequenceSurface {
 public:
  void ShowProgress(const SequenceProgress& p) override { progress.push_back(p); }
  void SequenceEnded(const SequenceReport& report) override { reports.push_back(report); }
  void ClickIgnored(Button button, IgnoredBecause why) override { ignored.push_back({button, why}); }
  // Keeps the latest call only, unlike the lists above, which grow with each call.
  void LockValues(bool entries, bool sms) override { locked = std::make_pair(entries, sms); }
  std::vector<SequenceProgress> progress;
  std::vector<SequenceReport> reports;
  std::vector<std::pair<Button, IgnoredBecause>> ignored;
  std::pair<bool, bool> locked{false, false};  // entries, slots
};

// Cuts `bytes` into pieces at random points (fixed seed per call site).
inline std::vector<std::string> SplitRandomly(const std::string& bytes, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::uniform_int_distribution<std::size_t> len(1, 7);
    // The last piece is cut to what remains: with 10 bytes, draws of 6 and 7 give pieces of 6 and
    // 4. Each draw is at least 1, so the loop ends, and empty input gives no pieces.
    const std::size_t n = std::min(len(rng), bytes.size() - pos);
    pieces.push_back(bytes.substr(pos, n));
    pos += n;
  }
  return pieces;
}

}  // namespace vardolin::testing
