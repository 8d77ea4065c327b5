#pragma once
// The whole tool on the desk: kestrune-sim serving a simulated unit on a real
// pseudo-terminal, the real serial-port component choosing that port from the
// list, and the real window wired to it as the program wires them. The test
// works the window with mouse clicks and reads the SIM back from the
// simulator's state dump.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "data/input_filters.h"
#include "simcard/sim_operations.h"
#include "link/link_state.h"
#include "platform/com_port.h"
#include "platform/guard.h"
#include "platform/thread_pause.h"
#include "tests/unitsim/sim_process.h"
#include "ui/tform1.h"
#include "unitsim/sim_file.h"

namespace vardolin::unitsim {
// Readable failure messages for SIM comparisons.
inline void PrintTo(const PhonebookEntry& e, std::ostream* os) {
  *os << "{\"" << e.number << "\", \"" << e.name << "\"}";
}
inline void PrintTo(const Message& m, std::ostream* os) {
  *os << "{\"" << m.address << "\", \"" << m.text << "\", " << StatusText(m.status) << "}";
}
}  // namespace vardolin::unitsim

namespace vardolin::integration {

using unitsim::Message;
using unitsim::MessageStatus;
using unitsim::PhonebookEntry;
using unitsim::SimCard;
using unitsim::testing::SimProcess;
using unitsim::testing::TempDir;

// Deadline for anything the unit answers. Generous, because a sanitizer build
// on a busy two-core machine is several times slower; a passing run never
// waits for it.
inline constexpr int kAnswerDeadlineMs = 120000;

// The SIM phonebook as location -> entry, location 1 first; only used ones.
using Phonebook = std::vector<std::pair<int, PhonebookEntry>>;
using Messages = std::vector<std::pair<int, Message>>;

inline Phonebook PhonebookOf(const SimCard& card) {
  Phonebook out;
  for (int i = 0; i < unitsim::kPhonebookSize; ++i) {
    if (card.phonebook[i]) out.emplace_back(i + 1, *card.phonebook[i]);
  }
  return out;
}

inline Messages MessagesOf(const SimCard& card) {
  Messages out;
  for (int i = 0; i < unitsim::kMessageSlots; ++i) {
    if (card.messages[i]) out.emplace_back(i + 1, *card.messages[i]);
  }
  return out;
}

inline SimCard CardWith(const Phonebook& phonebook, const Messages& messages = {},
                        std::string centre = "+420600000100") {
  SimCard card;
  for (const auto& [location, entry] : phonebook) card.phonebook[location - 1] = entry;
  for (const auto& [index, message] : messages) card.messages[index - 1] = message;
  card.centre = std::move(centre);
  return card;
}

// The 17 entry edits in write-step order, with the SIM name each one writes:
// the edits of the data file's first 16 lines and its last (the code), the
// names the phonebook sequence writes.
struct NamedEntry {
  const char* edit;
  const char* sim_name;
};
inline const std::array<NamedEntry, 17> kNamedEntries = [] {
  std::array<NamedEntry, 17> entries{};
  for (int step = 1; step <= 17; ++step) {
    const ValueField& field = step <= 16 ? kValueFields[step - 1] : kValueFields.back();
    entries[step - 1] = {field.name.data(), kEntryNames[step - 1].data()};
  }
  return entries;
}();

// The six SMS slots: recipient edit and text edit, as the data file holds
// them after the 16 numbers.
inline const std::array<std::pair<const char*, const char*>, 6> kSlots = [] {
  std::array<std::pair<const char*, const char*>, 6> pairs{};
  for (int slot = 0; slot < 6; ++slot) {
    pairs[slot] = {kValueFields[16 + 2 * slot].name.data(), kValueFields[17 + 2 * slot].name.data()};
  }
  return pairs;
}();

// The errors that the handlers report, collected instead of opening the
// modal error box, for as long as this object lives.
class ErrorLog {
 public:
  ErrorLog() {
    SetErrorReporter([this](const std::string& message) { messages_.push_back(message); });
  }
  ~ErrorLog() { SetErrorReporter({}); }
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
};

// kestrune-sim with a SIM prepared by the test, publishing its port in a
// folder of the test's own, and the window connected to it.
class UnitRig {
 public:
  // `card`: the SIM the unit starts with; `faults`: further kestrune-sim
  // options (latency, splitting, refused commands, ...).
  explicit UnitRig(const SimCard& card, std::vector<std::string> faults = {}) {
    faults_ = std::move(faults);
    StartUnit(card);

    const std::string device = sim_->device();
    ProgramOptions options;
    options.chooser = [device](const std::vector<PortEntry>& entries) -> std::optional<int> {
      for (const PortEntry& entry : entries)
        if (entry.device == device) return entry.number;
      return std::nullopt;
    };
    options.simulator_folder = dir_ / "ports";
    options.settings_path = dir_ / "vardolin.ini";
    program_ = std::make_unique<Program>(options);
    // The reports that would open the modal report box, recorded instead.
    form().SetReportShower([this](const SequenceReport& report) { shown_.push_back(report); });
    // The test drives the supervision timer itself (Timer1Timer): left
    // running, it would grey the device buttons a second after the window
    // opens and ask the unit for its registration in the middle of a
    // sequence, at a moment the test does not choose.
    form().timer()->stop();
    // Start-up as the program runs it: "ATE" opens the port through the
    // chooser, and its "OK" does not ask for the SMS centre.
    if (!program_->Start()) throw std::runtime_error("start-up opened no port");
    form().show();
    if (!QTest::qWaitForWindowExposed(&form())) throw std::runtime_error("window not shown");
    if (!WaitFor([this] { return state().DeviceReady; }))
      throw std::runtime_error("the unit did not answer ATE");
  }

