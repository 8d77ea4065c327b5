// A station on a production line: vardolin-provision --station against units
// plugged in one after another (kestrune-sim at the real line rate, each
// started when the one before has been taken away), beside the floor of the
// two sequences each unit gets, Save PBook and Save SMSs.
//
// The figure: the time per unit, from the moment the unit is plugged in (its
// simulator's port is published) to the moment its row is on the disk in the
// day's report, over the floor. The floor is what the sequences must take:
// their fixed pauses, plus every answer they wait for at 1,920 bytes a
// second, measured by a reference client that sends the same commands with
// the same pauses, in a tight loop, to another simulator with the same SIM
// (the same accounting as figure 3). What the station adds above it: noticing
// the unit (it looks at the port list every 300 ms), ESC and the time it
// gives the unit to answer it, the handshake, the five identity questions,
// the look beyond location 100, and the row written and flushed.
//
//   bench_station [--units N]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "bench/unit_contents.h"
#include "tests/unitsim/sim_process.h"

extern char** environ;

namespace vardolin::bench {
namespace {

using unitsim::testing::RawPort;
using unitsim::testing::SimProcess;
using unitsim::testing::TempDir;
using SteadyClock = std::chrono::steady_clock;

constexpr double kLineRate = 1920.0;
constexpr auto kDeadline = std::chrono::seconds(120);
const std::string kOk = "\r\nOK\r\n";

double Ms(SteadyClock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The data file as the window saves it: every entry and slot filled.
std::string DataFile() {
  std::string text;
  for (std::size_t i = 0; i < 16; ++i) text += std::string(kEntryNumbers[i]) + "\r\n";
  for (const auto& [recipient, message] : kSlotValues) {
    text += std::string(recipient) + "\r\n" + message + "\r\n";
  }
  text += std::string(kEntryNumbers[16]) + "\r\n";
  return text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t Rows(const std::string& report) {
  const std::string text = ReadFile(report);
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return lines > 0 ? lines - 1 : 0;  // less the header
}

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = SteadyClock::now() + kDeadline;
  while (!condition()) {
    if (SteadyClock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// ---- The floor ---------------------------------------------------------------------

struct Step {
  int pause_ms;
  std::string command;
  std::string until;  // what moves the sequence on
};

std::vector<Step> UnitSteps() {
  std::vector<Step> steps = {{0, "AT^SPBD=SM\r\n", kOk}};
  for (std::size_t i = 0; i < kEntryNumbers.size(); ++i) {
    steps.push_back({200,
                     std::string("AT+CPBW=,") + kEntryNumbers[i] + ",,\"" +
                         std::string(kEntryNames[i]) + "\"\r\n",
                     kOk});
  }
  steps.push_back({400, "AT+CPBR=1,100\r\n", kOk});
  steps.push_back({0, "AT+CMGD=1\r\n", kOk});
  for (int i = 2; i <= 6; ++i) steps.push_back({100, "AT+CMGD=" + std::to_string(i) + "\r\n", kOk});
  for (int slot = 1; slot <= 6; ++slot) {
    const auto& [recipient, text] = kSlotValues[slot - 1];
    steps.push_back({slot == 1 ? 100 : 200, std::string("AT+CMGW=") + recipient + "\r\n", "> "});
    steps.push_back({0, std::string(text) + "\x1a", "+CMGW: " + std::to_string(slot) + "\r\n"});
  }
  steps.push_back({100, "AT+CMGL=ALL\r\n", kOk});
  return steps;
}

struct Floor {
  double reference_ms = 0;  // the reference client's own time
  double pauses_ms = 0;
  std::size_t bytes = 0;  // answer bytes waited for
  double floor_ms() const { return pauses_ms + static_cast<double>(bytes) / kLineRate * 1000.0; }
};

Floor MeasureFloor(const std::string& device) {
  RawPort port(device);
  std::string rx;
  auto read_available = [&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(port.fd(), buffer, sizeof buffer)) > 0;) {
      rx.append(buffer, static_cast<std::size_t>(n));
    }
  };
  auto wait_for = [&](const std::string& until, std::size_t mark) {
    const auto deadline = SteadyClock::now() + kDeadline;
    while (true) {
      const std::size_t at = rx.find(until, mark);
      if (at != std::string::npos) return at + until.size();
      if (SteadyClock::now() > deadline) throw std::runtime_error("reference client: no answer");
      pollfd p{port.fd(), POLLIN, 0};
      ::poll(&p, 1, 1000);
      read_available();
    }
  };
  port.Write("ATE\r\n");
  wait_for(kOk, 0);
  Floor floor;
  const auto t0 = SteadyClock::now();
  for (const Step& step : UnitSteps()) {
    if (step.pause_ms > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(step.pause_ms));
      floor.pauses_ms += step.pause_ms;
    }
    read_available();
    const std::size_t mark = rx.size();
    port.Write(step.command);
    floor.bytes += wait_for(step.until, mark) - mark;
  }
  floor.reference_ms = Ms(SteadyClock::now() - t0);
  return floor;
}

// ---- The station -------------------------------------------------------------------

int Run(int argc, char** argv) {
  int units = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--units" && i + 1 < argc) {
      units = std::clamp(std::atoi(argv[++i]), 1, 100);
    } else {
      std::fprintf(stderr, "usage: bench_station [--units N]\n");
      return 2;
    }
  }
  TempDir dir;
  { std::ofstream(dir / "unit.kvt", std::ios::binary) << DataFile(); }
  unitsim::SaveSimFile(dir / "field.sim", BenchSimCard());
  ::mkdir((dir / "ports").c_str(), 0700);

