#pragma once
// Start-up and shutdown: builds the window, reads the settings file, opens
// the port by sending the first command, runs the window only when that
// worked, and writes the settings file back when the window is closed.

#include <QApplication>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/com_port.h"

namespace vardolin {

struct ProgramOptions {
  ComPort::Chooser chooser;             // empty: the modal "Select Port" dialog
  std::string simulator_folder;         // empty: where simulators publish by default
  std::optional<PortSources> sources;   // tests: the port lists given instead
  std::filesystem::path settings_path;  // empty: beside the program (or per user)
  // Called with the window once it is shown (tests drive it from here).
  std::function<void(class TForm1&, ComPort&)> on_shown;
};

class TForm1;
struct LinkState;

// The program's window, port and link state, wired as the program runs
// them. The program and the integration tests start it the same way.
class Program {
 public:
  explicit Program(const ProgramOptions& options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Start-up as the window is built: reads the settings file, sends "ATE",
  // which opens the port (asking for one first), and sets the link's
  // starting values. True when a port was opened: the window may be shown.
  // An error on the way has been shown in the error box.
  bool Start();
  // Moves the shown window as far as its whole frame needs to lie within
  // the usable area of its screen.
  void FitOnScreens();

  TForm1& form();
  ComPort& port();
  LinkState& state();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Runs the program; returns when it has ended. The exit code is 0 after the
// window was closed, 1 when no port could be opened and the window was never
// shown.
int RunProgram(QApplication& app, const ProgramOptions& options);

}  // namespace vardolin
