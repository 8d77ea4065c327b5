// Where simulators publish their ports, against another local user: the
// folder must be the user's alone and is never followed, links and lock
// files count only when the user owns them, the simulator never removes what
// is not its own, and a link whose simulator has died is never listed. The
// other user is nobody: a kestrune-sim started as nobody, or a forked child
// that dropped to nobody. The tests run as root, and root's files are the
// victim's.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "platform/error.h"
#include "platform/simulator_ports.h"
#include "tests/support/as_root.h"
#include "tests/unitsim/sim_process.h"

namespace vardolin::unitsim {
namespace {

using namespace vardolin::unitsim::testing;
using ::testing::HasSubstr;
using ::testing::Optional;

// Playing another user (chown, setuid) takes root: an ordinary user's run
// goes through sudo (tests/support/as_root.h).
#define SKIP_UNLESS_ROOT() VARDOLIN_RUN_AS_ROOT("it plays user nobody")

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string MakeFolder(const std::string& path, mode_t mode) {
  std::filesystem::create_directory(path);
  ::chmod(path.c_str(), mode);
  return path;
}

std::vector<std::string> Devices(const std::string& folder) {
  std::vector<std::string> devices;
  for (const PublishedPort& port : ListPublishedPorts(folder)) devices.push_back(port.device);
  return devices;
}

// --- The folder ---------------------------------------------------------------------------

// A folder with a live port in it, then spoilt: from then on no port is
// listed from it and the simulator will not use it.
TEST(SimulatorFolder, OnlyARealFolderOfTheUsersAloneIsUsed) {
  SKIP_UNLESS_ROOT();
  const struct {
    std::string name;
    std::function<void(const std::string& folder)> spoil;
    std::string problem;
  } cases[] = {
      {"open to the group", [](const std::string& f) { ::chmod(f.c_str(), 0750); }, "mode 0750"},
      {"open to everyone", [](const std::string& f) { ::chmod(f.c_str(), 0777); }, "mode 0777"},
      {"another user's",
       [](const std::string& f) { ASSERT_EQ(::chown(f.c_str(), kNobody, kNobody), 0); },
       "belongs to another user (uid 65534)"},
      {"a link to a good folder",
       [](const std::string& f) {
         std::filesystem::rename(f, f + ".real");
         std::filesystem::create_directory_symlink(f + ".real", f);
       },
       "is a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string folder = dir / "ports";
    PseudoTerminal pty;
    const PortPublication publication(folder, "unit", pty.device());
    ASSERT_EQ(Devices(folder), std::vector<std::string>{pty.device()});
    EXPECT_EQ(SimulatorFolderProblem(folder), std::nullopt);

    c.spoil(folder);
    ASSERT_THAT(SimulatorFolderProblem(folder), Optional(HasSubstr(c.problem)));
    EXPECT_TRUE(ListPublishedPorts(folder).empty());
    EXPECT_FALSE(PublishedPortAlive(folder + "/unit"));
    const Finished refused = RunToTheEnd({"--publish-dir", folder, "--port-name", "other"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.output, HasSubstr(c.problem));
    EXPECT_FALSE(Exists(folder + "/other"));
    EXPECT_FALSE(Exists(folder + "/other.lock"));
  }
  TempDir dir;
  WriteFile(dir / "file", "");
  EXPECT_THAT(SimulatorFolderProblem(dir / "file"), Optional(HasSubstr("is not a folder")));
  EXPECT_THAT(SimulatorFolderProblem(dir / "missing"), Optional(HasSubstr("No such file")));
  EXPECT_TRUE(ListPublishedPorts(dir / "missing").empty());
}

// Without XDG_RUNTIME_DIR the folder is /tmp/kestrune-sim-<uid>, where
// another user can be first. Their folder, with their live simulator in it,
// is neither listed nor published in.
TEST(SimulatorFolder, FolderPlantedByAnotherUserIsNotUsed) {
  SKIP_UNLESS_ROOT();
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 01777);  // as /tmp is
  const std::string folder = tmp / "kestrune-sim-0";
  SimProcess planted({"--publish-dir", folder, "--port-name", "sim-1"}, {}, kNobody);
  ASSERT_THAT(planted.device(), ::testing::StartsWith("/dev/pts/"));
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  ASSERT_EQ(info.st_uid, kNobody);

  for (const mode_t mode : {0700, 0777}) {
    SCOPED_TRACE(mode);
    ::chmod(folder.c_str(), mode);
    const std::set<std::string> before = Entries(folder);
    EXPECT_TRUE(ListPublishedPorts(folder).empty());
    EXPECT_FALSE(PublishedPortAlive(folder + "/sim-1"));
    const Finished refused = RunToTheEnd({"--publish-dir", folder});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.output, HasSubstr("belongs to another user"));
    EXPECT_EQ(Entries(folder), before);
  }
}

// A folder path that another user turned into a link to a folder of the
// victim's: nothing in it is listed, and the simulator neither deletes the
// victim's file of its port name nor puts its link there.
TEST(SimulatorFolder, FolderThatIsALinkIsNeverFollowed) {
  SKIP_UNLESS_ROOT();
  TempDir victim;  // 0700, root's
  WriteFile(victim / "unit", "precious\n");
  SimProcess live({"--publish-dir", victim.path(), "--port-name", "live"});
  ASSERT_EQ(Devices(victim.path()), std::vector<std::string>{live.device()});

  TempDir shared;
  ::chmod(shared.path().c_str(), 0777);  // writable by all, and not sticky
  const std::string folder = shared / "ports";
  ASSERT_EQ(RunAs(kNobody, [&] {
              return std::string(::symlink(victim.path().c_str(), folder.c_str()) == 0 ? "linked"
                                                                                       : "failed");
            }),
            "linked");

  const std::set<std::string> before = Entries(victim.path());
  EXPECT_TRUE(ListPublishedPorts(folder).empty());
  EXPECT_FALSE(PublishedPortAlive(folder + "/live"));
  const Finished refused = RunToTheEnd({"--publish-dir", folder, "--port-name", "unit"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.output, HasSubstr("is a symbolic link"));
  EXPECT_EQ(ReadFile(victim / "unit"), "precious\n");
  EXPECT_EQ(Entries(victim.path()), before);
  EXPECT_EQ(live.Stop(), 0);
}

// XDG_RUNTIME_DIR comes from the environment: it is used only when it names
// a real folder of the user's that nobody else may enter.
TEST(SimulatorFolder, RuntimeFolderFromTheEnvironmentIsChecked) {
  SKIP_UNLESS_ROOT();
  TempDir dir;
  const std::string good = dir.path();
  const std::string open = MakeFolder(dir / "open", 0755);
  const std::string theirs = MakeFolder(dir / "theirs", 0700);
  ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
  std::filesystem::create_directory_symlink(good, dir / "link");
  const std::string fallback = "/tmp/kestrune-sim-" + std::to_string(::geteuid());
  const struct {
    std::optional<std::string> value;
    std::string folder;
  } cases[] = {
      {std::nullopt, fallback},
      {"", fallback},
      {good, good + "/kestrune-sim"},
      {"relative/run", fallback},
      {open, fallback},
      {theirs, fallback},
      {dir / "link", fallback},
      {dir / "missing", fallback},
  };
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  for (const auto& c : cases) {
    if (c.value) {
      ::setenv("XDG_RUNTIME_DIR", c.value->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(SimulatorPortFolder(), c.folder) << c.value.value_or("(unset)");
  }
  if (restore) {
    ::setenv("XDG_RUNTIME_DIR", restore->c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

// --- Links and lock files -----------------------------------------------------------------

// A live, correct publication, then one part of it changed: the port is no
// longer listed. A link cannot be planted by another user in a folder that
// is the user's alone, so the foreign owner is given with lchown/chown here:
// that is what such a link or lock file would look like.
TEST(SimulatorPorts, OnlyLinksAndLockFilesOfTheUsersOwnAreLive) {
  SKIP_UNLESS_ROOT();
  PseudoTerminal other;
  const struct {
    std::string name;
    std::function<void(const std::string& link)> spoil;
  } cases[] = {
      {"link of another user",
       [](const std::string& link) { ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0); }},
      {"lock file of another user",
       [](const std::string& link) {
         ASSERT_EQ(::chown((link + ".lock").c_str(), kNobody, kNobody), 0);
       }},
      {"no lock file", [](const std::string& link) { ::unlink((link + ".lock").c_str()); }},
      {"link to another device than the lock names",
       [&](const std::string& link) {
         ::unlink(link.c_str());
         ASSERT_EQ(::symlink(other.device().c_str(), link.c_str()), 0);
       }},
      {"link and lock naming a plain file",
       [](const std::string& link) {
         const std::string file = link + ".file";
         WriteFile(file, "");
         ::unlink(link.c_str());
         ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
         WriteFile(link + ".lock", file + "\n");  // the lock is advisory: it can be written
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PseudoTerminal pty;
    const PortPublication publication(dir.path(), "unit", pty.device());
    ASSERT_TRUE(PublishedPortAlive(dir / "unit"));
    c.spoil(dir / "unit");
    EXPECT_TRUE(ListPublishedPorts(dir.path()).empty());
    EXPECT_FALSE(PublishedPortAlive(dir / "unit"));
    EXPECT_EQ(PublishedPortDevice(dir / "unit"), std::nullopt);
  }
}

TEST(SimulatorPorts, OnlyAPseudoTerminalSlaveCountsAsASimulatorDevice) {
  const struct {
    unsigned int major, minor;
    bool slave;
    const char* what;
  } cases[] = {
      {136, 0, true, "/dev/pts/0"},
      {136, 1048575, true, "a high pts number"},
      {143, 7, true, "the last Unix98 slave major"},
      {135, 0, false, "below the slave majors"},
      {144, 0, false, "above them"},
      {128, 0, false, "a pty master (ptmx clone)"},
      {5, 0, false, "/dev/tty"},
      {5, 1, false, "/dev/console"},
      {5, 2, false, "/dev/ptmx"},
      {1, 3, false, "/dev/null"},
      {4, 64, false, "/dev/ttyS0"},
      {188, 0, false, "/dev/ttyUSB0"},
      {166, 0, false, "/dev/ttyACM0"},
      {0, 0, false, "no device"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPseudoTerminalSlave(::makedev(c.major, c.minor)), c.slave) << c.what;
  }
  PseudoTerminal pty;
  struct stat info {};
  ASSERT_EQ(::stat(pty.device().c_str(), &info), 0);
  EXPECT_TRUE(IsPseudoTerminalSlave(info.st_rdev)) << pty.device();
}

// Links to other character devices planted in the folder, each with a lock
// held that names it: never listed, whatever the lock file says.
TEST(SimulatorPorts, LinksToOtherDevicesAreNeverListed) {
  TempDir dir;
  PseudoTerminal pty;
  std::vector<std::unique_ptr<PortPublication>> planted;
  for (const char* device : {"/dev/tty", "/dev/console", "/dev/null", "/dev/zero", "/dev/ptmx"}) {
    const std::string name = std::filesystem::path(device).filename().string();
    planted.push_back(std::make_unique<PortPublication>(dir.path(), name, device));
    EXPECT_FALSE(PublishedPortAlive(dir / name)) << device;
  }
  const PortPublication real(dir.path(), "sim-1", pty.device());
  EXPECT_EQ(Devices(dir.path()), std::vector<std::string>{pty.device()});
  EXPECT_THAT(PublishedPortDevice(dir / "sim-1"), Optional(pty.device()));
}

// --port-name NAME: the simulator takes the name only where that replaces
// nothing but a link of the user's whose simulator has ended.
TEST(SimulatorPorts, PortNameReplacesOnlyAStaleLinkOfTheUsers) {
  SKIP_UNLESS_ROOT();
  const struct {
    std::string name;
    std::function<void(const std::string& folder)> prepare;
    std::string refusal;  // empty: the start succeeds
  } cases[] = {
      {"a file of the user's",
       [](const std::string& f) { WriteFile(f + "/unit", "precious\n"); },
       "is not a simulator link of yours"},
      {"a folder", [](const std::string& f) { MakeFolder(f + "/unit", 0700); },
       "is not a simulator link of yours"},
      {"a link of another user",
       [](const std::string& f) {
         ASSERT_EQ(::symlink("/dev/null", (f + "/unit").c_str()), 0);
         ASSERT_EQ(::lchown((f + "/unit").c_str(), kNobody, kNobody), 0);
       },
       "is not a simulator link of yours"},
      {"a lock file that is a link",
       [](const std::string& f) {
         WriteFile(f + "/victim", "precious\n");
         ASSERT_EQ(::symlink((f + "/victim").c_str(), (f + "/unit.lock").c_str()), 0);
       },
       "cannot open the lock"},
      {"a lock file of another user",
       [](const std::string& f) {
         WriteFile(f + "/unit.lock", "");
         ASSERT_EQ(::chown((f + "/unit.lock").c_str(), kNobody, kNobody), 0);
       },
       "is not a lock file of yours"},
      {"a stale link of the user's without a lock file",
       [](const std::string& f) { ASSERT_EQ(::symlink("/dev/null", (f + "/unit").c_str()), 0); },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.prepare(dir.path());
    const std::set<std::string> before = Entries(dir.path());
    std::map<std::string, std::string> contents;
    for (const std::string& name : before) contents[name] = ReadFile(dir / name);
    const std::vector<std::string> args = {"--publish-dir", dir.path(), "--port-name", "unit"};
    if (c.refusal.empty()) {
      SimProcess sim(args);
      EXPECT_EQ(Devices(dir.path()), std::vector<std::string>{sim.device()});
      EXPECT_EQ(sim.Stop(), 0);
      EXPECT_TRUE(Entries(dir.path()).empty());
      continue;
    }
    const Finished refused = RunToTheEnd(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.output, HasSubstr(c.refusal));
    EXPECT_EQ(Entries(dir.path()), before) << "nothing added, nothing removed";
    for (const std::string& name : before) EXPECT_EQ(ReadFile(dir / name), contents[name]) << name;
  }
}

TEST(SimulatorPorts, NameOfARunningSimulatorIsRefused) {
  TempDir dir;
  const std::vector<std::string> args = {"--publish-dir", dir.path(), "--port-name", "unit"};
  SimProcess first(args);
  const Finished second = RunToTheEnd(args);
  EXPECT_EQ(second.status, 1);
  EXPECT_THAT(second.output, HasSubstr("another kestrune-sim already serves the port"));
  EXPECT_EQ(Devices(dir.path()), std::vector<std::string>{first.device()});
  RawPort port(first.device());
  EXPECT_EQ(port.Exchange("ATE\r\n"), "ATE\r\r\nOK\r\n");
  EXPECT_EQ(first.Stop(), 0);
}

// --- Liveness -----------------------------------------------------------------------------

// SIGKILL leaves the link and the lock file behind; the port is dead from
// that moment, and the name comes back with the next simulator started
// under it.
TEST(SimulatorPorts, LinkOfAKilledSimulatorIsDeadUntilTheNameComesBack) {
  TempDir dir;
  const std::string link = dir / "unit";
  const std::vector<std::string> args = {"--publish-dir", dir.path(), "--port-name", "unit"};
  auto first = std::make_unique<SimProcess>(args);
  ASSERT_FALSE(first->device().empty());
  EXPECT_THAT(PublishedPortDevice(link), Optional(first->device()));

  EXPECT_EQ(first->Stop(SIGKILL), 128 + SIGKILL);
  first.reset();
  EXPECT_TRUE(Exists(link));
  EXPECT_TRUE(Exists(link + ".lock"));
  EXPECT_TRUE(ListPublishedPorts(dir.path()).empty());
  EXPECT_FALSE(PublishedPortAlive(link));

  SimProcess again(args);
  ASSERT_FALSE(again.device().empty());
  EXPECT_EQ(Devices(dir.path()), std::vector<std::string>{again.device()});
  EXPECT_THAT(PublishedPortDevice(link), Optional(again.device()));
  RawPort port(again.device());
  EXPECT_EQ(port.Exchange("ATE\r\n"), "ATE\r\r\nOK\r\n");

  EXPECT_EQ(again.Stop(), 0);
  EXPECT_FALSE(PublishedPortAlive(link));
  EXPECT_TRUE(Entries(dir.path()).empty()) << "link and lock file removed";
}

// The pseudo-terminal of a killed simulator may be handed to another
// program's terminal under the same /dev/pts/N. Here the device stays while
// the process that published it is killed: its link must be dead all the
// same.
TEST(SimulatorPorts, LinkOfAKilledPublisherIsDeadWhileItsDeviceLivesOn) {
  TempDir dir;
  PseudoTerminal pty;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {
      const PortPublication publication(dir.path(), "unit", pty.device());
      ::raise(SIGKILL);
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the publication failed";
  EXPECT_TRUE(Exists(dir / "unit"));
  EXPECT_EQ(ReadFile(dir / "unit.lock"), pty.device() + "\n");
  EXPECT_TRUE(ListPublishedPorts(dir.path()).empty());
  EXPECT_FALSE(PublishedPortAlive(dir / "unit"));
}

// What the program's own tests do: publish a pseudo-terminal they hold.
TEST(SimulatorPorts, PublicationInProcessLastsAsLongAsItsObject) {
  TempDir dir;
  PseudoTerminal pty;
  {
    const PortPublication publication(dir.path(), "sim-1", pty.device());
    EXPECT_EQ(publication.link(), dir / "sim-1");
    const auto ports = ListPublishedPorts(dir.path());
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].link, dir / "sim-1");
    EXPECT_EQ(ports[0].device, pty.device());
    EXPECT_THROW(PortPublication(dir.path(), "sim-1", pty.device()), Error)
        << "the name is held, also within one process";
    for (const char* bad : {"", ".", "..", "a/b", "x.lock", ".lock"}) {
      EXPECT_THROW(PortPublication(dir.path(), bad, pty.device()), Error) << bad;
    }
  }
  EXPECT_TRUE(ListPublishedPorts(dir.path()).empty());
  EXPECT_TRUE(Entries(dir.path()).empty());
}

// The window lists at most kMaxPublishedPorts simulators; the headless
// program asks for more, and is told how many run, so that none is left
// out without a word.
TEST(SimulatorPorts, AListCutShortSaysHowManySimulatorsRun) {
  TempDir dir;
  std::vector<std::unique_ptr<PseudoTerminal>> terminals;
  std::vector<std::unique_ptr<PortPublication>> publications;
  for (int i = 0; i < 70; ++i) {
    terminals.push_back(std::make_unique<PseudoTerminal>());
    publications.push_back(std::make_unique<PortPublication>(
        dir.path(), "sim-" + std::to_string(100 + i), terminals.back()->device()));
  }
  EXPECT_EQ(ListPublishedPorts(dir.path()).size(), kMaxPublishedPorts);
  std::size_t live = 0;
  EXPECT_EQ(ListPublishedPorts(dir.path(), 256, &live).size(), 70u);
  EXPECT_EQ(live, 70u);
  const std::vector<PublishedPort> two = ListPublishedPorts(dir.path(), 2, &live);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].link, dir / "sim-100");
  EXPECT_EQ(live, 70u);
}

// Asking whether a simulator runs must never hold its lock, not even for a
// moment: a simulator restarted under the name of one that died would find
// the lock taken and refuse to start. Each round leaves what a killed
// simulator leaves (the link and its unlocked lock file) and starts a new
// one over it while another thread keeps asking.
TEST(SimulatorPorts, AskingWhetherASimulatorRunsNeverStandsInTheWayOfARestart) {
  TempDir dir;
  PseudoTerminal pty;
  const std::string link = dir / "unit";
  std::atomic<bool> stop = false;
  std::atomic<int> asked = 0;
  std::thread asker([&] {
    while (!stop) {
      PublishedPortAlive(link);
      ++asked;
    }
  });
  int refused = 0;
  for (int round = 0; round < 1000 || (asked < 1000 && round < 100'000); ++round) {
    ASSERT_EQ(::symlink(pty.device().c_str(), link.c_str()), 0);
    WriteFile(link + ".lock", pty.device() + "\n");
    try {
      const PortPublication restarted(dir.path(), "unit", pty.device());
    } catch (const Error&) {
      ++refused;
      ::unlink(link.c_str());
      ::unlink((link + ".lock").c_str());
    }
  }
  stop = true;
  asker.join();
  EXPECT_EQ(refused, 0);
}

}  // namespace
}  // namespace vardolin::unitsim
