#pragma once
// One unit, provisioned on a thread of its own: its serial port, its link
// state and its engine, driven by the port's events and a one-second timer,
// as the window drives them, but without a display and without waiting for
// ever.
//
// The pauses of the paced send stop the calling thread, so each unit runs on
// its own thread: units never wait for each other's pauses.

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "link/link_state.h"
#include "platform/com_port.h"
#include "platform/thread_pause.h"
#include "provision/headless_surfaces.h"
#include "provision/options.h"
#include "provision/port_targets.h"
#include "provision/unit_record.h"
#include "simcard/unit_engine.h"

namespace vardolin::provision {

// What every unit of a run does.
struct RunPlan {
  DataFileValues values;  // as read from the data file (cleaned when set)
  bool verify_only = false;
  bool phonebook = true;
  bool sms = true;
  int timeout_ms = kDefaultTimeoutMs;
};

// A stop of the whole run, asked for on the main thread and seen by every
// unit's thread.
class StopRequest {
 public:
  // Main thread only; the first call counts.
  void Request(std::string why) {
    if (requested_.load(std::memory_order_acquire)) return;
    why_ = std::move(why);
    requested_.store(true, std::memory_order_release);
  }
  bool Requested() const { return requested_.load(std::memory_order_acquire); }
  // What stopped the run ("Ctrl+C"); read only once Requested().
  const std::string& why() const { return why_; }

 private:
  std::atomic<bool> requested_{false};
  std::string why_;
};

// Called on the unit's thread.
struct UnitCallbacks {
  std::function<void(const UnitProgress&)> progress;
  std::function<void(UnitRecord)> finished;
};

// The serial port as the engine sees it: once the run is stopping and no
// command waits for its answer, nothing more is sent (the engine's sender
// treats it as a port whose device is gone).
class StoppablePort : public SerialPort {
 public:
  StoppablePort(ComPort& port, const LinkState& state, const StopRequest& stop)
      : port_(port), state_(state), stop_(stop) {}
  std::uint16_t ComNumber() const override { return port_.ComNumber(); }
  void PutString(std::string_view bytes) override { port_.PutString(bytes); }
  std::uint8_t GetChar() override { return port_.GetChar(); }
  bool IsLost() const override;
  // A command was held back because of the stop.
  bool held() const { return held_; }

 private:
  ComPort& port_;
  const LinkState& state_;
  const StopRequest& stop_;
  mutable bool held_ = false;
};

class UnitRunner : public QObject {
  Q_OBJECT
 public:
  UnitRunner(int unit, PortTarget target, const RunPlan& plan, const StopRequest& stop,
             UnitCallbacks callbacks);
  ~UnitRunner() override;

  // Opens the port and starts the first step. Ends with callbacks.finished.
  void Start();

 private:
  enum class Step { kHandshake, kMaker, kSerial, kPhonebook, kSms };
  enum class Phase { kWaitFree, kFreeing, kRunning };

  void BeginStep();
  void NextStep();
  void Check();
  void CheckStep();
  void CheckPart();
  void PressButton();
  void TakeIdentity(const std::string& command, std::string& into);
  void SendWatched(std::string_view command);
  void OnLine(std::string_view line);
  // A command that waited for its final result ended (link/awaited_commands.h).
  void OnEnded(const AwaitedCommand& command, std::string_view result, bool late);
  void OnBytes(std::uint16_t count);
  void OnTick();
  void Note(const std::string& text);
  void Activity();
  void ReportProgress(const std::string& doing);
  int DisplayedStep() const;
  std::string StepName() const;
  PartRecord& CurrentPart();
  void StorePart(PartRecord& part, const SequenceReport& report);
  void Fail(const std::string& reason);
  void Interrupt(const std::string& why);
  void InterruptUnanswered();
  void EndRunningSequence(const std::string& why);
  void Finish();

  int unit_;
  PortTarget target_;
  RunPlan plan_;
  const StopRequest& stop_;
  UnitCallbacks callbacks_;

  LinkState state_;
  ThreadPause pause_;
  ComPort port_;
  StoppablePort io_;
  HeadlessLog log_;
  HeadlessSupervision supervision_;
  HeadlessValues values_;
  HeadlessSequences sequences_;
  UnitEngine engine_;

  QTimer tick_;
  QTimer silence_;
  QTimer stop_wait_;
  UnitRecord record_;
  std::vector<Step> steps_;
  std::size_t step_ = 0;
  Phase phase_ = Phase::kRunning;
  bool finished_ = false;
  // The data file's values, cleaned, as the verification plans.
  std::array<PlannedEntry, kEntryCount> expected_entries_{};
  std::array<PlannedSlot, kSlotCount> expected_slots_{};
  // Final results of the commands this runner waits for, by command.
  std::map<std::string, std::string> final_of_;
  // The runner's own command now waiting, and whether it was sent again
  // after the unit lost it (once).
  std::uint64_t watched_id_ = 0;
  bool resent_ = false;
  // A command the unit never answered while the run was stopping.
  std::string unanswered_;
  // The information lines answering the command being asked (identity).
  std::string capturing_;
  std::vector<std::string> captured_;
  std::size_t read_lines_ = 0;  // answer lines of a read counted as activity in this step
};

// A unit's thread: runs a UnitRunner in its own event loop until the unit
// has ended.
class UnitThread : public QThread {
 public:
  UnitThread(int unit, PortTarget target, const RunPlan& plan, const StopRequest& stop,
             UnitCallbacks callbacks)
      : unit_(unit), target_(std::move(target)), plan_(plan), stop_(stop),
        callbacks_(std::move(callbacks)) {}

 protected:
  void run() override;

 private:
  int unit_;
  PortTarget target_;
  const RunPlan& plan_;
  const StopRequest& stop_;
  UnitCallbacks callbacks_;
};

}  // namespace vardolin::provision
