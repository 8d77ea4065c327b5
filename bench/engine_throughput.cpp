// Engine throughput: the line receiver, the dispatcher and the SIM sequences,
// headless, fed a whole working session of the unit's traffic.
//
// The session is recorded once against the simulated unit's own interpreter
// (unitsim::Module), so every answer has the exact framing of the unit:
// three supervision cycles (registration, operator, call meter, signal),
// Load PBook with 17 entries and the SMS centre, Save PBook, Save SMSs with
// its prompts and storage answers and the closing list, Delele SMSs. The
// benchmark then replays the recorded events (timer ticks, clicks and the
// received bytes in batches of at most 32, as a USB serial adapter hands
// them over) into a fresh engine and reports bytes per second. The replay
// is checked once against the recording: it must send the same commands.
//
// Two logs: a counting log (the engine alone) and the recording fakes of
// the engine tests, which keep every logged line in memory.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "bench/unit_contents.h"
#include "link/device_link.h"
#include "simcard/unit_engine.h"
#include "simcard/sim_operations.h"
#include "tests/support/fakes.h"
#include "unitsim/at_module.h"

namespace vardolin::bench {
namespace {

constexpr std::size_t kBatchBytes = 32;
constexpr double kLineRate = 1920.0;  // bytes a second at 19200 baud
constexpr double kTargetFactor = 10000.0;

// The port as the engine sees ComPort: received bytes are read from a
// buffer one at a time; sends go to a sink (or to the recorder).
class BufferPort : public SerialPort {
 public:
  std::uint16_t ComNumber() const override { return 1; }
  void PutString(std::string_view bytes) override {
    sent_bytes += bytes.size();
    sent_hash = Hash(sent_hash, bytes);
    if (on_send) on_send(bytes);
  }
  std::uint8_t GetChar() override {
    return pos_ < rx_.size() ? static_cast<std::uint8_t>(rx_[pos_++]) : 0;
  }
  void Deliver(std::string_view bytes) {
    rx_ = bytes;
    pos_ = 0;
  }

  static std::uint64_t Hash(std::uint64_t h, std::string_view bytes) {
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
  }

  std::function<void(std::string_view)> on_send;
  std::uint64_t sent_bytes = 0;
  std::uint64_t sent_hash = 14695981039346656037ull;

 private:
  std::string_view rx_;
  std::size_t pos_ = 0;
};

class NullPause : public Pause {
 public:
  void Sleep(int milliseconds) override { slept_ms += milliseconds; }
  std::int64_t slept_ms = 0;
};

// The cheapest log: counts what it is given.
class CountingLog : public LogSurface {
 public:
  void SetLedVisible(bool visible) override { led = visible; }
  void AppendMonitorLine(std::string_view line) override {
    ++lines;
    bytes += line.size();
  }
  void AppendSentCommand(std::string_view command) override { sent_bytes += command.size(); }
  void AppendNote(std::string_view) override {}
  bool led = false;
  std::uint64_t sent_bytes = 0;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
};

template <typename Log>
struct Engine {
  LinkState state;
  BufferPort port;
  NullPause pause;
  Log log;
  testing::FakeSupervisionSurface supervision;
  testing::FakePhonebookSurface phonebook;
  testing::FakeSmsSurface sms;
  testing::FakeSequenceSurface sequences;
  UnitEngine engine{state, port, pause, log, supervision, phonebook, sms, sequences};
  SimOperations& sim = engine.sim();
  DeviceLink& link = engine.link();

  Engine() {
    // As after start-up: "ATE" answered, the centre not asked for, Moni on.
    state.CentreQueried = true;
    state.DeviceReady = true;
    supervision.moni = true;
  }

