#pragma once
// The surfaces of the engine for a front end without a display.
//
// The window keeps the values in its edits, whose change handlers clean
// every text set into them; these keep them in plain strings and clean them
// the same way, whoever sets them (the data file or the unit's answers). The
// phonebook tree, the memo and the gauges are not shown anywhere, so nothing
// of them is kept beyond what the engine reads back.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "data/data_file.h"
#include "link/surfaces.h"
#include "simcard/sim_operations.h"
#include "simcard/surfaces.h"

namespace vardolin::provision {

// The 17 entry values and the six SMS slots, each cleaned by its filter
// when set (CleanPhoneNumber for numbers and the credit code, CleanSmsText
// for texts).
class HeadlessValues : public PhonebookSurface, public SmsSurface {
 public:
  // Sets the 29 values as the window's Load (data file) sets its edits.
  void Load(const DataFileValues& values);

  std::string EntryText(int step) const override;
  void SetEntryText(int step, std::string_view text) override;
  // The tree is not shown: nodes are not kept and none is ever selected.
  void ClearTree() override {}
  void AppendTreeNode(std::string_view) override {}
  std::optional<std::string> SelectedNodeText() const override { return std::nullopt; }
  void ClearTreeSelection() override {}

  std::string Recipient(int slot) const override;
  void SetRecipient(int slot, std::string_view text) override;
  std::string Text(int slot) const override;
  void SetText(int slot, std::string_view text) override;
  // The memo is not shown either: it stays empty.
  std::string MemoText() const override { return {}; }
  void SetMemoText(std::string_view) override {}
  void ListingRefused(std::string_view why) override { listing_refused = why; }
  std::string listing_refused;  // why the last listing could not be used

 private:
  std::array<std::string, kEntryCount> entries_;
  std::array<std::string, kSlotCount> recipients_;
  std::array<std::string, kSlotCount> texts_;
};

// Supervision without a display: the bar, meter and panels as plain values.
// "Moni" is checked, as in the window: the engine asks for the registration
// only after a long silence, and the unit's own signal lines send nothing.
// The bar starts full, as right after the unit answered.
class HeadlessSupervision : public SupervisionSurface {
 public:
  int SynchroValue() const override { return synchro_; }
  void SetSynchroValue(int value) override { synchro_ = ClampGauge(value, kSynchroMax); }
  void SetSignalValue(int value) override { signal_ = ClampGauge(value, kSignalMax); }
  void SetSignalColour(Rgb) override {}
  void SetDeviceButtonsEnabled(bool) override {}
  bool MoniChecked() const override { return true; }
  void SetOperatorPanel(std::string_view) override {}
  void SetCentrePanel(std::string_view) override {}

  int signal() const { return signal_; }

 private:
  int synchro_ = kSynchroMax;
  int signal_ = 0;
};

// The log: every received line and every command goes to the callbacks
// (the unit's runner watches them); nothing is stored here.
class HeadlessLog : public LogSurface {
 public:
  std::function<void(std::string_view)> on_line;
  std::function<void(std::string_view)> on_sent;
  std::function<void(std::string_view)> on_note;

  void SetLedVisible(bool) override {}
  void AppendMonitorLine(std::string_view line) override {
    if (on_line) on_line(line);
  }
  void AppendSentCommand(std::string_view bytes) override {
    if (on_sent) on_sent(bytes);
  }
  void AppendNote(std::string_view text) override {
    if (on_note) on_note(text);
  }
};

// Where the write sequences report: the last progress, and the report of
// each sequence that ended (read back, or interrupted).
class HeadlessSequences : public SequenceSurface {
 public:
  std::function<void(const SequenceProgress&)> on_progress;

  void ShowProgress(const SequenceProgress& progress) override {
    last_progress_ = progress;
    if (on_progress) on_progress(progress);
  }
  void SequenceEnded(const SequenceReport& report) override { ended_ = report; }

  // The report of the last sequence that ended, taken once.
  std::optional<SequenceReport> TakeEnded() { return std::exchange(ended_, std::nullopt); }
  const std::optional<SequenceProgress>& last_progress() const { return last_progress_; }

 private:
  std::optional<SequenceProgress> last_progress_;
  std::optional<SequenceReport> ended_;
};

}  // namespace vardolin::provision
