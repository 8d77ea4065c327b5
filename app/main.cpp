// Vardolin: sets up a Kestrune GSM lift-monitoring unit over a serial port.
//
// The command line is read before the toolkit starts, so that --help and
// --version work without a display, and a missing display is told in one line
// instead of the toolkit's abort.
#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/startup.h"
#include "platform/desktop.h"
#include "platform/start_ahead.h"

namespace {

constexpr std::string_view kHelp = R"(Usage: vardolin
       vardolin --help | --version

Sets up the SIM phonebook and the SMS messages of a Kestrune GSM
lift-monitoring unit over a serial port (19200 baud, 8N1). At every start the
program asks for the serial port; it opens its window only when the port
opens.

The window's position and all its captions and hints (the translation) are
kept in the settings file: vardolin.ini beside the program, or
~/.config/vardolin/vardolin.ini for a program installed in a system folder.

Options:
  --help     show this text and exit
  --version  show the program's version and exit

There are no other options; the program is configured through its settings
file. vardolin(1) tells the environment variables it reads.
)";

// Messages of the toolkit while it connects to the display. Kept back, so
// that a failure to connect is told in one line; shown as usual otherwise.
struct StartMessages {
  QtMessageHandler previous = nullptr;
  struct Message {
    QtMsgType type;
    QString text;
  };
  QList<Message> kept;
};
StartMessages* start_messages = nullptr;

void KeepStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    start_messages->kept.push_back({type, text});
    return;
  }
  // The toolkit gives up (it found no display it can use): one line, status 1.
  const char* display = std::getenv("DISPLAY");
  QString reason = text.section('\n', 0, 0);
  for (const auto& message : start_messages->kept) {
    if (message.text.contains("display", Qt::CaseInsensitive)) {
      reason = message.text;
      break;
    }
  }
  std::fprintf(stderr, "vardolin: cannot open the display%s%s: %s\n",
               display != nullptr ? " " : "", display != nullptr ? display : "",
               reason.simplified().toLocal8Bit().constData());
  (void)context;
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("vardolin %s\n", VARDOLIN_VERSION);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr,
                 "vardolin: unknown argument '%s': the only options are --help and --version\n",
                 argv[1]);
    return 2;
  }
  // Without any display the toolkit would abort.
  if (const std::optional<std::string> missing = vardolin::MissingDesktop()) {
    std::fprintf(stderr, "vardolin: %s\n", missing->c_str());
    return 1;
  }

  // The fonts and the port chooser's list are made ready while Qt starts.
  vardolin::StartAhead();
  StartMessages messages;
  start_messages = &messages;
  messages.previous = qInstallMessageHandler(KeepStartMessage);
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.vardolin.Vardolin"));  // Wayland app id
  qInstallMessageHandler(messages.previous);
  start_messages = nullptr;
  for (const auto& message : messages.kept) {
    qt_message_output(message.type, QMessageLogContext(), message.text);
  }
  // The window's first text reads the fonts: not while they are read ahead.
  // And the toolkit may start a child process once the window is built: by
  // then the worker has ended.
  vardolin::FinishStartAhead();
  return vardolin::RunProgram(app, {});
}