  void Receive(std::string_view bytes) {
    port.Deliver(bytes);
    link.receiver().ApdComPort1TriggerAvail(static_cast<std::uint16_t>(bytes.size()));
  }
};

enum class Step {
  kForgetOperator,  // what the end of a silence cycle does; every session starts alike
  kTick,
  kLoadPhonebook,
  kSavePhonebook,
  kFillSlots,
  kSaveSms,
  kDeleteSms,
  kReceive,
};

struct Event {
  Step step;
  std::string_view bytes;  // kReceive: a batch of the unit's bytes
};

struct Session {
  std::string unit_bytes;  // everything the unit sent, batches back to back
  std::vector<Event> events;
  std::uint64_t sent_hash = 0;
  std::uint64_t sent_bytes = 0;
  std::uint64_t lines = 0;
  std::size_t supervision_bytes = 0, phonebook_bytes = 0, sms_bytes = 0;
};

template <typename Log>
void Apply(Engine<Log>& engine, const Event& event) {
  switch (event.step) {
    case Step::kForgetOperator:
      engine.state.OperatorName.clear();
      break;
    case Step::kTick:
      engine.link.supervision().Timer1Timer();
      break;
    case Step::kLoadPhonebook:
      engine.sim.LoadPHONEClick();
      break;
    case Step::kSavePhonebook:
      engine.sim.SavePhoneClick();
      break;
    case Step::kFillSlots:
      for (int slot = 1; slot <= 6; ++slot) {
        engine.sms.SetRecipient(slot, kSlotValues[slot - 1].first);
        engine.sms.SetText(slot, kSlotValues[slot - 1].second);
      }
      break;
    case Step::kSaveSms:
      engine.sim.ButtonSaveSMSClick();
      break;
    case Step::kDeleteSms:
      engine.sim.ButtonDeleteSMSClick();
      break;
    case Step::kReceive:
      engine.Receive(event.bytes);
      break;
  }
}

// Records one session: the engine talks to the unit's interpreter in a
// closed loop; every answer is delivered in batches and written down.
Session RecordSession() {
  Engine<CountingLog> engine;
  unitsim::Module unit({}, BenchSimCard());
  unit.Feed("ATE\r");  // echo off, as start-up does

  std::string pending;  // the unit's answers not yet delivered
  engine.port.on_send = [&](std::string_view bytes) {
    for (const auto& chunk : unit.Feed(bytes))
      if (chunk.kind == unitsim::Module::ChunkKind::kAnswer) pending += chunk.bytes;
  };

  struct Raw {
    Step step;
    std::size_t offset = 0, size = 0;
  };
  std::vector<Raw> raw;
  std::string recorded;
  std::size_t* counter = nullptr;
  Session session;

  const auto drain = [&] {
    while (!pending.empty()) {
      const std::string answer = std::move(pending);
      pending.clear();
      for (std::size_t at = 0; at < answer.size(); at += kBatchBytes) {
        const std::string batch = answer.substr(at, kBatchBytes);
        raw.push_back({Step::kReceive, recorded.size(), batch.size()});
        recorded += batch;
        *counter += batch.size();
        engine.Receive(batch);
      }
    }
  };
  const auto run = [&](Step step) {
    raw.push_back({step});
    Apply(engine, Event{step, {}});
    drain();
  };

  // Recorded from a fresh engine: each replay starts from a fresh one too,
  // so the unit's answers meet the commands they answered (a replay into an
  // engine left by an earlier session would send its questions at other
  // ticks, and every answer after them would be taken for the wrong one).
  counter = &session.supervision_bytes;
  run(Step::kForgetOperator);
  for (int cycle = 0; cycle < 3; ++cycle) {
    // Tick until the empty synchro bar makes the timer ask "AT+CREG?".
    const std::uint64_t sent = engine.port.sent_bytes;
    while (engine.port.sent_bytes == sent) run(Step::kTick);
  }
  counter = &session.phonebook_bytes;
  run(Step::kLoadPhonebook);
  run(Step::kSavePhonebook);
  counter = &session.sms_bytes;
  run(Step::kFillSlots);
  run(Step::kSaveSms);
  run(Step::kDeleteSms);
  session.sent_hash = engine.port.sent_hash;
  session.sent_bytes = engine.port.sent_bytes;
  session.lines = engine.log.lines;
  // The session ends with the link free, the phonebook as loaded and the
  // slots emptied by Delele SMSs.
  if (!engine.state.DeviceReady || engine.phonebook.entries[17] != kEntryNumbers[16] ||
      !engine.sms.texts[6].empty() || engine.sms.memo.size() != 0) {
    std::fprintf(stderr, "engine bench: the recorded session did not run as the unit expects\n");
    std::exit(2);
  }

  // The unit's side of a complete session, answer by answer.
  const auto count = [&](std::string_view what) {
    int n = 0;
    for (std::size_t at = recorded.find(what); at != std::string::npos;
         at = recorded.find(what, at + 1))
      ++n;
    return n;
  };
  if (count("+CREG: 0,1") != 3 || count("+CPBR: ") != 34 || count("\r\n> ") != 6 ||
      count("+CMGW: ") != 6 || count("+CMGL: ") != 6 || count("+CSCA: ") != 1) {
    std::fprintf(stderr, "engine bench: the recorded session lacks answers of the unit\n");
    std::exit(2);
  }
  session.unit_bytes = std::move(recorded);
  for (const Raw& r : raw) {
    session.events.push_back(
        {r.step, r.step == Step::kReceive
                     ? std::string_view(session.unit_bytes).substr(r.offset, r.size)
                     : std::string_view()});
  }
  return session;
}

const Session& TheSession() {
  static const Session session = RecordSession();
  return session;
}

template <typename Log>
void ReplaySessions(benchmark::State& state) {
  const Session& session = TheSession();
  auto engine = std::make_unique<Engine<Log>>();
  const auto replay_once = [&] {
    for (const Event& event : session.events) Apply(*engine, event);
  };
  try {
    // Once as a check: the replay must do what the recording did.
    replay_once();
    if (engine->port.sent_hash != session.sent_hash ||
        engine->port.sent_bytes != session.sent_bytes) {
      state.SkipWithError("the replay sent other commands than the recording");
      return;
    }
    for (auto _ : state) {
      state.PauseTiming();
      engine = std::make_unique<Engine<Log>>();
      state.ResumeTiming();
      replay_once();
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  benchmark::DoNotOptimize(engine->state.StepIndex);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(session.unit_bytes.size()));
  state.counters["lines_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(session.lines),
      benchmark::Counter::kIsRate);
}

void BM_EngineCountingLog(benchmark::State& state) {
  ReplaySessions<CountingLog>(state);
}
void BM_EngineRecordingFakes(benchmark::State& state) {
  ReplaySessions<testing::FakeLog>(state);
}

// Rates are taken on the process's CPU time (Google Benchmark's default):
// the machine is shared, and wall time would count other programs' turns.
void Configure(benchmark::internal::Benchmark* b, int repetitions, double min_time) {
  b->Repetitions(repetitions)->ReportAggregatesOnly(true)->MinTime(min_time);
  b->ComputeStatistics(
      "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics(
      "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// Prints the console table as usual and keeps the figures of each
// benchmark for the summary lines.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double median = 0, min = 0, max = 0, cv = 0;
  };
  bool ReportContext(const Context& context) override {
    return benchmark::ConsoleReporter::ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) {
        failed.push_back(run.run_name.function_name + ": " + run.error_message);
        continue;
      }
      const auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end()) continue;
      Figures& f = figures[run.run_name.function_name];
      const double v = it->second.value;
      if (run.aggregate_name == "median") f.median = v;
      if (run.aggregate_name == "cv") f.cv = v;
      if (run.aggregate_name == "min") f.min = v;
      if (run.aggregate_name == "max") f.max = v;
    }
  }
  std::map<std::string, Figures> figures;
  std::vector<std::string> failed;
};

}  // namespace
}  // namespace vardolin::bench

