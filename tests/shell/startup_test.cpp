// Start-up and shutdown of the real program, in-process: the real window and
// the real serial-port component, a pseudo-terminal standing for the unit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/support/deadline.h"
#include "app/startup.h"
#include "platform/simulator_ports.h"
#include "platform/guard.h"
#include "platform/port_chooser.h"
#include "tests/platform/pty_peer.h"
#include "ui/tform1.h"

namespace vardolin::testing {
namespace {

// Each test fills a ProgramOptions with paths inside a Fixture's temporary directory, calls
// RunProgram and judges the run by its status and, where it matters, by the collected errors and
// the settings file left behind. RunProgram returns only when the run is over, so whatever must be
// seen while a window is up is copied into locals by a callback and asserted afterwards. The
// chooser callback picks a port by number, and on_shown then gets the form, talks to the
// pseudo-terminal and closes the form to end the run. Simulated ports must be published before
// RunProgram is called.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The reporter installed here keeps a pointer to this object, so the fixture has to outlive the
// RunProgram call whose errors it collects.
struct Fixture {
  QTemporaryDir dir;
  std::filesystem::path ini() const { return dir.path().toStdString() + "/vardolin.ini"; }
  std::string folder() const { return dir.path().toStdString() + "/sims"; }
  std::vector<std::string> errors;
  Fixture() {
    std::filesystem::create_directory(folder());
    // Replaces the whole mode, so the folder ends at 0700 whatever the umask had left to group and
    // others.
    std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
    SetErrorReporter([this](const std::string& m) { errors.push_back(m); });
  }
  // Drops the lambda that holds this before the errors vector is destroyed; a later report would
  // otherwise write into a dead fixture.
  ~Fixture() { SetErrorReporter({}); }
};

TEST(Startup, CancelledChooserEndsWithAnErrorAndNoWindowNoSettingsFile) {
  Fixture f;
  ProgramOptions options;
  // An empty optional stands for Cancel; a chosen port would be its number.
  options.chooser = [](const std::vector<PortEntry>&) { return std::nullopt; };
  options.simulator_folder = f.folder();
  options.settings_path = f.ini();
  bool shown = false;
  options.on_shown = [&](TForm1&, ComPort&) { shown = true; };
  EXPECT_EQ(RunProgram(*qApp, options), 1);
  EXPECT_FALSE(shown);
  ASSERT_EQ(f.errors.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(f.ini()));
}

// The program's own chooser (no chooser handed in) is set in the window's
// font, as are its controls.
TEST(Startup, TheChooserShowsInTheWindowsFont) {
  Fixture f;
  ProgramOptions options;
  options.simulator_folder = f.folder();
  options.settings_path = f.ini();
  std::optional<QFont> chooser_font, list_font, window_font;
  // The chooser blocks inside RunProgram, so only a timer served by its modal event loop can look
  // at it. Ticks before it appears return early, and the reject at the end lets the run finish.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* chooser = qobject_cast<PortChooser*>(QApplication::activeModalWidget());
    if (chooser == nullptr) return;
    chooser_font = chooser->font();
    if (auto* list = chooser->findChild<QComboBox*>("Ports")) list_font = list->font();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* form = qobject_cast<TForm1*>(widget)) window_font = form->font();
    }
    chooser->reject();
  });
  poll.start(10);
  EXPECT_EQ(RunProgram(*qApp, options), 1);  // cancelled
  // A list or window that was not found leaves its optional empty; stopping here keeps the
  // dereferences below valid.
  ASSERT_TRUE(chooser_font && list_font && window_font);
  EXPECT_EQ(window_font->family(), "Liberation Sans");
  EXPECT_EQ(*chooser_font, *window_font);
  EXPECT_EQ(*list_font, *window_font);
  // Without this, the equalities above would also hold if every widget merely fell back to the
  // application's default font.
  EXPECT_NE(*chooser_font, QApplication::font());
}

