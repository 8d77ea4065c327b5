// The port list behind the chooser, on fake device lists: what each entry
// shows, how numbers stay with a device for the run, which entry is the
// likeliest unit, and how a device is recognised when it comes back.

#include "platform/port_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vardolin {
namespace {

// The system as the test sets it up; the registry reads it at every scan.
struct FakeSystem {
  // What is put here is seen at the next Scan, with no call to tell the registry of the change.
  std::vector<SerialDevice> devices;
  std::vector<ByIdLink> by_id;
  std::vector<PublishedPort> simulators;
  PortSources sources() {
    // The order is devices, by-id links, simulators. The functions hold a pointer to this object,
    // so it must not be moved or destroyed while a registry uses them.
    return {[this] { return devices; }, [this] { return by_id; }, [this] { return simulators; }};
  }
};

// No USB data at all, which is what makes an entry a built-in UART in these tests.
SerialDevice Uart(const std::string& path) { return {path, {}, {}, {}, {}, {}, 0}; }
// Two adapters made here differ only in path, serial number and time, so the serial number alone
// has to tell them apart.
SerialDevice Adapter(const std::string& path, const std::string& serial, std::int64_t appeared = 0) {
  return {path, "FTDI", "FT232R USB UART", serial, 0x0403, 0x6001, appeared};
}

// Looks up by device path, not by the path that is opened. The pointer leads into the caller's
// vector and is lost when that vector is assigned again; it is null if the device is not listed.
const PortEntry* Find(const std::vector<PortEntry>& entries, const std::string& device) {
  for (const PortEntry& e : entries)
    if (e.device == device) return &e;
  return nullptr;
}

TEST(PortList, EntriesShowWhatATechnicianRecognises) {
  FakeSystem system;
  // Given out of order on purpose: the first scan numbers the devices by path, so /dev/ttyACM0
  // becomes COM1 before /dev/ttyS0, and the simulators follow after the devices. The last
  // adapter's product already begins with its maker, so the label names "Prolific" once.
  system.devices = {Uart("/dev/ttyS0"), Adapter("/dev/ttyUSB0", "A50285BI"),
                    {"/dev/ttyACM0", "", "Kestrune GSM modem", "", 0x1234, 0xabcd, 0},
                    {"/dev/ttyUSB1", "Prolific", "Prolific USB-Serial Controller", "", 0x067b,
                     0x2303, 0}};
  system.by_id = {{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                   "/dev/ttyUSB0", 0}};
  system.simulators = {{"/run/user/1000/kestrune-sim/sim-4711", "/dev/pts/7"}};
  PortRegistry registry(system.sources());
  const auto entries = registry.Scan();
  std::vector<std::string> labels;
  for (const PortEntry& e : entries) labels.push_back(EntryLabel(e));
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "COM1  /dev/ttyACM0  Kestrune GSM modem  1234:abcd",
                        "COM2  /dev/ttyS0",
                        "COM3  /dev/ttyUSB0  FTDI FT232R USB UART  0403:6001  serial A50285BI  "
                        "by-id usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                        "COM4  /dev/ttyUSB1  Prolific USB-Serial Controller  067b:2303",
                        "COM5  /dev/pts/7  kestrune-sim sim-4711",
                    }));
  // What each opens: the adapter by its by-id name, the simulator by its
  // link, the others by their path.
  EXPECT_EQ(entries[2].open_path, system.by_id[0].path);
  EXPECT_EQ(entries[4].open_path, system.simulators[0].link);
  EXPECT_EQ(entries[1].open_path, "/dev/ttyS0");
}