int main(int argc, char** argv) {
  using namespace vardolin::bench;
  // --quick: a smoke run (3 repetitions of 0.1 s instead of 7 of 0.3 s).
  bool quick = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--quick") {
      quick = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int args_count = static_cast<int>(args.size());
  benchmark::Initialize(&args_count, args.data());
  const int repetitions = quick ? 3 : 7;
  for (auto* b :
       {benchmark::RegisterBenchmark("BM_EngineCountingLog", BM_EngineCountingLog),
        benchmark::RegisterBenchmark("BM_EngineRecordingFakes", BM_EngineRecordingFakes)}) {
    Configure(b, repetitions, quick ? 0.1 : 0.3);
  }
  const Session& session = TheSession();
  std::printf(
      "Recorded session: %zu bytes from the unit (supervision %zu, phonebook %zu, SMS %zu), "
      "%llu lines, %llu bytes sent, %zu events\n",
      session.unit_bytes.size(), session.supervision_bytes, session.phonebook_bytes,
      session.sms_bytes, static_cast<unsigned long long>(session.lines),
      static_cast<unsigned long long>(session.sent_bytes), session.events.size());
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const std::string& f : reporter.failed) std::printf("FAILED %s\n", f.c_str());

  const double target = kTargetFactor * kLineRate;
  const struct {
    const char* name;
    const char* label;
  } rows[] = {{"BM_EngineCountingLog", "Engine throughput, counting log"},
              {"BM_EngineRecordingFakes", "Engine throughput, recording test fakes"}};
  for (const auto& row : rows) {
    const auto it = reporter.figures.find(row.name);
    if (it == reporter.figures.end()) continue;
    const auto& f = it->second;
    // FIGURE|benchmark|figure|value|target|met|noise
    std::printf(
        "FIGURE|1 engine|%s|%.1f MB/s = %.0f x line rate|>= 10,000 x 1,920 B/s (19.2 MB/s)|%s|"
        "median of %d on CPU time, range %.1f-%.1f MB/s, cv %.1f %%\n",
        row.label, f.median / 1e6, f.median / kLineRate, f.median >= target ? "yes" : "NO",
        repetitions, f.min / 1e6, f.max / 1e6, f.cv * 100.0);
  }
  return reporter.failed.empty() ? 0 : 1;
}
