// Many units at once: vardolin-provision against 64 kestrune-sim at the real
// line rate, beside the same program provisioning one of them alone, in the
// same run. Each run is the built program as a technician starts it (write
// and verify, phonebook and SMS messages, a CSV report); its wall time, CPU
// time and largest resident set come from the operating system (wait4).
//
// Three figures:
//  - 64 units vs 1 unit: the program's wall time with 64 units at once over
//    its wall time with one (target: at most x1.15). Each unit runs on its
//    own thread, so the pauses of one unit never hold another.
//  - CPU time per unit: the program's CPU time in the 64-unit run, shared
//    out over the units, as a part of a unit's wall time (the mean of the
//    report's "seconds"); target under 2 %.
//  - Resident memory with 64 units: the largest resident set of the 64-unit
//    run (target under 40 MB).
//
//   bench_provision [--rounds N] [--units N]
//
// The rounds alternate: one unit, then all of them; the figures are the
// medians.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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
#include <vector>

#include "bench/figures.h"
#include "tests/unitsim/sim_process.h"

extern char** environ;

namespace vardolin::bench {
namespace {

using unitsim::testing::SimProcess;
using unitsim::testing::TempDir;
using SteadyClock = std::chrono::steady_clock;

// A data file as the window saves it: every entry and every slot filled, so
// that each unit gets the longest sequences.
std::string DataFile() {
  std::string text;
  for (int i = 1; i <= 16; ++i) text += "+42060100" + std::to_string(1000 + i) + "\r\n";
  for (int slot = 1; slot <= 6; ++slot) {
    text += "+42060300000" + std::to_string(slot) + "\r\n";
    // With its leading blank, as the window saves a text.
    text += " Lift " + std::to_string(slot) + " needs a technician now\r\n";
  }
  text += "*100#\r\n";
  return text;
}

struct RunResult {
  bool ok = false;
  int status = -1;
  double wall_s = 0;
  double cpu_s = 0;
  double max_rss_mb = 0;
  std::vector<double> unit_seconds;  // from the report
};

// The "seconds" column of each row of a CSV report (no cell of it holds a
// comma here).
std::vector<double> UnitSeconds(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<double> seconds;
  int column = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    if (column < 0) {
      const auto it = std::find(cells.begin(), cells.end(), "seconds");
      if (it == cells.end()) return {};
      column = static_cast<int>(it - cells.begin());
      continue;
    }
    if (static_cast<int>(cells.size()) > column)
      seconds.push_back(std::atof(cells[column].c_str()));
  }
  return seconds;
}

// Runs the program to its end with its output in `log`.
RunResult Provision(const std::vector<std::string>& args, const std::string& report,
                    const std::string& log) {
  std::vector<std::string> argv_strings = {VARDOLIN_PROVISION_PATH};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  argv_strings.insert(argv_strings.end(), {"--report", report});
  std::vector<char*> argv;
  for (std::string& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  RunResult result;
  const auto start = SteadyClock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "bench_provision: cannot start %s: %s\n", argv[0], std::strerror(spawned));
    return result;
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return result;
  result.wall_s = std::chrono::duration<double>(SteadyClock::now() - start).count();
  result.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.max_rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.unit_seconds = UnitSeconds(report);
  result.ok = result.status == 0;
  return result;
}

int Run(int argc, char** argv) {
  int rounds = 3;
  int units = 64;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--units" && i + 1 < argc) {
      units = std::clamp(std::atoi(argv[++i]), 2, 256);
    } else {
      std::fprintf(stderr, "usage: bench_provision [--rounds N] [--units N]\n");
      return 2;
    }
  }

  TempDir dir;
  { std::ofstream(dir / "unit.kvt", std::ios::binary) << DataFile(); }
  std::vector<std::unique_ptr<SimProcess>> sims;
  for (int i = 1; i <= units; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "unit%02d", i);
    sims.push_back(std::make_unique<SimProcess>(std::vector<std::string>{
        "--publish-dir", dir / "ports", "--port-name", name, "--line-rate"}));
    if (sims.back()->device().empty()) {
      std::fprintf(stderr, "bench_provision: kestrune-sim %s did not start\n", name);
      return 1;
    }
  }
  const std::vector<std::string> common = {"--data", dir / "unit.kvt", "--simulator-folder",
                                           dir / "ports"};

  std::vector<double> one_wall, all_wall, all_cpu_share, all_rss, one_unit_s, all_unit_s;
  for (int round = 1; round <= rounds; ++round) {
    std::vector<std::string> one = common;
    one.push_back("unit01");
    // A report of its own each run: rows are added to an existing one.
    const std::string tag = std::to_string(round);
    const RunResult single = Provision(one, dir / ("one-" + tag + ".csv"), dir / "one.log");
    std::vector<std::string> all = common;
    all.push_back("--all-simulators");
    const RunResult many = Provision(all, dir / ("all-" + tag + ".csv"), dir / "all.log");
    if (!single.ok || !many.ok || single.unit_seconds.size() != 1 ||
        many.unit_seconds.size() != static_cast<std::size_t>(units)) {
      std::fprintf(stderr,
                   "bench_provision: a run did not verify every unit (status %d and %d, %zu and "
                   "%zu rows); see %s and %s\n",
                   single.status, many.status, single.unit_seconds.size(), many.unit_seconds.size(),
                   (dir / "one.log").c_str(), (dir / "all.log").c_str());
      std::ifstream log(dir / "all.log");
      std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
      return 1;
    }
    double unit_sum = 0;
    for (double s : many.unit_seconds) unit_sum += s;
    const double unit_mean = unit_sum / units;
    one_wall.push_back(single.wall_s);
    all_wall.push_back(many.wall_s);
    one_unit_s.push_back(single.unit_seconds.front());
    all_unit_s.push_back(*std::max_element(many.unit_seconds.begin(), many.unit_seconds.end()));
    all_cpu_share.push_back(many.cpu_s / units / unit_mean * 100.0);
    all_rss.push_back(many.max_rss_mb);
    std::printf(
        "round %d  1 unit: %.3f s wall (unit %.3f s), CPU %.3f s, RSS %.1f MB   %d units: %.3f s "
        "wall (slowest unit %.3f s, mean %.3f s), CPU %.3f s, RSS %.1f MB\n",
        round, single.wall_s, single.unit_seconds.front(), single.cpu_s, single.max_rss_mb, units,
        many.wall_s, all_unit_s.back(), unit_mean, many.cpu_s, many.max_rss_mb);
    std::fflush(stdout);
  }

  const double one = Median(one_wall), all = Median(all_wall), ratio = all / one;
  const auto [wmin, wmax] = std::minmax_element(all_wall.begin(), all_wall.end());
  std::printf(
      "FIGURE|6 provisioning|%d units at the line rate at once vs 1 unit, wall time|%.2f s vs "
      "%.2f s (x%.3f)|<= x1.15|%s|median of %d; %d units %.2f-%.2f s; slowest unit %.2f s vs "
      "the single unit %.2f s (x%.3f)\n",
      units, all, one, ratio, ratio <= 1.15 ? "yes" : "NO", rounds, units, *wmin, *wmax,
      Median(all_unit_s), Median(one_unit_s), Median(all_unit_s) / Median(one_unit_s));
  const double cpu = Median(all_cpu_share);
  const auto [cmin, cmax] = std::minmax_element(all_cpu_share.begin(), all_cpu_share.end());
  std::printf(
      "FIGURE|6 provisioning|CPU time per unit, %d units at once, as part of a unit's wall "
      "time|%.2f %%|< 2 %%|%s|median of %d, range %.2f-%.2f %%\n",
      units, cpu, cpu < 2.0 ? "yes" : "NO", rounds, *cmin, *cmax);
  const double rss = Median(all_rss);
  const auto [rmin, rmax] = std::minmax_element(all_rss.begin(), all_rss.end());
  std::printf(
      "FIGURE|6 provisioning|Resident memory, %d units at once (largest resident set)|%.1f "
      "MB|< 40 MB|%s|median of %d, range %.1f-%.1f MB\n",
      units, rss, rss < 40.0 ? "yes" : "NO", rounds, *rmin, *rmax);
  return 0;
}

}  // namespace
}  // namespace vardolin::bench

int main(int argc, char** argv) {
  return vardolin::bench::Run(argc, argv);
}
