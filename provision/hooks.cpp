#include "provision/hooks.h"

#include <QProcessEnvironment>
#include <QTimer>

namespace vardolin::provision {

namespace {
QString Q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string LastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t end = text.find_last_of('\n');
  if (end != std::string::npos) text = text.substr(end + 1);
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 0x20 && c != 0x7F) shown += static_cast<char>(c);
  }
  return shown.substr(0, 200);
}
}  // namespace

Hooks::Hooks(std::function<void(const std::string&)> say) : say_(std::move(say)) {}

Hooks::~Hooks() {
  Stop();
}

void Hooks::Run(const std::vector<std::string>& program,
                std::vector<std::pair<std::string, std::string>> env, std::string what) {
  if (program.empty()) return;
  queue_.push_back({program, std::move(env), std::move(what)});
  if (!process_) StartNext();
}

void Hooks::Stop() {
  queue_.clear();
  if (process_) {
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(2000);
    process_.reset();
  }
}

void Hooks::StartNext() {
  if (queue_.empty()) {
    if (on_idle) on_idle();
    return;
  }
  Job job = std::move(queue_.front());
  queue_.pop_front();
  running_what_ = job.what;
  output_.clear();
  timed_out_ = false;
  process_ = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : job.env) env.insert(Q(name), Q(value));
  process_->setProcessEnvironment(env);
  process_->setProgram(Q(job.program.front()));
  QStringList arguments;
  for (std::size_t i = 1; i < job.program.size(); ++i) arguments << Q(job.program[i]);
  process_->setArguments(arguments);
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->setStandardInputFile(QProcess::nullDevice());
  QProcess* process = process_.get();
  connect(process, &QProcess::readyRead, this, [this, process] {
    const QByteArray bytes = process->readAll();
    output_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (output_.size() > kHookOutputBytes) output_.erase(0, output_.size() - kHookOutputBytes);
  });
  connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    Ended("could not be started: " + process->errorString().toStdString());
  });
  connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    if (timed_out_) {
      Ended("did not end within " + std::to_string(kHookTimeoutMs / 1000) + " s and was stopped");
    } else if (status == QProcess::CrashExit) {
      Ended("ended abnormally");
    } else if (code != 0) {
      Ended("ended with status " + std::to_string(code));
    } else {
      Ended({});
    }
  });
  QTimer::singleShot(kHookTimeoutMs, process, [this, process] {
    timed_out_ = true;
    process->kill();
  });
  process_->start();
}

void Hooks::Ended(const std::string& problem) {
  if (!problem.empty() && say_) {
    std::string line = running_what_ + ": " + problem;
    const std::string last = LastLine(output_);
    if (!last.empty()) line += " (\"" + last + "\")";
    say_(line);
  }
  // Destroyed once its own signal has returned.
  if (process_) {
    process_->disconnect(this);
    process_.release()->deleteLater();
  }
  StartNext();
}

}  // namespace vardolin::provision
