#pragma once
// The programs run after each unit (--on-pass, --on-fail): a light, a
// label printer, a script of the line. Each is started without a shell,
// with the program and its arguments exactly as given and the unit's row in
// its environment; one at a time, in the order the units ended, each for at
// most kHookTimeoutMs. What one prints is kept only to say why it failed.

#include <QObject>
#include <QProcess>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vardolin::provision {

inline constexpr int kHookTimeoutMs = 60000;
// Of a program's output, what is kept to quote its last line.
inline constexpr std::size_t kHookOutputBytes = 4096;

class Hooks : public QObject {
  Q_OBJECT
 public:
  // `say`: one line for the technician (a program that failed).
  explicit Hooks(std::function<void(const std::string&)> say);
  ~Hooks() override;

  // Queues `program` (the program, then its arguments) with `env` added to
  // the program's own environment. `what` names it in messages: "--on-pass
  // of unit 3".
  void Run(const std::vector<std::string>& program,
           std::vector<std::pair<std::string, std::string>> env, std::string what);
  // Nothing runs and nothing waits.
  bool Idle() const { return !process_ && queue_.empty(); }
  // Ends what runs (killed) and drops what waits.
  void Stop();
  // Called whenever the last queued program has ended.
  std::function<void()> on_idle;

 private:
  struct Job {
    std::vector<std::string> program;
    std::vector<std::pair<std::string, std::string>> env;
    std::string what;
  };
  void StartNext();
  void Ended(const std::string& problem);

  std::function<void(const std::string&)> say_;
  std::deque<Job> queue_;
  std::unique_ptr<QProcess> process_;
  std::string running_what_;
  std::string output_;
  bool timed_out_ = false;
};

}  // namespace vardolin::provision
