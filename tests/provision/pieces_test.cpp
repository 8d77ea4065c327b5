// The pieces of a run that need no unit: the ports named on the command
// line found in the port list, the values of the data file cleaned as the
// window's edits clean them, and the progress display.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>

#include "provision/headless_surfaces.h"
#include "provision/port_targets.h"
#include "provision/progress_view.h"

namespace vardolin::provision {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// COM1 a built-in UART, COM2 a USB adapter with its by-id link, COM3 and
// COM4 two simulators.
std::vector<PortEntry> SomePorts() {
  // The entry at index i is COM(i + 1). The tests below reach for entries by index and expect
  // numbers, so the order here matters to them.
  std::vector<PortEntry> entries(4);
  entries[0].number = 1;
  entries[0].device = entries[0].open_path = "/dev/ttyS0";
  entries[1].number = 2;
  entries[1].device = "/dev/ttyUSB0";
  // The adapter is opened through its by-id link while device keeps the tty name, which lets the
  // tests name one port by either path.
  entries[1].open_path = entries[1].identity.by_id = "/dev/serial/by-id/usb-FTDI_X_A5-if00-port0";
  entries[1].identity.kind = PortKind::kUsbAdapter;
  entries[1].serial_number = "A5";
  // Index 2 becomes COM3 on /dev/pts/9 with the link unit1, and index 3 becomes COM4 on
  // /dev/pts/10 with the link unit2. The unit's number is therefore two less than its COM number.
  for (int i : {2, 3}) {
    entries[i].number = i + 1;
    entries[i].device = "/dev/pts/" + std::to_string(7 + i);
    entries[i].open_path = entries[i].identity.simulator_link =
        "/run/user/1000/kestrune-sim/unit" + std::to_string(i - 1);
    entries[i].identity.kind = PortKind::kSimulator;
  }
  return entries;
}

// Another by-id link to the adapter, as a second link of the same device.
std::string FakeRealPath(const std::string& path) {
  // Stands in for the lookup of links, so the tests do not depend on the devices of the machine
  // they run on. A path it does not know gives an empty string.
  return path == "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0" ? "/dev/ttyUSB0" : "";
}

// Keeps the order of the targets, because the tests check the order in which ports are taken as
// well as which ones.
std::vector<int> Numbers(const std::vector<PortTarget>& targets) {
  std::vector<int> numbers;
  for (const PortTarget& target : targets) numbers.push_back(target.entry.number);
  return numbers;
}

// Named ports come first, in the order given, and --all-simulators then adds the simulators not
// yet taken. So "unit2" with all simulators gives 4, 3: COM4 was named, COM3 follows, and COM4 is
// not taken twice.
TEST(ProvisionPorts, EveryWayOfNamingAPortFindsIt) {
  const struct {
    std::vector<std::string> given;
    bool all_simulators;
    std::vector<int> numbers;
  } cases[] = {
      {{"COM2"}, false, {2}},
      {{"com3"}, false, {3}},
      {{"/dev/ttyUSB0"}, false, {2}},
      {{"/dev/serial/by-id/usb-FTDI_X_A5-if00-port0"}, false, {2}},
      {{"usb-FTDI_X_A5-if00-port0"}, false, {2}},
      {{"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"}, false, {2}},
      {{"/dev/pts/10"}, false, {4}},
      {{"/run/user/1000/kestrune-sim/unit1"}, false, {3}},
      {{"unit2", "COM1"}, false, {4, 1}},
      {{}, true, {3, 4}},
      {{"unit2"}, true, {4, 3}},
      {{"COM2"}, true, {2, 3, 4}},
  };
  for (const auto& c : cases) {
    // The given names are printed with a failure, since the cases of this loop have no names of
    // their own.
    EXPECT_EQ(Numbers(ResolvePorts(c.given, c.all_simulators, SomePorts(), &FakeRealPath)),
              c.numbers)
        << ::testing::PrintToString(c.given);
  }
}

TEST(ProvisionPorts, ANameThatIsNotInTheListOrTwiceIsRefused) {
  const struct {
    std::vector<std::string> given;
    bool all_simulators;
    // Each case brings its own port list, because two of the refusals depend on it: an empty list,
    // and one that holds just the built-in UART and so no simulator.
    std::vector<PortEntry> entries;
    const char* message;
  } cases[] = {
      {{"COM9"}, false, SomePorts(), "No port 'COM9': the ports are COM1 (/dev/ttyS0), COM2"},
      {{"/dev/ttyUSB1"}, false, SomePorts(), "No port '/dev/ttyUSB1'"},
      {{"unit9"}, false, SomePorts(), "No port 'unit9'"},
      {{"COM2", "/dev/ttyUSB0"},
       false,
       SomePorts(),
       "'/dev/ttyUSB0' and 'COM2' are the same port, COM2 (/dev/ttyUSB0)"},
      {{"COM1"}, false, {}, "the port list is empty"},
      {{}, true, {SomePorts()[0]}, "No kestrune-sim is running"},
      // A port name with control characters is shown without them.
      {{"COM\x1b[2J9"}, false, SomePorts(), "No port 'COM[2J9'"},
  };
  for (const auto& c : cases) {
    try {
      ResolvePorts(c.given, c.all_simulators, c.entries, &FakeRealPath);
      // ADD_FAILURE records the failure and goes on, so one accepted line does not hide the cases
      // after it.
      ADD_FAILURE() << "accepted " << ::testing::PrintToString(c.given);
    } catch (const PortLookupError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
}

TEST(ProvisionPorts, AByIdNameAndASimulatorOfTheSameNameAreAmbiguous) {
  std::vector<PortEntry> entries = SomePorts();
  // The simulator's link now ends in the same name as the adapter's by-id link, so the bare name
  // fits both COM2 and COM4. It is refused rather than settled by the order of the list.
  entries[3].identity.simulator_link = "/run/user/1000/kestrune-sim/usb-FTDI_X_A5-if00-port0";
  EXPECT_THROW(ResolvePorts({"usb-FTDI_X_A5-if00-port0"}, false, entries, &FakeRealPath),
               PortLookupError);
  // The same entry is still found by a name that fits it alone.
  EXPECT_EQ(Numbers(ResolvePorts({"COM4"}, false, entries, &FakeRealPath)), std::vector<int>{4});
}

TEST(ProvisionPorts, AllUsbTakesEveryAdapterAfterTheNamedPortsAndTheSimulators) {
  std::vector<PortEntry> entries = SomePorts();
  // The second adapter starts as a copy of COM2, and the lines below replace its number and paths.
  // The serial number stays "A5", so the two are told apart without it.
  entries.push_back(entries[1]);
  entries.back().number = 5;
  entries.back().device = "/dev/ttyUSB1";
  entries.back().open_path = entries.back().identity.by_id =
      "/dev/serial/by-id/usb-FTDI_X_B7-if00-port0";
  // The longer form of the call takes the wish for all USB adapters as its third argument, between
  // the simulators and the list.
  EXPECT_EQ(Numbers(ResolvePorts({}, false, true, entries, &FakeRealPath)),
            (std::vector<int>{2, 5}));
  // COM5 comes first because it was named, then the simulators 3 and 4, then the adapter that is
  // left, COM2. COM5 is an adapter as well but is not taken a second time.
  EXPECT_EQ(Numbers(ResolvePorts({"COM5"}, true, true, entries, &FakeRealPath)),
            (std::vector<int>{5, 3, 4, 2}));
  // The built-in UART is never taken unless named.
  std::vector<PortEntry> uart_only = {SomePorts()[0]};
  // Finding no adapter is an error and not an empty result, so a run cannot start with nothing to
  // do.
  EXPECT_THROW(ResolvePorts({}, false, true, uart_only, &FakeRealPath), PortLookupError);
  EXPECT_EQ(FindPort("unit1", entries, &FakeRealPath)->number, 3);
  // Where ResolvePorts throws for an unknown name, FindPort returns an empty optional, and the
  // caller decides what that means.
  EXPECT_FALSE(FindPort("unit9", entries, &FakeRealPath).has_value());
}

// Values by line of the data file, counted from 0: MASTER numbers from 0, TEST numbers from 8,
// then number and text in turn for the six messages, and the credit code at 28. Message n has its
// number at 14 + 2n and its text at 15 + 2n, so message 6 is at 26 and 27.
DataFileValues Values() {
  DataFileValues values;
  values[0] = " +420 601 ";           // MASTER1: blanks trimmed, cut at the inner blank
  values[1] = "12345678901234567";    // MASTER2: cut to 13
  values[8] = "x";                    // TEST1: one character stays as it is
  values[16] = "+420603000001";       // SMSPhone1
  values[17] = "Credit check";        // SMSText1: gets its leading blank
  values[26] = "#31#";                // SMSPhone6
  values[27] = "Input 3 \"quoted\"";  // SMSText6: cut at the quote
  values[28] = "*100#";               // Credit, the last line
  return values;
}

TEST(ProvisionValues, TheDataFileIsCleanedAsTheWindowsEditsCleanIt) {
  HeadlessValues values;
  values.Load(Values());
  // Entries are counted from 1 and not in the order of the file's lines: 1 is the first MASTER
  // number, 9 the first TEST number, and 17 the credit code from the last line.
  EXPECT_EQ(values.EntryText(1), "+420");
  EXPECT_EQ(values.EntryText(2), "1234567890123");
  EXPECT_EQ(values.EntryText(9), "x");
  EXPECT_EQ(values.EntryText(17), "*100#");
  EXPECT_EQ(values.Recipient(1), "+420603000001");
  EXPECT_EQ(values.Text(1), " Credit check");
  EXPECT_EQ(values.Recipient(6), "#31#");
  // The blank before the quote stays: the text is cut there and not trimmed afterwards.
  EXPECT_EQ(values.Text(6), " Input 3 ");
  // An empty text gets no leading blank, so an unused message stays empty.
  EXPECT_EQ(values.Text(2), "");
  // What the unit's answers put there is cleaned the same way.
  values.SetEntryText(3, "112abc");
  EXPECT_EQ(values.EntryText(3), "112");
  values.SetText(3, "Lift 2 \xe9");
  // The byte outside ASCII does not get through, the blank before it does, and the leading blank
  // is added here as on loading.
  EXPECT_EQ(values.Text(3), " Lift 2 ");
  // Entry 18 is one past the last, and message 0 lies before the first. Both throw instead of
  // reaching a neighbouring value.
  EXPECT_THROW(values.EntryText(18), Error);
  EXPECT_THROW(values.SetText(0, "x"), Error);
}

// What the display wrote, from a stream in memory.
class Screen {
 public:
  // open_memstream keeps the addresses of buffer_ and size_ and writes to them later, so the
  // object has to stay where it was made.
  Screen() : file_(::open_memstream(&buffer_, &size_)) {}
  ~Screen() {
    // Closing comes first: it can still write to the buffer and move it, and the stream leaves it
    // to its user to free.
    std::fclose(file_);
    std::free(buffer_);
  }
  std::FILE* file() { return file_; }
  std::string Take() {
    // buffer_ and size_ are brought up to date only by a flush or a close, so reading them without
    // this would give stale text.
    std::fflush(file_);
    std::string text(buffer_, size_);
    // The next text starts again at the front of the buffer. The flush after it sets the size
    // back, so that a Take with nothing drawn in between returns an empty string.
    std::rewind(file_);
    std::fflush(file_);
    return text;
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  // Declared last on purpose of order: members are initialised as they are declared, and the
  // defaults of the other two would otherwise overwrite what open_memstream stored in them.
  std::FILE* file_;
};

UnitRecord Ended(int unit, UnitOutcome outcome, std::string reason = {}) {
  UnitRecord record;
  record.unit = unit;
  record.outcome = outcome;
  record.reason = std::move(reason);
  return record;
}

TEST(ProvisionProgress, OnATerminalEachUnitHasOneLineRedrawnInPlace) {
  using Clock = ProgressView::Clock;
  Screen screen;
  // The three flags are, in order, a terminal that can be redrawn, colour, and the layout of a
  // station.
  ProgressView view(screen.file(), {true, false, false});
  view.SetTitle("3 units");
  // Units are numbered from 1 in the order they are added; Started, Progress and Finished refer to
  // them by that number.
  view.Add("COM2 (/dev/pts/3) A17");
  view.Add("COM10 (/dev/pts/12)");
  // The view is handed every time it needs and the test makes them up, so the durations on the
  // screen are exact and nothing has to wait.
  const Clock::time_point start{};
  const TerminalSize size{60, 24};
  view.Started(1, start);
  view.Progress({1, 3, 4, "Save PBook", "7 of 19, writing MASTER6 with a long text behind it"},
                start + std::chrono::milliseconds(12345));
  // Lines are cut to one column less than the width, here 59, which is why "Save PBook" loses its
  // last letter. 12345 ms are shown as 12.3 s.
  view.Redraw(start + std::chrono::milliseconds(12345), size);
  EXPECT_EQ(screen.Take(),
            "\r\x1b[2K3 units\n"
            "\r\x1b[2K0 verified, 0 failed, 0 interrupted, 1 running, 1 waiting\n"
            "\r\x1b[2K ...  COM2 (/dev/pts/3) A17  step 3 of 4  12.3 s  Save PBoo\n"
            "\r\x1b[2K      COM10 (/dev/pts/12)    waiting\n"
            "\x1b[J");
  // Nothing changed: nothing drawn.
  view.Redraw(start + std::chrono::milliseconds(12349), size);
  // 4 ms later the time still reads 12.3 s, so the frame is the same and not even a cursor
  // movement is written.
  EXPECT_EQ(screen.Take(), "");
  view.Finished(Ended(1, UnitOutcome::kFailed, "MASTER3 refused: ERROR"),
                start + std::chrono::milliseconds(15000));
  view.Redraw(start + std::chrono::milliseconds(16000), size);
  // The cursor goes up by the four lines drawn last time, and each is cleared and written over.
  // The time stays at 15.0 s although a second has passed, because it stopped when the unit
  // finished.
  EXPECT_EQ(screen.Take(),
            "\r\x1b[4A"
            "\r\x1b[2K3 units\n"
            "\r\x1b[2K0 verified, 1 failed, 0 interrupted, 0 running, 1 waiting\n"
            "\r\x1b[2K FAIL COM2 (/dev/pts/3) A17  15.0 s  failed: MASTER3 refuse\n"
            "\r\x1b[2K      COM10 (/dev/pts/12)    waiting\n"
            "\x1b[J");
  // A new size: the screen is cleared and the table drawn from its top, to
  // the new width.
  view.Redraw(start + std::chrono::milliseconds(16000), {30, 24});
  // The time is the same as in the last drawing, so it is the new size alone that causes this one.
  // At 30 columns each line is cut to 29.
  EXPECT_EQ(screen.Take(),
            "\x1b[H\x1b[2J"
            "\r\x1b[2K3 units\n"
            "\r\x1b[2K0 verified, 1 failed, 0 inter\n"
            "\r\x1b[2K FAIL COM2 (/dev/pts/3) A17  \n"
            "\r\x1b[2K      COM10 (/dev/pts/12)    \n"
            "\x1b[J");
}

TEST(ProvisionProgress, OnASmallTerminalFailuresStayOnTheScreen) {
  using Clock = ProgressView::Clock;
  Screen screen;
  ProgressView view(screen.file(), {true, true, false});
  // Unit i is on COM(i + 2), so that a mix-up of unit and port numbers shows in the expected
  // lines.
  for (int i = 1; i <= 40; ++i) view.Add("COM" + std::to_string(i + 2));
  const Clock::time_point start{};
  for (int i = 1; i <= 40; ++i) view.Started(i, start);
  for (int i = 1; i <= 30; ++i) {
    // Units 3, 13 and 23 fail, which are COM5, COM15 and COM25. The other 27 of the first 30 pass,
    // and units 31 to 40 keep running.
    view.Finished(Ended(i, i % 10 == 3 ? UnitOutcome::kFailed : UnitOutcome::kVerified,
                        i % 10 == 3 ? "slot " + std::to_string(i) + " missing" : ""),
                  start + std::chrono::seconds(i));
  }
  // 80 x 10: a line for the counts, nine for units; the last row of the
  // screen stays free.
  const std::vector<std::string> frame = view.Frame(start + std::chrono::seconds(40), {80, 10});
  // Nine lines: the counts, three failures, four running units from COM33 to COM36, and a last one
  // for the six that did not fit. Passed units appear only in the counts.
  ASSERT_EQ(frame.size(), 9u);
  EXPECT_EQ(frame[0], "27 verified, 3 failed, 0 interrupted, 10 running");
  // The three failures first, whatever scrolled by; then the running units
  // as far as they fit.
  EXPECT_THAT(frame[1], ::testing::StartsWith(" FAIL COM5 "));
  EXPECT_THAT(frame[2], ::testing::StartsWith(" FAIL COM15 "));
  EXPECT_THAT(frame[3], ::testing::StartsWith(" FAIL COM25 "));
  EXPECT_THAT(frame[4], ::testing::StartsWith(" ...  COM33 "));
  EXPECT_EQ(frame[8], "      and 6 more running");
  // The text here is plain ASCII, so its size in bytes is its width in columns.
  for (const std::string& line : frame) EXPECT_LE(line.size(), 79u) << line;
  // In colour the verdict is a block of its own.
  view.Redraw(start + std::chrono::seconds(40), {80, 10});
  // Frame gives the bare text and Redraw adds the colours, so escape sequences do not count
  // towards the width.
  EXPECT_THAT(screen.Take(), HasSubstr("\x1b[1;97;41m FAIL \x1b[0mCOM5 "));
}

TEST(ProvisionProgress, AStationShowsRunningUnitsThenFailuresThenTheNewestPasses) {
  using Clock = ProgressView::Clock;
  Screen screen;
  ProgressView view(screen.file(), {true, true, true});
  view.SetTitle("station");
  const Clock::time_point start{};
  for (int i = 1; i <= 6; ++i) {
    view.Add("unit" + std::to_string(i));
    view.Started(i, start);
    // The sixth unit is left running, so the frame has one of each kind to put in order.
    if (i < 6) {
      view.Finished(Ended(i, i == 2 ? UnitOutcome::kFailed : UnitOutcome::kVerified),
                    start + std::chrono::seconds(i));
    }
  }
  const std::vector<std::string> frame = view.Frame(start + std::chrono::seconds(9), {60, 7});
  // Title and counts leave four lines for units: the running one, the failure, and the two newest
  // passes. Units 3 and 1 passed earlier and drop out.
  ASSERT_EQ(frame.size(), 6u);
  EXPECT_EQ(frame[0], "station");
  EXPECT_THAT(frame[2], ::testing::StartsWith(" ...  unit6"));
  EXPECT_THAT(frame[3], ::testing::StartsWith(" FAIL unit2"));
  EXPECT_THAT(frame[4], ::testing::StartsWith(" PASS unit5"));
  EXPECT_THAT(frame[5], ::testing::StartsWith(" PASS unit4"));
  // A verdict reads from across the room: the whole line is its colour.
  view.Redraw(start + std::chrono::seconds(9), {60, 7});
  // The text is 28 columns wide and is filled with 31 blanks to 59, so the green reaches as far as
  // a full line would.
  EXPECT_THAT(screen.Take(), HasSubstr("\x1b[1;97;42m PASS unit5  5.0 s  verified" +
                                       std::string(31, ' ') + "\x1b[0m"));
}

TEST(ProvisionProgress, ElsewhereEachStepIsOnePlainLine) {
  using Clock = ProgressView::Clock;
  Screen screen;
  ProgressView view(screen.file(), {false, true, false});
  view.Add("COM2 (/dev/pts/3)");
  const Clock::time_point start{};
  view.Started(1, start);
  // A step is written once, when it begins. The second report of step 3 differs only in its detail
  // and adds no line.
  view.Progress({1, 3, 4, "Save PBook", "1 of 19, purging"}, start);
  view.Progress({1, 3, 4, "Save PBook", "2 of 19, writing MASTER1"}, start);
  view.Progress({1, 4, 4, "Save SMSs", "1 of 13, deleting message 1"}, start);
  view.Finished(Ended(1, UnitOutcome::kVerified), start + std::chrono::milliseconds(9870));
  view.Redraw(start, {80, 24});  // draws nothing here
  const std::string text = screen.Take();
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    // Each line starts with the time of day, HH:MM:SS and a blank.
    ASSERT_GE(end - at, 9u);
    // The time of day comes from the real clock and cannot be compared, so its nine characters are
    // dropped. The check before this keeps the length from wrapping around on a line that is too
    // short.
    lines.push_back(text.substr(at + 9, end - at - 9));
  }
  // Starting the unit leaves no line. 9870 ms read 9.8 s, as tenths are cut off and not rounded.
  EXPECT_EQ(lines, (std::vector<std::string>{"COM2 (/dev/pts/3): step 3 of 4, Save PBook",
                                             "COM2 (/dev/pts/3): step 4 of 4, Save SMSs",
                                             "PASS COM2 (/dev/pts/3): verified (9.8 s)"}));
  // Colour was asked for in the flags, yet output that is not a terminal gets no escape sequences.
  EXPECT_THAT(text, Not(HasSubstr("\x1b[")));
}

TEST(ProvisionProgress, TheSummaryNamesEveryUnitThatDidNotPass) {
  std::vector<UnitRecord> records = {Ended(1, UnitOutcome::kVerified),
                                     Ended(2, UnitOutcome::kFailed, "MASTER3 refused: ERROR"),
                                     Ended(3, UnitOutcome::kInterrupted, "stopped (Ctrl+C)")};
  // The names go by position, unit n at index n - 1, so unit 2 is shown as COM3. The unit that
  // passed is counted in the first line and not listed.
  EXPECT_EQ(SummaryLines(records, {"COM2 (/dev/pts/3)", "COM3 (/dev/pts/4) A17", "COM4"}),
            (std::vector<std::string>{"3 units: 1 verified, 1 failed, 1 interrupted.",
                                      "FAIL unit 2 COM3 (/dev/pts/4) A17: MASTER3 refused: ERROR",
                                      "STOP unit 3 COM4: stopped (Ctrl+C)"}));
  // Seven characters are kept, not seven bytes: "ý" takes two bytes in UTF-8, and counting bytes
  // would lose the "s".
  EXPECT_EQ(FitColumns("Výtah stojí", 7), "Výtah s");
}

}  // namespace
}  // namespace vardolin::provision