  std::vector<Floor> floors;
  for (int round = 0; round < 3; ++round) {
    unitsim::SaveSimFile(dir / "reference.sim", BenchSimCard());
    SimProcess reference(
        {"--publish-dir", dir / "reference-port", "--line-rate", "--sim", dir / "reference.sim"});
    floors.push_back(MeasureFloor(reference.device()));
  }

  const std::string report = dir / "station.csv";
  std::vector<std::string> args = {VARDOLIN_PROVISION_PATH, "--data",      dir / "unit.kvt",
                                   "--simulator-folder",    dir / "ports", "--station",
                                   "--all-simulators",      "--report",    report};
  std::vector<char*> argv_station;
  for (std::string& arg : args) argv_station.push_back(arg.data());
  argv_station.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = dir / "station.log";
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t station = -1;
  const int spawned =
      posix_spawn(&station, argv_station[0], &actions, nullptr, argv_station.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "bench_station: cannot start the station: %s\n", std::strerror(spawned));
    return 1;
  }
  const auto end_station = [&] {
    ::kill(station, SIGTERM);
    int status = 0;
    ::waitpid(station, &status, 0);
    return status;
  };
  if (!WaitFor([&] {
        return Rows(report) == 0 && ReadFile(log).find("waiting for units") != std::string::npos;
      })) {
    std::fprintf(stderr, "bench_station: the station did not start: %s\n", ReadFile(log).c_str());
    end_station();
    return 1;
  }

  std::vector<double> per_unit;
  for (int unit = 1; unit <= units; ++unit) {
    char name[16];
    std::snprintf(name, sizeof name, "unit%02d", unit);
    const std::string sim = dir / (std::string(name) + ".sim");
    std::filesystem::copy_file(dir / "field.sim", sim,
                               std::filesystem::copy_options::overwrite_existing);
    // Plugged in: the moment its port is published.
    auto plugged = std::make_unique<SimProcess>(std::vector<std::string>{
        "--publish-dir", dir / "ports", "--port-name", name, "--line-rate", "--sim", sim});
    const auto start = SteadyClock::now();
    if (plugged->device().empty() ||
        !WaitFor([&] { return Rows(report) >= static_cast<std::size_t>(unit); })) {
      std::fprintf(stderr, "bench_station: unit %d got no row: %s\n", unit, ReadFile(log).c_str());
      end_station();
      return 1;
    }
    per_unit.push_back(Ms(SteadyClock::now() - start));
    plugged->Stop(SIGTERM);
    const std::string gone = "unit " + std::to_string(unit) + " taken away";
    if (!WaitFor([&] { return ReadFile(log).find(gone) != std::string::npos; })) {
      std::fprintf(stderr, "bench_station: unit %d was not seen to go\n", unit);
      end_station();
      return 1;
    }
    std::printf("unit %d: %.0f ms from plug-in to its row\n", unit, per_unit.back());
    std::fflush(stdout);
  }
  const int status = end_station();
  const std::string text = ReadFile(report);
  const std::size_t verified = [&] {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(",verified,", at)) != std::string::npos; ++at) ++n;
    return n;
  }();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      verified != static_cast<std::size_t>(units)) {
    std::fprintf(stderr, "bench_station: not every unit verified (%zu of %d); see %s\n", verified,
                 units, log.c_str());
    std::fprintf(stderr, "%s\n", ReadFile(log).c_str());
    return 1;
  }

  std::vector<double> floor_ms, reference_ms;
  for (const Floor& f : floors) {
    floor_ms.push_back(f.floor_ms());
    reference_ms.push_back(f.reference_ms);
  }
  const double unit = Median(per_unit), floor = Median(floor_ms), ratio = unit / floor;
  const auto [umin, umax] = std::minmax_element(per_unit.begin(), per_unit.end());
  std::printf(
      "floor %.1f ms = pauses %.0f ms + %zu B waited for at 1,920 B/s; reference client %.1f ms\n",
      floor, floors.front().pauses_ms, floors.front().bytes, Median(reference_ms));
  std::printf(
      "FIGURE|8 station|Time per unit at a station, plug-in to its row on the disk, vs the floor "
      "of Save PBook and Save SMSs|%.0f ms vs %.0f ms (x%.3f)|<= x1.15|%s|median of %d units, "
      "%.0f-%.0f ms; reference client %.0f ms (x%.3f of the floor)\n",
      unit, floor, ratio, ratio <= 1.15 ? "yes" : "NO", units, *umin, *umax, Median(reference_ms),
      Median(reference_ms) / floor);
  return 0;
}

}  // namespace
}  // namespace vardolin::bench

int main(int argc, char** argv) {
  return vardolin::bench::Run(argc, argv);
}
