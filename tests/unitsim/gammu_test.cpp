// An AT client that nobody here wrote, gammu, against kestrune-sim: it must
// take the simulator for a module, identify it and read its SIM.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "tests/unitsim/sim_process.h"

namespace vardolin::unitsim {
namespace {

using namespace vardolin::unitsim::testing;
using ::testing::HasSubstr;

// Tries "gammu" in each PATH directory in order and returns the first one that access() reports
// executable. An empty result means none was found, which SetUp turns into a skip.
std::string FindGammu() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  dirs += ":/usr/bin";
  std::size_t start = 0;
  // The last entry ends at dirs.size(), so start then passes it and the loop stops.
  // "/bin:/usr/bin" has 13 characters: end is 4, start 5, end 13, start 14.
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/gammu";
    // An empty entry, as between two colons, has end equal to start; without that check it would
    // look for "/gammu" in the root directory.
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class UnitsimGammu : public ::testing::Test {
 protected:
  void SetUp() override {
    gammu_ = FindGammu();
    // Skipping here keeps the test body from running, but TearDown still runs, with sim_ null.
    if (gammu_.empty()) GTEST_SKIP() << "gammu is not installed";
    sim_ = std::make_unique<SimProcess>(
        std::vector<std::string>{"--demo", "--publish-dir", dir_.path()});
    ASSERT_FALSE(sim_->device().empty());
    config_ = dir_ / "gammurc";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // gammu opens it.
    std::ofstream(config_) << "[gammu]\n"
                           << "device = " << sim_->device() << "\n"
                           << "connection = at19200\n"
                           << "logfile = " << (dir_ / "gammu.log") << "\n"
                           << "logformat = textall\n";
  }

  void TearDown() override {
    // Null when SetUp skipped; otherwise the simulator must also end with status 0.
    if (sim_) {
      EXPECT_EQ(sim_->Stop(), 0);
    }
  }

  // gammu's output; the run must end by itself, successfully, within a minute.
  std::string Gammu(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {gammu_, "-c", config_};
    argv.insert(argv.end(), args.begin(), args.end());
    // The C locale keeps gammu's output in the English wording the tests match.
    Child gammu(argv, {"LANG=C", "LC_ALL=C", "HOME=" + dir_.path()});
    const std::string out = gammu.AllOutput(60s);
    const int status = gammu.Wait(5s);
    // A fatal assertion cannot be used in a function that returns a value. args must not be empty,
    // as args[0] is printed on failure.
    EXPECT_EQ(status, 0) << "gammu " << args[0] << " (-1: did not end)\n"
                         << out << "\nlog: " << (dir_ / "gammu.log");
    return out;
  }

  TempDir dir_;
  std::string gammu_;
  std::string config_;
  // Declared after dir_, so it is destroyed first, while the directory given to the simulator
  // still exists.
  std::unique_ptr<SimProcess> sim_;
};

TEST_F(UnitsimGammu, IdentifiesTheModule) {
  const std::string out = Gammu({"identify"});
  EXPECT_THAT(out, HasSubstr("Manufacturer         : Kestrune"));
  EXPECT_THAT(out, HasSubstr("KS-100 unit simulator"));
  EXPECT_THAT(out, HasSubstr("Firmware             : unitsim 1.0"));
  EXPECT_THAT(out, HasSubstr("IMEI                 : 490154203237518"));
  EXPECT_THAT(out, HasSubstr("SIM IMSI             : 001010000000001"));
}

TEST_F(UnitsimGammu, ReadsTheSimPhonebook) {
  const std::string out = Gammu({"getallmemory", "SM"});
  // The count rules out extra entries, which the substring checks below would not notice.
  EXPECT_EQ(Count(out, "Memory SM, Location "), 7) << out;
  const char* entries[][2] = {{"+420601234567", "MASTER1"},
                              {"112", "MASTER2"},
                              {"+420602345678", "MASTER3"},
                              {"+420603456789", "TEST1"},
                              {"+420604567890", "TEST2"},
                              {"*101#", "CRED"},
                              {"1", "IO"}};
  for (const auto& entry : entries) {
    EXPECT_THAT(out, HasSubstr("General number       : \"" + std::string(entry[0]) +
                               "\"\nName                 : \"" + entry[1] + "\""));
  }
}

TEST_F(UnitsimGammu, ReadsTheSimMessages) {
  const std::string out = Gammu({"getallsms"});
  EXPECT_THAT(out, HasSubstr("3 SMS parts in 3 SMS sequences"));
  EXPECT_THAT(out, HasSubstr("Remote number        : \"+420601234567\""));
  EXPECT_THAT(out, HasSubstr(" Lift1 stopped"));
  // Location 4 rather than 3 shows that the free place before the third message is kept.
  EXPECT_THAT(out, HasSubstr("Location 4, folder \"Outbox\", SIM memory"));
}

}  // namespace
}  // namespace vardolin::unitsim
