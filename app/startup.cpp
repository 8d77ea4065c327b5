#include "app/startup.h"

#include <QTimer>
#include <QWindow>

#include "app/form_texts.h"
#include "app/language.h"
#include "app/settings.h"
#include "link/commands.h"
#include "link/link_state.h"
#include "platform/error.h"
#include "platform/guard.h"
#include "platform/port_chooser.h"
#include "platform/simulator_ports.h"
#include "platform/thread_pause.h"
#include "platform/translate.h"
#include "ui/tform1.h"

namespace vardolin {

namespace {

// Fits the window onto its screen once it is first on the screen, when the
// window manager has given it its frame (and once more a moment later, for
// a manager that frames it late).
class FitWhenExposed : public QObject {
 public:
  FitWhenExposed(QWindow* window, std::function<void()> fit)
      : QObject(window), fit_(std::move(fit)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && !done_) {
      done_ = true;
      QTimer::singleShot(0, this, [this] { fit_(); });
      QTimer::singleShot(300, this, [this] { fit_(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> fit_;
  bool done_ = false;
};

class Startup {
 public:
  Startup(TForm1& form, LinkState& state, ComPort& port, SettingsLocation settings_path)
      : form_(form),
        texts_(form),
        state_(state),
        port_(port),
        settings_path_(std::move(settings_path)) {}

  // The port number as it stood once the first command went out: not 0
  // means that a port was chosen, opened and handed "ATE".
  int port_number() const { return port_number_; }

  void FormCreate() {
    settings_at_start_ = LoadSettingsFile(settings_path_, texts_, language_name_);
    state_.RxLine.clear();
    port_number_ = port_.ComNumber();
    try {
      // Sent directly, so the port opens itself and asks for a port first.
      // A chosen port that does not open is reported and the chooser shown
      // again; a cancelled chooser ends the start.
      for (;;) {
        try {
          form_.engine().sender().SendDirect(kEchoOff);
          break;
        } catch (const PortError& error) {
          if (port_.ComNumber() == 0) throw;
          port_.SetComNumber(0);  // also keeps the timer's ticks from opening it meanwhile
          ShowErrorBox(error.what());
        }
      }
    } catch (const Error&) {
      // The window will never be shown: stop the timer, whose later ticks
      // would try to open the chosen port again behind the error box.
      form_.timer()->stop();
      throw;
    }
    state_.OperatorName.clear();
    state_.CentreQueried = true;  // the OK to "ATE" must not ask for the centre
    port_number_ = port_.ComNumber();
    form_.control("PCTransfer")->hide();
  }

  void FitOnScreens() { texts_.FitOnScreens(); }

  void FormClose() {
    try {
      SaveSettingsFile(settings_path_, texts_, language_name_, settings_at_start_);
    } catch (const SettingsUnreadable& error) {
      // What cannot be read is not replaced, and must not keep the window
      // from closing either: said once, then the window closes.
      ShowErrorBox(std::string(error.what()) + "\n" +
                   Translate("Settings",
                             "The settings file was left as it is: the window's place "
                             "was not saved."));
    }
  }

 private:
  TForm1& form_;
  FormTexts texts_;
  LinkState& state_;
  ComPort& port_;
  SettingsLocation settings_path_;
  FileRead settings_at_start_ = FileRead::kRead;
  // The value of "Language" in the settings file: a label for the
  // translator, written back at close and used for nothing else.
  std::string language_name_;
  int port_number_ = 0;
};

}  // namespace

// The program's parts, wired as they run: the window's engine takes the
// port's events, a lost device ends the running sequence, and a device that
// is back gets the start-up handshake first.
struct Program::Parts {
  LinkState state;
  ThreadPause pause;
  ComPort port;
  TForm1 form;
  Startup startup;

  explicit Parts(const ProgramOptions& options)
      : port(nullptr, options.chooser ? options.chooser : AskWithDialog(),
             options.sources
                 ? *options.sources
                 : SystemPortSources(options.simulator_folder.empty() ? SimulatorPortFolder()
                                                                      : options.simulator_folder,
                                     SerialByIdFolder())),
        form(state, port, pause),
        startup(form, state, port,
                options.settings_path.empty() ? ResolveSettingsLocation(OwnExecutablePath())
                                              : SettingsLocation(options.settings_path)) {
    // The saved MONITOR log names the port it was taken on.
    form.Monitor->SetPortDescription([this]() -> std::string {
      if (port.ComNumber() == 0) return {};
      return "COM" + std::to_string(port.ComNumber()) + " (" + port.Device() + ")";
    });
    QObject::connect(&port, &ComPort::TriggerAvail, &form, &TForm1::ApdComPort1TriggerAvail);
    QObject::connect(&port, &ComPort::LinkLost, &form, [this](const std::string& message) {
      form.LinkLost();
      // One box per lost connection, shown once the port's own event is done.
      QTimer::singleShot(0, &form, [message] { ShowErrorBox(message); });
    });
    QObject::connect(&port, &ComPort::LinkRestored, &form, [this] { form.LinkRestored(); });
    form.SetLifecycleHooks([this] { startup.FormCreate(); }, [this] { startup.FormClose(); });
  }

  ComPort::Chooser AskWithDialog();
};

// The modal "Select Port" dialog, which looks again through the port's own
// list while it is open, so that the numbers stay those of this run. It is
// set in the window's font: the dialog is part of the window's start, and a
// second font would have to be loaded for it before it can be shown (a few
// milliseconds of the start-up).
ComPort::Chooser Program::Parts::AskWithDialog() {
  return [this](const std::vector<PortEntry>& entries) {
    return PortChooser::Ask(
        entries, [this] { return port.ScanPorts(); }, form.font());
  };
}

Program::Program(const ProgramOptions& options) : parts_(std::make_unique<Parts>(options)) {}
Program::~Program() = default;

void Program::FitOnScreens() {
  parts_->startup.FitOnScreens();
}

bool Program::Start() {
  parts_->form.FormCreate();
  return parts_->startup.port_number() != 0;
}

TForm1& Program::form() {
  return parts_->form;
}
ComPort& Program::port() {
  return parts_->port;
}
LinkState& Program::state() {
  return parts_->state;
}

int RunProgram(QApplication& app, const ProgramOptions& options) {
  QApplication::setApplicationName(kApplicationTitle);
  // Before anything is built: the chooser and the window's menus are in the
  // language of the settings file from their first text on.
  InstallTranslations(app, ReadLanguageName(options.settings_path.empty()
                                                ? ResolveSettingsLocation(OwnExecutablePath())
                                                : SettingsLocation(options.settings_path)));
  Program program(options);
  if (!program.Start()) return 1;
  TForm1& form = program.form();
  form.show();
  if (form.windowHandle() != nullptr) {
    new FitWhenExposed(form.windowHandle(), [&program] { program.FitOnScreens(); });
  }
  if (options.on_shown) {
    QTimer::singleShot(0, &form, [&] { options.on_shown(form, program.port()); });
  }
  app.exec();
  return 0;
}

}  // namespace vardolin