TEST(PortList, TextsFromADeviceAreCleanedAndCut) {
  FakeSystem system;
  const std::string long_name(300, 'x');
  // Control characters are dropped, not replaced by a space: "S\tN" becomes "SN". Of the escape
  // sequence only the ESC byte goes, so the harmless text "[2J" stays in the label.
  system.devices = {{"/dev/ttyUSB0", "Evil\r\nCorp\x1b[2J", long_name, "S\tN", 0x0403, 0x6001, 0}};
  PortRegistry registry(system.sources());
  const std::string label = EntryLabel(registry.Scan().at(0));
  EXPECT_EQ(label.find_first_of("\r\n\t\x1b"), std::string::npos) << label;
  EXPECT_NE(label.find("EvilCorp[2J"), std::string::npos) << label;
  EXPECT_NE(label.find("serial SN"), std::string::npos) << label;
  // The bound is on the whole label, so a 300-character product name has to be cut well before it
  // is put in.
  EXPECT_LT(label.size(), 200u) << label;
  EXPECT_NE(label.find("x..."), std::string::npos) << label;

  // A cut never splits a character: "é" is two bytes.
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += "\xc3\xa9";
  // Limits on both sides of a character boundary: with 7 bytes only three whole characters fit, 6
  // bytes, and with 9 only four, 8 bytes. The dots are not counted in the limit.
  for (std::size_t max : {7u, 8u, 9u}) {
    const std::string cut = CleanDeviceText(accents, max);
    // Without this check a result shorter than the dots would make size() - 3 wrap around to a
    // huge number.
    ASSERT_GE(cut.size(), 3u);
    const std::string head = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(head.size() % 2, 0u) << max;
    EXPECT_LE(head.size(), max);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  }
  EXPECT_EQ(CleanDeviceText("short", 8), "short");
}

// Format characters can make a name read otherwise than it is ("sim-1"
// followed by U+202E shows its tail backwards) or hide a part of it: they go,
// with the C1 controls and the line separators; other text stays as it is.
TEST(PortList, FormatAndBidirectionalControlsAreRemoved) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"sim-\xE2\x80\xAEgnp.exe", "sim-gnp.exe"},         // U+202E right-to-left override
      {"a\xE2\x80\xAA" "b\xE2\x80\xAC" "c", "abc"},       // U+202A embedding, U+202C pop
      {"a\xE2\x80\x8B" "b\xE2\x80\x8F" "c", "abc"},       // U+200B zero-width space, U+200F mark
      {"a\xE2\x81\xA0" "b\xE2\x81\xA4" "c", "abc"},       // U+2060 word joiner, U+2064
      {"a\xE2\x81\xA6" "b\xE2\x81\xA9" "c", "abc"},       // U+2066 isolate, U+2069 pop
      {"\xEF\xBB\xBF" "FTDI", "FTDI"},                    // U+FEFF byte-order mark
      {"a\xD8\x9C" "b\xE1\xA0\x8E" "c", "abc"},           // U+061C Arabic mark, U+180E
      {"soft\xC2\xAD" "hyphen", "softhyphen"},            // U+00AD
      {"tag\xF3\xA0\x80\x81\xF3\xA0\x81\x81", "tag"},     // U+E0001, U+E0041 tags
      {"a\xF0\x9D\x85\xB3" "b", "ab"},                    // U+1D173 musical format
      {"a\xC2\x85" "b\xC2\x9B" "c", "abc"},               // U+0085, U+009B C1 controls
      {"line\xE2\x80\xA8" "end\xE2\x80\xA9", "lineend"},  // U+2028, U+2029 separators
      {"Evil\r\nCorp\x1b[2J\x7f", "EvilCorp[2J"},         // control bytes, as before
      // Valid UTF-8 that is no format character stays.
      {"caf\xC3\xA9 \xE2\x82\xAC \xD0\x96 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xD0\x96 \xF0\x9F\x98\x80"},
      {"a\xE2\x80\x8A" "b\xE2\x80\x90" "c", "a\xE2\x80\x8A" "b\xE2\x80\x90" "c"},  // U+200A, U+2010
      // Bytes that are no UTF-8 are kept as they are, as always.
      {"\xFF\xFE" "x\xC3", "\xFF\xFE" "x\xC3"},
      {"\xC0\xAF\xED\xA0\x80\xE2\x80", "\xC0\xAF\xED\xA0\x80\xE2\x80"},  // overlong, surrogate, cut
      // Taking out the line feed makes U+202E of the bytes around it: it goes too.
      {"\xE2\x80\n\xAE", ""},
      {"\xE2\xE2\x80\n\xAE\x80\xAE", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanDeviceText(c.text, 64), c.shown) << c.text;
  // What goes takes no room under the limit.
  EXPECT_EQ(CleanDeviceText("abc\xE2\x80\xAE" "def", 6), "abcdef");
  EXPECT_EQ(CleanDeviceText("abc\xE2\x80\xAE" "defg", 6), "abcdef...");

  // In the chooser: a simulator's link name, an adapter's strings, its by-id name.
  FakeSystem system;
  system.devices = {{"/dev/ttyUSB0", "FT\xE2\x80\xAE" "DI", "USB \xE2\x81\xA6UART\xE2\x81\xA9",
                     "A5\xE2\x80\x8B" "0", 0x0403, 0x6001, 0}};
  system.by_id = {{"/dev/serial/by-id/usb-\xE2\x80\xAE" "FTDI-if00", "/dev/ttyUSB0", 0}};
  system.simulators = {{"/run/user/1/kestrune-sim/sim-\xE2\x80\xAE" "1", "/dev/pts/3"}};
  PortRegistry registry(system.sources());
  const auto entries = registry.Scan();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(EntryLabel(entries[0]),
            "COM1  /dev/ttyUSB0  FTDI USB UART  0403:6001  serial A50  by-id usb-FTDI-if00");
  EXPECT_EQ(EntryLabel(entries[1]), "COM2  /dev/pts/3  kestrune-sim sim-1");
  EXPECT_EQ(entries[1].identity.Describe(), "the simulator port sim-1");
  EXPECT_EQ(entries[0].identity.Describe(), "the USB adapter usb-FTDI-if00");
}

