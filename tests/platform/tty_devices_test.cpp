// The serial devices read from a device tree laid out as the kernel lays out
// sysfs, in a temporary folder: which terminals are serial ports, what a USB
// adapter tells of itself, and that nothing a tree holds takes the reading
// elsewhere or without bounds.

#include "platform/tty_devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vardolin {
namespace {

namespace fs = std::filesystem;

// A sysfs tree: <root>/devices/... and <root>/class/tty/<name> links.
class FakeSys {
 public:
  const std::string& root() const { return dir_.path(); }
  std::string dev() const { return dir_ / "dev"; }

  // A file below the root (its folders made).
  void Write(const std::string& relative, const std::string& text) {
    const fs::path path = fs::path(root()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  void Link(const std::string& relative, const std::string& target) {
    const fs::path path = fs::path(root()) / relative;
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
  }

  // A terminal `name` in the folder `dir` (below devices/), with its class
  // link and uevent; `parent` is the folder (below devices/) its "device"
  // link leads to, none for a virtual terminal.
  void Tty(const std::string& dir, const std::string& name, const std::string& parent,
           const std::string& devname) {
    const std::string folder = "devices/" + dir + "/" + name;
    Write(folder + "/uevent", "MAJOR=188\nMINOR=0\nDEVNAME=" + devname + "\n");
    if (!parent.empty()) Link(folder + "/device", fs::path(root()) / "devices" / parent);
    Link("class/tty/" + name, fs::path(root()) / folder);
  }

  // The attributes of a USB device folder (below devices/).
  void UsbDevice(const std::string& dir, const std::string& vendor, const std::string& product_id,
                 const std::string& manufacturer, const std::string& product,
                 const std::string& serial) {
    Write("devices/" + dir + "/idVendor", vendor + "\n");
    Write("devices/" + dir + "/idProduct", product_id + "\n");
    Write("devices/" + dir + "/manufacturer", manufacturer + "\n");
    Write("devices/" + dir + "/product", product + "\n");
    if (!serial.empty()) Write("devices/" + dir + "/serial", serial + "\n");
  }

  std::vector<SerialDevice> List() const {
    const auto devices = ListTtyDevices(root(), dev());
    EXPECT_TRUE(devices.has_value());
    return devices.value_or(std::vector<SerialDevice>{});
  }

 private:
  testing::TempDir dir_;
};

std::vector<std::string> Paths(const std::vector<SerialDevice>& devices) {
  std::vector<std::string> paths;
  for (const SerialDevice& d : devices) paths.push_back(d.path);
  return paths;
}

const SerialDevice* Find(const std::vector<SerialDevice>& devices, const std::string& path) {
  for (const SerialDevice& d : devices)
    if (d.path == path) return &d;
  return nullptr;
}

constexpr char kUsbHub[] = "pci0000:00/0000:00:14.0/usb1";

// A machine as a technician's laptop has it: a USB serial adapter, a USB
// modem, the board's UART, the standard PC ports nobody fitted, consoles,
// the pseudo-terminal master and a Bluetooth serial port.
TEST(TtyDevices, ListsTheSerialPortsOfAMachine) {
  FakeSys sys;
  const std::string adapter = std::string(kUsbHub) + "/1-2";
  sys.UsbDevice(adapter, "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI");
  sys.Tty(adapter + "/1-2:1.0/ttyUSB0/tty", "ttyUSB0", adapter + "/1-2:1.0/ttyUSB0", "ttyUSB0");
  const std::string modem = std::string(kUsbHub) + "/1-3";
  sys.UsbDevice(modem, "1e0E", "9001", "Kestrune", "GSM modem", "");
  sys.Tty(modem + "/1-3:1.0/tty", "ttyACM0", modem + "/1-3:1.0", "ttyACM0");
  sys.Tty("pnp0/00:00/00:00:0/00:00:0.0/tty", "ttyS0", "pnp0/00:00/00:00:0/00:00:0.0", "ttyS0");
  sys.Write("devices/pnp0/00:00/00:00:0/00:00:0.0/tty/ttyS0/type", "4\n");
  sys.Tty("platform/serial8250/serial8250:0/serial8250:0.1/tty", "ttyS1",
          "platform/serial8250/serial8250:0/serial8250:0.1", "ttyS1");
  sys.Write("devices/platform/serial8250/serial8250:0/serial8250:0.1/tty/ttyS1/type", "0\n");
  sys.Tty("virtual/tty", "tty0", "", "tty0");
  sys.Tty("virtual/tty", "ptmx", "", "ptmx");
  sys.Tty("virtual/tty", "rfcomm0", "", "rfcomm0");
  sys.Tty("virtual/tty", "rfcomm256", "", "rfcomm256");

  const auto devices = sys.List();
  const std::string dev = sys.dev();
  EXPECT_EQ(Paths(devices), (std::vector<std::string>{dev + "/rfcomm0", dev + "/ttyACM0",
                                                      dev + "/ttyS0", dev + "/ttyUSB0"}));
  const SerialDevice* ftdi = Find(devices, dev + "/ttyUSB0");
  ASSERT_NE(ftdi, nullptr);
  EXPECT_EQ(ftdi->manufacturer, "FTDI");
  EXPECT_EQ(ftdi->product, "FT232R USB UART");
  EXPECT_EQ(ftdi->serial_number, "A50285BI");
  EXPECT_EQ(ftdi->vendor_id, std::optional<std::uint16_t>(0x0403));
  EXPECT_EQ(ftdi->product_id, std::optional<std::uint16_t>(0x6001));
  const SerialDevice* acm = Find(devices, dev + "/ttyACM0");
  ASSERT_NE(acm, nullptr);
  EXPECT_EQ(acm->manufacturer, "Kestrune");
  EXPECT_EQ(acm->serial_number, "");
  EXPECT_EQ(acm->vendor_id, std::optional<std::uint16_t>(0x1e0e));
  // The board's UART and the Bluetooth port say nothing of themselves.
  for (const char* name : {"/ttyS0", "/rfcomm0"}) {
    const SerialDevice* plain = Find(devices, dev + name);
    ASSERT_NE(plain, nullptr) << name;
    EXPECT_FALSE(plain->vendor_id.has_value()) << name;
    EXPECT_EQ(plain->manufacturer, "") << name;
  }
}

// What a tree holds never leads the reading out of the device tree, names
// no node outside the device folder and is read only so far.
TEST(TtyDevices, HostileTreesAreReadWithinBounds) {
  struct Case {
    const char* what;
    std::string devname;
    bool listed;
  };
  const std::vector<Case> cases = {
      {"a plain name", "ttyUSB0", true},
      {"a name in a subfolder", "serial/port0", true},
      {"a way up", "../etc/passwd", false},
      {"a way up inside", "serial/../../etc/passwd", false},
      {"an absolute path", "/etc/passwd", false},
      {"an empty name", "", false},
      {"a control character", "tty\x1bUSB0", false},
      {"an overlong name", std::string(300, 'x'), false},
  };
  for (const Case& c : cases) {
    FakeSys sys;
    const std::string adapter = std::string(kUsbHub) + "/1-2";
    sys.UsbDevice(adapter, "0403", "6001", "FTDI", "FT232R", "A1");
    sys.Tty(adapter + "/1-2:1.0/ttyUSB0/tty", "ttyUSB0", adapter + "/1-2:1.0/ttyUSB0", c.devname);
    const auto devices = sys.List();
    EXPECT_EQ(devices.size(), c.listed ? 1u : 0u) << c.what;
    if (c.listed && !devices.empty()) {
      EXPECT_EQ(devices[0].path, sys.dev() + "/" + c.devname) << c.what;
    }
  }

  // Descriptor strings beyond the bound are cut; IDs that are not four hex
  // digits are no IDs.
  FakeSys sys;
  const std::string adapter = std::string(kUsbHub) + "/1-2";
  sys.UsbDevice(adapter, "zz01", "60011", std::string(100000, 'M'), "P", "S");
  sys.Tty(adapter + "/1-2:1.0/ttyUSB0/tty", "ttyUSB0", adapter + "/1-2:1.0/ttyUSB0", "ttyUSB0");
  // A port whose device link leads out of the device tree, to a folder that
  // looks like a USB device: nothing of it is read.
  sys.UsbDevice("../outside", "1234", "5678", "Planted", "Planted", "P1");
  sys.Tty("platform/x/tty", "ttyX0", "../outside/port", "ttyX0");
  sys.Write("outside/port/keep", "");
  const auto devices = sys.List();
  ASSERT_EQ(devices.size(), 2u);
  const SerialDevice* adapter_device = Find(devices, sys.dev() + "/ttyUSB0");
  ASSERT_NE(adapter_device, nullptr);
  EXPECT_EQ(adapter_device->manufacturer.size(), kMaxAttributeBytes);
  EXPECT_FALSE(adapter_device->vendor_id.has_value());
  EXPECT_FALSE(adapter_device->product_id.has_value());
  const SerialDevice* outside = Find(devices, sys.dev() + "/ttyX0");
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(outside->manufacturer, "");
  EXPECT_FALSE(outside->vendor_id.has_value());
}

TEST(TtyDevices, NoTreeToReadGivesNothing) {
  testing::TempDir empty;
  EXPECT_FALSE(ListTtyDevices(empty.path(), "/dev").has_value());
}

}  // namespace
}  // namespace vardolin