TEST(Startup, OpenedPortGetsAteFirstAndTheWindowShowsAtTheStoredPlace) {
  Fixture f;
  {
    std::ofstream ini(f.ini(), std::ios::binary);
    ini << "; kept as it is\r\n[Form]\r\nTop=40\r\nLeft=-30\r\n[Other]\r\nx=1\r\n";
  }
  PtyPeer unit;
  const PortPublication published(f.folder(), "sim-1", unit.device());
  ProgramOptions options;
  // The return type is spelled out because the two returns, a number and nullopt, would not deduce
  // to one type. Matching by device makes other listed ports harmless.
  options.chooser = [&](const std::vector<PortEntry>& entries) -> std::optional<int> {
    for (const auto& e : entries)
      if (e.device == unit.device()) return e.number;
    return std::nullopt;
  };
  options.simulator_folder = f.folder();
  options.settings_path = f.ini();
  std::string first_bytes, after_ok;
  QPoint where;
  bool pc_transfer_visible = true;
  options.on_shown = [&](TForm1& form, ComPort&) {
    // Five bytes are exactly "ATE" with its CR and LF; the unit answers OK only after taking them.
    first_bytes = unit.Read(5);
    where = form.pos();
    pc_transfer_visible = form.control("PCTransfer")->isVisible();
    unit.Write("\r\nOK\r\n");
    // Once the OK is taken the load button works; nothing else may have
    // been sent before its read (no SMS-centre question).
    auto* load = qobject_cast<QPushButton*>(form.control("LoadPHONE"));
    (void)QTest::qWaitFor([&] {
      // Repeated until a line feed arrives. Reading byte by byte keeps whatever was sent ahead of
      // the load command in after_ok, and a timeout shows up as a mismatch there.
      if (load->isEnabled()) QTest::mouseClick(load, Qt::LeftButton);
      after_ok += unit.Read(1, 20);
      return after_ok.find('\n') != std::string::npos;
    }, vardolin::testing::kDeadlineMs);
    form.close();
  };
  EXPECT_EQ(RunProgram(*qApp, options), 0);
  EXPECT_EQ(first_bytes, "ATE\r\n");
  EXPECT_EQ(where, QPoint(0, 40));  // a negative coordinate is shown as 0
  EXPECT_FALSE(pc_transfer_visible);
  EXPECT_EQ(after_ok, "AT+CPBR=1,100\r\n");
  EXPECT_TRUE(f.errors.empty());
  const std::string written = ReadFile(f.ini());
  // rfind from position 0 is a starts-with test: the comment line and [Other] survive in place,
  // while Left goes from -30 to the 0 at which the window was shown.
  EXPECT_EQ(written.rfind("; kept as it is\r\n[Form]\r\nTop=40\r\nLeft=0\r\n[Other]\r\nx=1\r\n", 0), 0u)
      << written;
  // The seeded file had no such section, so the run itself must have added it.
  EXPECT_NE(written.find("[Language]\r\nLanguage=English\r\n"), std::string::npos);
  EXPECT_NE(written.find("Monitor=Monitoring serial comunication in Kestrune."), std::string::npos);
}

TEST(Startup, APortThatDoesNotOpenOffersTheChooserAgain) {
  // The first choice does not open (a locked pseudo-terminal); the chooser
  // comes again after the error box. Then the unit's port, or Cancel.
  for (const bool cancel_second : {false, true}) {
    SCOPED_TRACE(cancel_second ? "cancelled the second time" : "the unit's port the second time");
    Fixture f;
    PtyPeer locked(false), unit;
    const PortPublication published_locked(f.folder(), "sim-locked", locked.device());
    const PortPublication published_unit(f.folder(), "sim-unit", unit.device());
    int chooser_shown = 0;
    ProgramOptions options;
    options.chooser = [&](const std::vector<PortEntry>& entries) -> std::optional<int> {
      ++chooser_shown;
      // The count is already raised: call 1 wants the locked device, call 2 the unit's, unless
      // this pass cancels.
      const std::string& wanted = chooser_shown == 1 ? locked.device() : unit.device();
      if (chooser_shown > 1 && cancel_second) return std::nullopt;
      for (const auto& e : entries)
        if (e.device == wanted) return e.number;
      return std::nullopt;
    };
    options.simulator_folder = f.folder();
    options.settings_path = f.ini();
    std::string first_bytes;
    bool shown = false;
    options.on_shown = [&](TForm1& form, ComPort&) {
      shown = true;
      first_bytes = unit.Read(5);
      form.close();
    };
    const int status = RunProgram(*qApp, options);
    ASSERT_EQ(chooser_shown, 2);
    // Guards the indexing of errors[0] below.
    ASSERT_GE(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0].rfind("Cannot open COM", 0), 0u) << f.errors[0];
    EXPECT_NE(f.errors[0].find(locked.device()), std::string::npos) << f.errors[0];
    if (cancel_second) {
      EXPECT_EQ(status, 1);
      EXPECT_FALSE(shown);
      // One message for the failed open and one for the cancelled choice; the other pass has only
      // the first.
      ASSERT_EQ(f.errors.size(), 2u);
      EXPECT_EQ(f.errors[1], "No serial port was chosen.");
      EXPECT_FALSE(std::filesystem::exists(f.ini()));
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(shown);
      EXPECT_EQ(f.errors.size(), 1u);
      EXPECT_EQ(first_bytes, "ATE\r\n");
    }
  }
}

TEST(Startup, UnwritableSettingsFileKeepsTheWindowOpen) {
  Fixture f;
  PtyPeer unit;
  const PortPublication published(f.folder(), "sim-1", unit.device());
  std::filesystem::create_directory(f.ini());  // cannot be written as a file, also by root
  ProgramOptions options;
  options.chooser = [&](const std::vector<PortEntry>& e) -> std::optional<int> {
    return e.empty() ? std::nullopt : std::optional<int>(e.back().number);
  };
  options.simulator_folder = f.folder();
  options.settings_path = f.ini();
  bool still_visible = false;
  options.on_shown = [&](TForm1& form, ComPort&) {
    // This close cannot save, so the form must stay up. Visibility is sampled before the obstacle
    // goes and the second close succeeds.
    form.close();
    still_visible = form.isVisible();
    std::filesystem::remove(f.ini());  // now the file can be written
    form.close();
  };
  EXPECT_EQ(RunProgram(*qApp, options), 0);
  EXPECT_TRUE(still_visible);
  // Exactly one message: the second close saved without a complaint.
  ASSERT_EQ(f.errors.size(), 1u);
  EXPECT_EQ(f.errors[0], "Unable to write to " + f.ini().string());
  EXPECT_TRUE(std::filesystem::is_regular_file(f.ini()));
}

}  // namespace
}  // namespace vardolin::testing