TEST(PortList, NumbersStayWithTheDeviceForTheRun) {
  FakeSystem system;
  system.devices = {Uart("/dev/ttyS0"), Adapter("/dev/ttyUSB0", "A1")};
  system.simulators = {{"/f/sim-b", "/dev/pts/3"}};
  PortRegistry registry(system.sources());
  auto entries = registry.Scan();
  // The numbers are copied out at once, because the pointers from Find do not survive the next
  // assignment to entries.
  const int uart = Find(entries, "/dev/ttyS0")->number;
  const int first_adapter = Find(entries, "/dev/ttyUSB0")->number;
  const int sim_b = Find(entries, "/dev/pts/3")->number;

  // The first adapter is pulled and another one takes /dev/ttyUSB0; a
  // simulator whose link sorts first appears later.
  system.devices = {Uart("/dev/ttyS0"), Adapter("/dev/ttyUSB0", "B2")};
  system.simulators = {{"/f/sim-a", "/dev/pts/4"}, {"/f/sim-b", "/dev/pts/3"}};
  entries = registry.Scan();
  const int second_adapter = Find(entries, "/dev/ttyUSB0")->number;
  EXPECT_NE(second_adapter, first_adapter);
  // Sorting by link decides only among ports that are new in the same scan. A number already given
  // is not shifted, so sim-a comes after sim-b here.
  EXPECT_GT(Find(entries, "/dev/pts/4")->number, sim_b);
  EXPECT_EQ(Find(entries, "/dev/pts/3")->number, sim_b);

  // The first adapter comes back under another path: its number again.
  system.devices = {Uart("/dev/ttyS0"), Adapter("/dev/ttyUSB0", "B2"),
                    Adapter("/dev/ttyUSB1", "A1")};
  entries = registry.Scan();
  EXPECT_EQ(Find(entries, "/dev/ttyUSB1")->number, first_adapter);
  EXPECT_EQ(Find(entries, "/dev/ttyUSB0")->number, second_adapter);
  EXPECT_EQ(Find(entries, "/dev/ttyS0")->number, uart);
  // The list is in strictly rising order of number, which also shows that no number is used twice.
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].number, entries[i].number);

  // A number that is gone is remembered for the message that says so.
  system.devices.clear();
  // Only the two simulators are left.
  EXPECT_TRUE(registry.Scan().size() == 2u);
  ASSERT_TRUE(registry.LastSeen(first_adapter));
  // What is remembered is the latest place of the device, /dev/ttyUSB1, and not the path it had
  // when it got its number.
  EXPECT_EQ(registry.LastSeen(first_adapter)->device, "/dev/ttyUSB1");
  // A number that was not given out has nothing to remember.
  EXPECT_FALSE(registry.LastSeen(99));
}