  ~UnitRig() {
    program_.reset();
    if (sim_) sim_->Stop();
  }

  UnitRig(const UnitRig&) = delete;
  UnitRig& operator=(const UnitRig&) = delete;

  TForm1& form() const { return program_->form(); }
  LinkState& state() const { return program_->state(); }
  ComPort& port() const { return program_->port(); }
  const std::vector<std::string>& errors() const { return errors_.messages(); }
  // The sequence reports that opened the report box, in order.
  const std::vector<SequenceReport>& shown_reports() const { return shown_; }
  std::string dump_path() const { return dir_ / ("state" + std::to_string(units_) + ".sim"); }

  // The unit goes away as a pulled cable or a dead unit does: its simulator
  // is killed without a word.
  void KillUnit() {
    if (sim_) sim_->Stop(SIGKILL);
    sim_.reset();
  }
  // Another unit, with `card`, under the simulator's options of the first one
  // (give "--port-name" to have it come back under the same name). The state
  // dump is then the new unit's.
  void StartUnit(const SimCard& card) {
    ++units_;
    const std::string sim_file = dir_ / ("unit" + std::to_string(units_) + ".sim");
    unitsim::SaveSimFile(sim_file, card);
    std::vector<std::string> args = {"--publish-dir", dir_ / "ports", "--sim", sim_file,
                                     "--dump-state", dump_path()};
    args.insert(args.end(), faults_.begin(), faults_.end());
    sim_ = std::make_unique<SimProcess>(args);
    // The first stdout line is printed once the link is published.
    if (sim_->device().empty()) {
      sim_.reset();
      throw std::runtime_error("kestrune-sim did not start");
    }
  }

  // Runs the event loop until `condition` holds; false at the deadline.
  static bool WaitFor(const std::function<bool()>& condition, int ms = kAnswerDeadlineMs) {
    return QTest::qWaitFor(condition, ms);
  }

  // The SIM as the simulator last dumped it.
  SimCard DumpedSim() const {
    const std::optional<SimCard> card = unitsim::LoadSimFile(dump_path());
    if (!card) throw std::runtime_error("no state dump at " + dump_path());
    return *card;
  }
  Phonebook DumpedPhonebook() const { return PhonebookOf(DumpedSim()); }
  Messages DumpedMessages() const { return MessagesOf(DumpedSim()); }

  template <typename W = QWidget>
  W* Get(const char* name) const {
    W* widget = qobject_cast<W*>(form().control(name));
    if (!widget) throw std::runtime_error(std::string("no control ") + name);
    return widget;
  }

