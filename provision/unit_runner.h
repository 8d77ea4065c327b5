#pragma once
// One unit, provisioned on a thread of its own: its serial port, its link
// state and its engine, driven by the port's events and a one-second timer,
// as the window drives them, but without a display and without waiting for
// ever.
//
// The pauses of the paced send stop the calling thread, so each unit runs on
// its own thread: units never wait for each other's pauses.
//
// The steps of a unit: ESC (which ends a text left pending at the SMS
// prompt), the handshake ("ATE"), the module's and the SIM's identity, then
// Save PBook with a look beyond location 100, and Save SMSs (or, with
// --verify-only, the phonebook read and the messages listed). After each
// part the whole SIM is compared with the data file (provision/
// sim_compare.h).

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
#include "provision/sim_compare.h"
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
  std::string expect_maker;  // empty: any maker
};

// A stop of the whole run, asked for on the main thread and seen by every
// unit's thread: first to end at the next point where the SIM is whole,
// then to stop at once.
class StopRequest {
 public:
  // Main thread only; the first call counts.
  void Request(std::string why) {
    if (requested_.load(std::memory_order_acquire)) return;
    why_ = std::move(why);
    requested_.store(true, std::memory_order_release);
  }
  // Main thread only: stop at once (the second Ctrl+C).
  void RequestNow(std::string why) {
    Request(why);
    if (now_.load(std::memory_order_acquire)) return;
    now_why_ = std::move(why);
    now_.store(true, std::memory_order_release);
  }
  bool Requested() const { return requested_.load(std::memory_order_acquire); }
  bool Now() const { return now_.load(std::memory_order_acquire); }
  // What stopped the run ("Ctrl+C"); read only once Requested().
  const std::string& why() const { return why_; }
  // What cut it short ("a second Ctrl+C"); read only once Now().
  const std::string& now_why() const { return now_why_; }

 private:
  std::atomic<bool> requested_{false};
  std::atomic<bool> now_{false};
  std::string why_;
  std::string now_why_;
};

// Called on the unit's thread.
struct UnitCallbacks {
  std::function<void(const UnitProgress&)> progress;
  std::function<void(UnitRecord)> finished;
};

// The serial port as the engine sees it: once the run stops at once,
// nothing more is sent (the engine's sender treats it as a port whose
// device is gone).
class StoppablePort : public SerialPort {
 public:
  StoppablePort(ComPort& port, const StopRequest& stop) : port_(port), stop_(stop) {}
  std::uint16_t ComNumber() const override { return port_.ComNumber(); }
  void PutString(std::string_view bytes) override { port_.PutString(bytes); }
  std::uint8_t GetChar() override { return port_.GetChar(); }
  bool IsLost() const override;
  // A command was held back because of the stop.
  bool held() const { return held_; }

 private:
  ComPort& port_;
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

  // How long ESC is given to be answered before the handshake: the port
  // must have been quiet this long, and at most the second figure in all.
  static constexpr int kSettleQuietMs = 150;
  static constexpr int kSettleMostMs = 1500;

 private:
  enum class Step {
    kRecover,
    kHandshake,
    kMaker,
    kModel,
    kImei,
    kIccid,
    kImsi,
    kPhonebook,
    kBeyond,
    kSms,
    kSurveyPhonebook,
    kSurveySms,
  };
  enum class Phase { kWaitFree, kFreeing, kRunning };

  void BeginStep();
  void NextStep();
  // The run is stopping: read the parts not reached, then end.
  void BeginSurvey();
  void Check();
  void CheckStep();
  void CheckIdentity();
  void CheckBeyond();
  void CheckPart();
  void PressButton();
  void Ask(std::string_view command, std::size_t lines, std::size_t line_bytes);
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
  std::string StepName(Step step) const;
  bool IsPart(Step step) const;
  PartRecord& PartOf(Step step);
  void StorePart(PartRecord& part, const SequenceReport& report);
  // The parts' comparison with the whole SIM.
  void ComparePhonebook(PartRecord& part, const std::vector<ReadEntry>& read);
  void CompareMessages(PartRecord& part, const Listing& listing,
                       const std::vector<ItemResult>& steps);
  void Fail(const std::string& reason);
  void Interrupt(const std::string& why);
  void InterruptUnanswered();
  void CutOff();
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
  QTimer settle_;     // ESC: the port quiet for a while
  QTimer stop_poll_;  // a stop at once, seen within a tenth of a second
  QElapsedTimer settling_;
  UnitRecord record_;
  std::vector<Step> steps_;
  std::size_t step_ = 0;
  Phase phase_ = Phase::kRunning;
  bool finished_ = false;
  bool handshake_done_ = false;
  bool surveying_ = false;
  std::string stop_reason_;  // why the survey runs
  // The data file's values, cleaned, as the verification plans.
  std::array<PlannedEntry, kEntryCount> expected_entries_{};
  std::array<PlannedSlot, kSlotCount> expected_slots_{};
  std::array<ExpectedSlot, kSlotCount> expected_messages_{};
  // Final results of the commands this runner waits for, by command.
  std::map<std::string, std::string> final_of_;
  // The runner's own command now waiting, and whether it was sent again
  // after the unit lost it (once).
  std::uint64_t watched_id_ = 0;
  bool resent_ = false;
  // A command the unit never answered while the run was stopping.
  std::string unanswered_;
  // The information lines answering the command being asked.
  std::string capturing_;
  std::size_t capture_lines_ = 0;
  std::size_t capture_bytes_ = 0;
  std::vector<std::string> captured_;
  std::size_t read_lines_ = 0;  // answer lines of a read counted as activity in this step
  // The engine's read or listing ended with "OK" since its button was
  // pressed: what it holds is this unit's SIM now.
  bool phonebook_read_ = false;
  bool listing_read_ = false;
  // ICCID: "AT+CCID" was refused, "AT^SCID" is asked.
  bool iccid_second_ = false;
  // Beyond location 100: how many locations the phonebook has, and the read
  // of those beyond.
  int locations_ = 0;
  std::vector<ReadEntry> beyond_;
  bool beyond_asked_ = false;
};

// A unit's thread: runs a UnitRunner in its own event loop until the unit
// has ended.
class UnitThread : public QThread {
 public:
  UnitThread(int unit, PortTarget target, const RunPlan& plan, const StopRequest& stop,
             UnitCallbacks callbacks)
      : unit_(unit),
        target_(std::move(target)),
        plan_(plan),
        stop_(stop),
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
