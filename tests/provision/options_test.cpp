// The command line of vardolin-provision: what each form sets, and the
// command lines it refuses before anything is opened.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "provision/options.h"

namespace vardolin::provision {
namespace {

using ::testing::HasSubstr;

// One command line the parser must take. The words in args leave out the program's own name, and
// name becomes the tail of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores, as GoogleTest requires.
struct Accepted {
  const char* name;
  std::vector<std::string> args;
  // Looks just at the fields its case is about, so a new option with a new default need not touch
  // the other cases.
  std::function<void(const ProvisionOptions&)> check;
};

// GoogleTest finds this through the type's namespace when it prints the parameter of a case.
// Without it the struct would be shown as raw bytes, since it has no stream operator.
void PrintTo(const Accepted& c, std::ostream* os) {
  *os << c.name;
}

class ProvisionOptionsAccepted : public ::testing::TestWithParam<Accepted> {};

// There is no catch here: if a line is refused, the UsageError leaves the test body, and
// GoogleTest reports it as a failure of that case.
TEST_P(ProvisionOptionsAccepted, SetsWhatItSays) {
  const ProvisionOptions options = ParseProvisionArgs(GetParam().args);
  GetParam().check(options);
}

// A new form of the command line needs one more entry here and no new test body. The lambda at the
// end makes the name from the entry, so that a failing case is listed by its word and not by its
// index.
INSTANTIATE_TEST_SUITE_P(
    Forms, ProvisionOptionsAccepted,
    ::testing::Values(
        Accepted{"Defaults",
                 {"--data", "unit.kvt", "COM3"},
                 [](const ProvisionOptions& o) {
                   EXPECT_EQ(o.data_file, "unit.kvt");
                   EXPECT_EQ(o.ports, std::vector<std::string>{"COM3"});
                   EXPECT_TRUE(o.phonebook);
                   EXPECT_TRUE(o.sms);
                   EXPECT_FALSE(o.verify_only);
                   EXPECT_FALSE(o.all_simulators);
                   // Left unset and not given a number, so the caller can tell "not said" from a
                   // count that was asked for.
                   EXPECT_FALSE(o.jobs.has_value());
                   // The option is given in seconds and kept in milliseconds, so the default is 10
                   // seconds.
                   EXPECT_EQ(o.timeout_ms, 10000);
                   EXPECT_TRUE(o.report.empty());
                   EXPECT_TRUE(o.simulator_folder.empty());
                 }},
        Accepted{"Everything",
                 {"--data=u.kvt", "--all-simulators", "--simulator-folder", "/tmp/p",
                  "--verify-only", "--only", "sms", "--jobs", "4", "--timeout", "2.5", "--report",
                  "r.JSONL", "/dev/ttyUSB0", "usb-FTDI_X-if00-port0"},
                 [](const ProvisionOptions& o) {
                   // The value may be joined with '=' as here or follow as a word of its own, as
                   // in the case above.
                   EXPECT_EQ(o.data_file, "u.kvt");
                   EXPECT_TRUE(o.all_simulators);
                   EXPECT_EQ(o.simulator_folder, "/tmp/p");
                   EXPECT_TRUE(o.verify_only);
                   // --only sms works by switching the phonebook part off; the sms flag simply
                   // keeps its default.
                   EXPECT_FALSE(o.phonebook);
                   EXPECT_TRUE(o.sms);
                   EXPECT_EQ(o.jobs, 4);
                   // 2.5 seconds become 2500 ms, so fractions have to survive the conversion.
                   EXPECT_EQ(o.timeout_ms, 2500);
                   // The ending is matched without regard to case, and the name is kept as it was
                   // typed.
                   EXPECT_EQ(o.report, "r.JSONL");
                   EXPECT_EQ(o.ports,
                             (std::vector<std::string>{"/dev/ttyUSB0", "usb-FTDI_X-if00-port0"}));
                 }},
        Accepted{"LabelsPerPort",
                 {"--data", "u", "COM3=A17", "/dev/ttyUSB0", "unit2=Lift 4"},
                 [](const ProvisionOptions& o) {
                   EXPECT_EQ(o.ports, (std::vector<std::string>{"COM3", "/dev/ttyUSB0", "unit2"}));
                   // labels runs parallel to ports: the word is split at '=', and a port without a
                   // label still takes a place, as an empty string. Were it left out, "Lift 4"
                   // would slide from the third port to the second.
                   EXPECT_EQ(o.labels, (std::vector<std::string>{"A17", "", "Lift 4"}));
                 }},
        Accepted{"OneLabel",
                 {"--data", "u", "--label", "A17", "COM3"},
                 [](const ProvisionOptions& o) {
                   // With a single port, --label A17 COM3 gives the same list as COM3=A17 would.
                   EXPECT_EQ(o.labels, (std::vector<std::string>{"A17"}));
                 }},
        Accepted{"ProductionLine",
                 {"--data", "u", "--station", "--all-usb", "--report", "line-{date}.csv",
                  "--expect-maker", "Cinterion", "--accept-cleaned", "--on-pass", "/usr/bin/beep",
                  "-f", "880", ";", "--on-fail=/usr/local/bin/red-light"},
                 [](const ProvisionOptions& o) {
                   EXPECT_TRUE(o.station);
                   EXPECT_TRUE(o.all_usb);
                   // --all-usb stands in for named ports, so an empty list is no mistake here.
                   EXPECT_TRUE(o.ports.empty());
                   // The parser passes {date} on as it stands and looks only at the ending of the
                   // name.
                   EXPECT_EQ(o.report, "line-{date}.csv");
                   EXPECT_EQ(o.expect_maker, "Cinterion");
                   EXPECT_TRUE(o.accept_cleaned);
                   // Everything up to the lone ';' belongs to the program, so "-f" is not taken
                   // for an option of this command line. The ';' itself is not kept.
                   EXPECT_EQ(o.on_pass, (std::vector<std::string>{"/usr/bin/beep", "-f", "880"}));
                   // Joined with '=', the program is one word and needs no ';' to end it.
                   EXPECT_EQ(o.on_fail, (std::vector<std::string>{"/usr/local/bin/red-light"}));
                 }},
        Accepted{"DryRun",
                 {"--dry-run", "--data", "u", "--all-simulators"},
                 [](const ProvisionOptions& o) { EXPECT_TRUE(o.dry_run); }},
        Accepted{"OnlyPhonebook",
                 {"--only=phonebook", "--data", "u", "--all-simulators"},
                 [](const ProvisionOptions& o) {
                   EXPECT_TRUE(o.phonebook);
                   EXPECT_FALSE(o.sms);
                   // No port is needed on the line, because --all-simulators already says which
                   // units are meant.
                   EXPECT_TRUE(o.ports.empty());
                 }},
        Accepted{"PortsAfterDoubleDash",
                 {"--data", "u", "--", "-odd", "--jobs"},
                 [](const ProvisionOptions& o) {
                   // After "--" even a word that is spelled like an option is a port name, so
                   // "--jobs" neither asks for a value nor sets the job count.
                   EXPECT_EQ(o.ports, (std::vector<std::string>{"-odd", "--jobs"}));
                 }},
        Accepted{"TimeoutBounds",
                 {"--data", "u", "COM1", "--timeout", "0.1"},
                 [](const ProvisionOptions& o) { EXPECT_EQ(o.timeout_ms, 100); }},
        Accepted{"TimeoutWhole",
                 {"--data", "u", "COM1", "--timeout", "3600"},
                 [](const ProvisionOptions& o) { EXPECT_EQ(o.timeout_ms, 3600000); }},
        Accepted{"HelpWinsOverMistakes",
                 {"--bogus", "--help"},
                 [](const ProvisionOptions& o) { EXPECT_TRUE(o.help); }},
        Accepted{
            "Version", {"--version"}, [](const ProvisionOptions& o) { EXPECT_TRUE(o.version); }}),
    [](const auto& info) { return std::string(info.param.name); });

// One command line the parser must refuse. The rest of the line is kept valid, so that the message
// looked for can come only from the mistake under test.
struct Refused {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // part of the error
};

void PrintTo(const Refused& c, std::ostream* os) {
  *os << c.name;
}

class ProvisionOptionsRefused : public ::testing::TestWithParam<Refused> {};

// FAIL returns from the test and does not throw, so it is not swallowed by the catch below. An
// exception of another type is not caught and fails the case too.
TEST_P(ProvisionOptionsRefused, SaysWhy) {
  try {
    ParseProvisionArgs(GetParam().args);
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    // A part of the text is enough, so the wording around it can change without touching the
    // table.
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, ProvisionOptionsRefused,
    ::testing::Values(
        Refused{"NoDataFile", {"COM1"}, "--data FILE is needed"},
        Refused{"NoPort", {"--data", "u"}, "no port given"},
        Refused{"DataWithoutValue", {"COM1", "--data"}, "--data needs a value"},
        Refused{"EmptyDataName", {"--data=", "COM1"}, "the file name is empty"},
        Refused{"DataTwice", {"--data", "a", "--data", "b", "COM1"}, "--data is given twice"},
        Refused{"OnlyWhat", {"--data", "u", "COM1", "--only", "both"}, "neither phonebook nor sms"},
        Refused{"NoJobs", {"--data", "u", "COM1", "--jobs", "0"}, "from 1 to 256"},
        Refused{"TooManyJobs", {"--data", "u", "COM1", "--jobs", "257"}, "from 1 to 256"},
        Refused{"JobsNotANumber", {"--data", "u", "COM1", "--jobs", "4x"}, "not a whole number"},
        Refused{"ZeroTimeout", {"--data", "u", "COM1", "--timeout", "0"}, "from 0.1 to 3600"},
        Refused{
            "TimeoutTooFine", {"--data", "u", "COM1", "--timeout", "1.2345"}, "from 0.1 to 3600"},
        Refused{
            "TimeoutTooLong", {"--data", "u", "COM1", "--timeout", "3600.5"}, "from 0.1 to 3600"},
        Refused{"TimeoutWords", {"--data", "u", "COM1", "--timeout", "ten"}, "from 0.1 to 3600"},
        Refused{"TimeoutNegative", {"--data", "u", "COM1", "--timeout", "-1"}, "from 0.1 to 3600"},
        Refused{"ReportKind",
                {"--data", "u", "COM1", "--report", "out.txt"},
                "must end in .csv or .jsonl"},
        Refused{"ReportInOnePiece", {"--data", "u", "COM1", "--report", "out.json"}, "JSON Lines"},
        Refused{"LabelForMany",
                {"--data", "u", "--label", "A", "COM1", "COM2"},
                "--label is for one unit"},
        Refused{"LabelTwice", {"--data", "u", "--label", "A", "COM1=B"}, "name the same unit"},
        Refused{"SameLabel", {"--data", "u", "COM1=A17", "COM2=A17"}, "given to two ports"},
        Refused{"LabelWithControls", {"--data", "u", "COM1=A\x01"}, "control character"},
        Refused{"EmptyLabel", {"--data", "u", "COM1="}, "the text is empty"},
        Refused{"NoPortBeforeLabel", {"--data", "u", "=A17"}, "no port before the '='"},
        Refused{"LongLabel",
                {"--data", "u", std::string("COM1=") + std::string(65, 'x')},
                "at most 64 bytes"},
        Refused{"StationWithoutReport",
                {"--data", "u", "--station", "--all-simulators"},
                "--station needs --report"},
        Refused{"StationWithoutPorts",
                {"--data", "u", "--station", "--report", "r.csv"},
                "name the ports to watch"},
        Refused{"StationByComNumber",
                {"--data", "u", "--station", "--report", "r.csv", "COM3"},
                "COM numbers go to"},
        Refused{"StationLabel",
                {"--data", "u", "--station", "--report", "r.csv", "unit1=A"},
                "a station sets up many"},
        Refused{
            "ProgramWithoutEnd", {"--data", "u", "COM1", "--on-pass", "beep", "-f"}, "lone ';'"},
        Refused{"ProgramEmpty", {"--data", "u", "COM1", "--on-fail", ";"}, "the program is empty"},
        Refused{
            "ProgramTwice", {"--data", "u", "COM1", "--on-pass=a", "--on-pass=b"}, "given twice"},
        Refused{"MakerEmpty", {"--data", "u", "COM1", "--expect-maker", ""}, "the text is empty"},
        Refused{"UnknownOption", {"--data", "u", "COM1", "--force"}, "unknown option '--force'"},
        Refused{"FlagWithValue", {"--data", "u", "COM1", "--verify-only=yes"}, "takes no value"},
        Refused{"EmptyPort", {"--data", "u", ""}, "empty port name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProvisionOptions, TooManyPortsAreRefused) {
  std::vector<std::string> args = {"--data", "u"};
  // The loop runs up to and including kMaxPorts, which makes one port more than is allowed. The
  // names all differ, so a repeated port cannot be the reason for the refusal.
  for (std::size_t i = 0; i <= kMaxPorts; ++i) args.push_back("COM" + std::to_string(i + 1));
  EXPECT_THROW(ParseProvisionArgs(args), UsageError);
}

}  // namespace
}  // namespace vardolin::provision