  // A left click in the middle of a button, as the technician makes it.
  void Click(const char* button) {
    QTest::mouseClick(Get<QAbstractButton>(button), Qt::LeftButton);
  }

  std::string Text(const char* edit) const { return Get<QLineEdit>(edit)->text().toStdString(); }
  void SetText(const char* edit, const std::string& text) {
    Get<QLineEdit>(edit)->setText(QString::fromStdString(text));
  }

  // The 17 entry edits in step order.
  std::vector<std::string> EntryTexts() const {
    std::vector<std::string> out;
    for (const NamedEntry& e : kNamedEntries) out.push_back(Text(e.edit));
    return out;
  }

  std::vector<std::string> TreeTexts() const {
    auto* tree = Get<QTreeWidget>("TreeView1");
    std::vector<std::string> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      out.push_back(tree->topLevelItem(i)->text(0).toStdString());
    return out;
  }

  // Clicks the tree node with that text (it must be there).
  void ClickTreeNode(const std::string& text) {
    auto* tree = Get<QTreeWidget>("TreeView1");
    const auto found = tree->findItems(QString::fromStdString(text), Qt::MatchExactly);
    if (found.size() != 1) throw std::runtime_error("no single tree node " + text);
    tree->scrollToItem(found.front());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(found.front()).center());
  }

  // The lines received from the unit, as the MONITOR page logged them.
  std::vector<std::string> MonitorLines() const {
    return Get<MonitorView>("Monitor")->ReceivedLines();
  }
  int MonitorCount(const std::string& line) const {
    int n = 0;
    for (const std::string& l : MonitorLines()) n += l == line ? 1 : 0;
    return n;
  }

  // The unit's "OK" answers received so far.
  int Oks() const { return MonitorCount("OK"); }

  // Nothing waits for the unit: no sequence, read or listing runs, no
  // command waits for its result, and the link is free.
  bool Idle() const {
    const LinkState& s = state();
    return s.DeviceReady && s.Awaited.empty() && !form().engine().sim().SequenceRuns() &&
           !s.PhonebookReading && !s.SmsListing && !s.SmsListPending && !s.PhonebookWriting &&
           !s.SmsDeleting && !s.SmsWritePending;
  }

  // Waits until the unit has answered `oks` more commands with "OK" than it
  // had at `oks_before`, and nothing waits for it any more. DeviceReady alone
  // does not show that a sequence has ended: the "OK" of the SMS-centre
  // question, or of the last message write, frees the link while the
  // command sent behind it is still being answered.
  bool WaitForOks(int oks_before, int oks) const {
    return WaitFor([&] { return Oks() >= oks_before + oks && Idle(); });
  }

  // What the window says of the running or last sequence, whole.
  std::string StatusText() const { return form().SequenceStatus->toolTip().toStdString(); }

  bool DeviceButtonsEnabled() const {
    for (const char* name : {"LoadPHONE", "SavePhone", "ButtonDeletePhone", "ButtonLoadSMS",
                             "ButtonSaveSMS", "ButtonDeleteSMS"}) {
      if (!Get<QWidget>(name)->isEnabled()) return false;
    }
    return true;
  }
  bool DeviceButtonsDisabled() const {
    for (const char* name : {"LoadPHONE", "SavePhone", "ButtonDeletePhone", "ButtonLoadSMS",
                             "ButtonSaveSMS", "ButtonDeleteSMS"}) {
      if (Get<QWidget>(name)->isEnabled()) return false;
    }
    return true;
  }

 private:
  TempDir dir_;
  ErrorLog errors_;
  std::vector<std::string> faults_;
  int units_ = 0;
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<Program> program_;
  std::vector<SequenceReport> shown_;
};

// The phonebook that a completed Save PBook leaves: after the purge every
// non-empty edit is written to the first free location, in step order.
inline Phonebook WrittenPhonebook(const std::vector<std::string>& entry_texts,
                                  int refused_step = 0) {
  Phonebook out;
  int location = 0;
  for (int step = 1; step <= 17; ++step) {
    const std::string& text = entry_texts[step - 1];
    if (text.empty() || step == refused_step) continue;
    out.emplace_back(++location, PhonebookEntry{text, kNamedEntries[step - 1].sim_name});
  }
  return out;
}

}  // namespace vardolin::integration
