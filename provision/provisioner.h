#pragma once
// A run of vardolin-provision: the units on their threads, at most --jobs of
// them at once, the progress display, Ctrl+C, and the report at the end.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "provision/options.h"
#include "provision/port_targets.h"
#include "provision/progress_view.h"
#include "provision/unit_runner.h"

namespace vardolin::provision {

class Provisioner : public QObject {
  Q_OBJECT
 public:
  Provisioner(const ProvisionOptions& options, std::vector<PortTarget> targets, RunPlan plan,
              std::FILE* out, bool terminal, int columns);
  ~Provisioner() override;

  // Starts the first units; calls `done` with the exit status once every
  // unit has ended and the report is written.
  void Start(std::function<void(int)> done);

  // Every unit stops at its next point where no command waits for an
  // answer (safe to call from the signal notifier).
  void RequestStop(const std::string& why);

  const std::vector<UnitRecord>& records() const { return records_; }

 private:
  void StartNext();
  void OnProgress(const UnitProgress& progress);
  void OnFinished(UnitRecord record);
  void End();

  ProvisionOptions options_;
  std::vector<PortTarget> targets_;
  RunPlan plan_;
  std::FILE* out_;
  ProgressView view_;
  StopRequest stop_;
  std::vector<std::unique_ptr<UnitThread>> threads_;
  std::vector<UnitRecord> records_;
  std::vector<bool> ended_;
  std::size_t next_ = 0;
  std::size_t running_ = 0;
  std::size_t jobs_ = 1;
  QTimer redraw_;
  std::function<void(int)> done_;
};

}  // namespace vardolin::provision
