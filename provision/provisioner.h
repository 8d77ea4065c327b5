#pragma once
// A run of vardolin-provision: the units on their threads, at most --jobs of
// them at once, the progress display, Ctrl+C, each unit's row added to the
// report as it ends, and the programs run after each unit.
//
// A station (--station) runs the same way, but its units come and go: it
// looks at the port list a few times a second, sets up each unit that
// appears on a port it watches, and waits for that unit to go away before
// it takes that port again. Only Ctrl+C (or SIGTERM, SIGHUP) ends it.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "provision/hooks.h"
#include "provision/options.h"
#include "provision/port_targets.h"
#include "provision/progress_view.h"
#include "provision/report.h"
#include "provision/unit_runner.h"

namespace vardolin::provision {

// Everything a run needs besides its ports.
struct RunSetup {
  ProvisionOptions options;
  RunPlan plan;
  ReportHeader header;
  std::unique_ptr<ReportFile> report;  // nothing: no report
  std::string title;                   // the display's first line
};

// The ports a station watches, and what the port list holds now.
struct StationWatch {
  std::function<std::vector<PortEntry>()> scan;
  Canonical canonical;
};

class Provisioner : public QObject {
  Q_OBJECT
 public:
  // `size`: the terminal's size now (asked at each redraw).
  Provisioner(RunSetup setup, std::vector<PortTarget> targets, std::FILE* out,
              ProgressView::Style style, std::function<std::optional<TerminalSize>()> size);
  ~Provisioner() override;

  // Waits for units on the watched ports instead of a fixed list (a
  // station). Before Start.
  void Watch(StationWatch watch);

  // Starts the first units; calls `done` with the exit status once every
  // unit has ended (a station: once it was stopped and its units have
  // ended) and the programs run after them have ended.
  void Start(std::function<void(int)> done);

  // The first: every unit ends at its next point where the SIM is whole,
  // no unit starts. The second: every unit stops at once.
  void RequestStop(const std::string& why);

  const std::vector<UnitRecord>& records() const { return records_; }

  // How often a station looks at the port list.
  static constexpr int kScanMs = 300;

 private:
  struct Unit {
    PortTarget target;
    std::string shown;  // "COM3 (/dev/pts/5) A17"
    std::unique_ptr<UnitThread> thread;
    bool started = false;
    bool ended = false;
    std::string key;  // a station's port it came on
  };
  int Add(PortTarget target, std::string key);
  void StartNext();
  void OnProgress(const UnitProgress& progress);
  void OnFinished(UnitRecord record);
  void Scan();
  void MaybeEnd();
  void End();
  void Redraw();

  RunSetup setup_;
  std::FILE* out_;
  ProgressView view_;
  std::function<std::optional<TerminalSize>()> size_;
  StopRequest stop_;
  std::vector<Unit> units_;
  std::vector<UnitRecord> records_;
  std::size_t next_ = 0;
  std::size_t running_ = 0;
  std::size_t jobs_ = 0;  // 0: no limit
  QTimer redraw_;
  QTimer scan_timer_;
  std::optional<StationWatch> watch_;
  // A station's ports: those with a unit on them (running, or ended and not
  // yet gone), by key.
  std::map<std::string, int> taken_;
  Hooks hooks_;
  bool report_failed_ = false;
  bool ending_ = false;
  std::function<void(int)> done_;
  std::chrono::steady_clock::time_point started_at_{};
};

}  // namespace vardolin::provision