TEST(PortList, TheLikeliestUnitIsPreselected) {
  auto usb = [](int number, std::int64_t appeared) {
    PortEntry e;
    e.number = number;
    e.identity.kind = PortKind::kUsbAdapter;
    e.appeared_ns = appeared;
    return e;
  };
  auto sim = [](int number) {
    PortEntry e;
    e.number = number;
    e.identity.kind = PortKind::kSimulator;
    return e;
  };
  // Sets neither kind nor time: an entry left at its defaults ranks as a built-in UART.
  auto uart = [](int number) {
    PortEntry e;
    e.number = number;
    return e;
  };
  const struct {
    const char* what;
    std::vector<PortEntry> entries;
    // An index into entries, not a COM number: in the row with two simulators COM3 is expected as
    // 2. Adapters come before simulators and those before UARTs; among adapters the largest time
    // wins and a tie goes to the later entry, among simulators the last wins, among UARTs the
    // first.
    std::optional<std::size_t> preferred;
  } cases[] = {
      {"nothing to choose", {}, std::nullopt},
      {"built-in UARTs only: the first", {uart(1), uart(2)}, 0},
      {"a simulator before a built-in UART", {uart(1), sim(2)}, 1},
      {"the later simulator", {uart(1), sim(2), sim(3)}, 2},
      {"an adapter before a simulator", {uart(1), usb(2, 0), sim(3)}, 1},
      {"the adapter plugged last", {usb(1, 500), usb(2, 100), sim(3)}, 0},
      {"the adapter seen last when the times are alike", {usb(1, 7), usb(2, 7)}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(PreferredEntry(c.entries), c.preferred) << c.what;
}

TEST(PortList, ADeviceIsRecognisedByItsIdentityNotByItsPath) {
  FakeSystem system;
  // The two QUAD devices share a serial number and only the first has a by-id link; the CH340 has
  // neither. Together with the UART they cover the ways a port can lack an identity.
  system.devices = {Uart("/dev/ttyS0"), Adapter("/dev/ttyUSB0", "A1"),
                    Adapter("/dev/ttyUSB2", "QUAD"), Adapter("/dev/ttyUSB3", "QUAD"),
                    {"/dev/ttyUSB4", "QinHeng", "CH340", "", 0x1a86, 0x7523, 0}};
  system.by_id = {{"/by-id/usb-FTDI_Quad_QUAD-if00-port0", "/dev/ttyUSB2", 0}};
  system.simulators = {{"/f/sim-1", "/dev/pts/5"}};
  PortRegistry registry(system.sources());
  // The references below lead into this vector, so it has to stay unchanged to the end of the
  // test.
  const auto entries = registry.Scan();
  const PortIdentity& uart = Find(entries, "/dev/ttyS0")->identity;
  const PortIdentity& adapter = Find(entries, "/dev/ttyUSB0")->identity;
  const PortIdentity& quad0 = Find(entries, "/dev/ttyUSB2")->identity;
  const PortIdentity& quad1 = Find(entries, "/dev/ttyUSB3")->identity;
  const PortIdentity& ch340 = Find(entries, "/dev/ttyUSB4")->identity;
  const PortIdentity& sim = Find(entries, "/dev/pts/5")->identity;

  EXPECT_FALSE(uart.Stable());
  EXPECT_TRUE(adapter.Stable());
  EXPECT_TRUE(sim.Stable());
  EXPECT_TRUE(quad0.Stable());  // by its by-id name
  // The ports of a multi-port adapter share its serial number, which tells
  // neither apart; without a by-id name such a port has no identity.
  EXPECT_FALSE(quad1.Stable());
  EXPECT_EQ(ch340.kind, PortKind::kUsbAdapter);
  EXPECT_FALSE(ch340.Stable());  // no serial number, no by-id name

  // Builds the identity an adapter from Adapter() gets, without a by-id name, so that a row can
  // vary one property at a time.
  auto usb_serial = [](const std::string& serial) {
    PortIdentity id;
    id.kind = PortKind::kUsbAdapter;
    id.serial_number = serial;
    id.vendor_id = 0x0403;
    id.product_id = 0x6001;
    return id;
  };
  auto with_by_id = [](PortIdentity id, const std::string& by_id) {
    id.by_id = by_id;
    return id;
  };
  PortIdentity other_sim = sim;
  other_sim.simulator_link = "/f/sim-2";
  PortIdentity other_vendor = usb_serial("A1");
  other_vendor.vendor_id = 0x067b;
  const struct {
    const char* what;
    // opened is the identity kept from when the port was opened, found the one from a later scan.
    // If both have a by-id name, it decides alone; if one lacks it, serial number and vendor
    // decide. An identity that is not stable matches nothing, not even itself, since another
    // device may have taken the path.
    PortIdentity opened, found;
    bool same;
  } cases[] = {
      {"the same simulator link", sim, sim, true},
      {"another simulator link", sim, other_sim, false},
      {"the same serial number", adapter, usb_serial("A1"), true},
      {"another serial number", adapter, usb_serial("B2"), false},
      {"the same serial number of another vendor", adapter, other_vendor, false},
      {"the same by-id name", with_by_id(usb_serial(""), "/by-id/x"),
       with_by_id(usb_serial(""), "/by-id/x"), true},
      {"another by-id name, even with the same serial number",
       with_by_id(usb_serial("Q"), "/by-id/x-if00"), with_by_id(usb_serial("Q"), "/by-id/x-if01"),
       false},
      {"the serial number while udev has not made the by-id link yet",
       with_by_id(usb_serial("A1"), "/by-id/x"), usb_serial("A1"), true},
      {"a built-in UART at the same path", uart, uart, false},
      {"an adapter without identity at the same path", ch340, ch340, false},
      {"a simulator and an adapter", sim, adapter, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameDevice(c.opened, c.found), c.same) << c.what;

  // Only the last part of a link is shown. An adapter is named by its by-id name if it has one,
  // and otherwise by its ids and serial number.
  EXPECT_EQ(sim.Describe(), "the simulator port sim-1");
  EXPECT_EQ(quad0.Describe(), "the USB adapter usb-FTDI_Quad_QUAD-if00-port0");
  EXPECT_EQ(adapter.Describe(), "the USB adapter 0403:6001 with serial number A1");
}

TEST(PortList, EachSourceIsReadOnlyUpToItsBound) {
  FakeSystem system;
  for (int i = 0; i < 1000; ++i) {
    system.simulators.push_back({"/f/sim-" + std::to_string(i), "/dev/pts/" + std::to_string(i)});
  }
  PortRegistry registry(system.sources());
  // Expects exactly the bound, so the 1000 simulators above must stay at least as many as
  // kMaxListed.
  EXPECT_EQ(registry.Scan().size(), kMaxListed);
  // Ports that keep coming and going stop getting numbers at the bound.
  for (int round = 1; round <= 20; ++round) {
    // A longer link is a new identity, and as the links grow in each round none of them comes
    // back. Every scan thus asks for new numbers, while those given before stay taken.
    for (auto& s : system.simulators) s.link += "x";
    for (const PortEntry& e : registry.Scan()) EXPECT_LE(e.number, static_cast<int>(kMaxNumbers));
  }
}

TEST(PortList, ByIdFolderListsLinksToCharacterDevices) {
  namespace fs = std::filesystem;
  // mkdtemp writes the chosen name over the X's, so this must be an array of its own and not a
  // pointer to a literal.
  char pattern[] = "/tmp/port-list-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  // /dev/null is a character device that is there without any hardware, so it can play the
  // adapter.
  fs::create_symlink("/dev/null", dir / "usb-Maker_Adapter_X1-if00-port0");
  // A link to a link is followed to its end, so this one is also expected to give /dev/null.
  fs::create_symlink(dir / "usb-Maker_Adapter_X1-if00-port0", dir / "usb-chained");
  fs::create_symlink(dir / "missing", dir / "usb-dangling");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // anything links to it.
  std::ofstream(dir / "plain-file") << "x";
  fs::create_symlink(dir / "plain-file", dir / "usb-to-a-file");
  fs::create_directory(dir / "usb-folder");
  fs::create_symlink(dir / "usb-folder", dir / "usb-to-a-folder");
  // The longest name that is still accepted, one below kMaxNameLength.
  fs::create_symlink("/dev/null", dir / std::string(kMaxNameLength - 1, 'n'));

  const auto links = ListByIdLinks(dir.string());
  std::vector<std::string> names;
  for (const ByIdLink& link : links) {
    names.push_back(fs::path(link.path).filename().string());
    EXPECT_EQ(link.device, "/dev/null") << link.path;
    EXPECT_GT(link.appeared_ns, 0);
  }
  // In byte order, where capitals come before small letters: "usb-M" sorts before "usb-c". The
  // dangling link, the plain file, the folder and the links to them are left out.
  EXPECT_EQ(names, (std::vector<std::string>{std::string(kMaxNameLength - 1, 'n'),
                                             "usb-Maker_Adapter_X1-if00-port0", "usb-chained"}));
  // A folder that does not exist gives an empty list and no exception, as on a machine where no
  // adapter is plugged in.
  EXPECT_TRUE(ListByIdLinks((dir / "none").string()).empty());
  // remove_all deletes the links themselves and does not follow them, so /dev/null is not touched.
  fs::remove_all(dir);
}

TEST(PortList, AByIdLinkListsItsDeviceOnceAndMakesItAnAdapter) {
  FakeSystem system;
  // Two names for one device, and one device that only the by-id folder
  // knows (the system's list missed it).
  system.devices = {Adapter("/dev/ttyUSB0", "")};
  // usb-b is given first, yet usb-a is expected: of several names for one device the one that
  // sorts first is taken, so the choice does not depend on the order in which the folder is read.
  system.by_id = {{"/by-id/usb-b", "/dev/ttyUSB0", 0},
                  {"/by-id/usb-a", "/dev/ttyUSB0", 0},
                  {"/by-id/usb-c", "/dev/ttyUSB5", 0}};
  PortRegistry registry(system.sources());
  const auto entries = registry.Scan();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].identity.by_id, "/by-id/usb-a");
  EXPECT_EQ(entries[1].device, "/dev/ttyUSB5");
  // No USB data came with this device; its by-id link alone makes it an adapter and gives it the
  // path to open.
  EXPECT_EQ(entries[1].identity.kind, PortKind::kUsbAdapter);
  EXPECT_EQ(entries[1].open_path, "/by-id/usb-c");
}

TEST(PortList, APortListedTwiceIsShownOnce) {
  FakeSystem system;
  // One by-id name for two devices (a folder not kept by udev), and the
  // same simulator link twice: one entry, one number each.
  system.devices = {Uart("/dev/ttyUSB0"), Uart("/dev/ttyUSB1")};
  // Both devices would get the same by-id name and so the same identity. The first one keeps the
  // entry and the second is left out, as is the second simulator with the same link.
  system.by_id = {{"/by-id/usb-x", "/dev/ttyUSB0", 0}, {"/by-id/usb-x", "/dev/ttyUSB1", 0}};
  system.simulators = {{"/f/sim-1", "/dev/pts/3"}, {"/f/sim-1", "/dev/pts/4"}};
  PortRegistry registry(system.sources());
  const auto entries = registry.Scan();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].device, "/dev/ttyUSB0");
  EXPECT_EQ(entries[1].device, "/dev/pts/3");
  // The dropped duplicate must not overwrite what is remembered for the number either.
  EXPECT_EQ(registry.LastSeen(entries[0].number)->device, "/dev/ttyUSB0");
}

}  // namespace
}  // namespace vardolin
