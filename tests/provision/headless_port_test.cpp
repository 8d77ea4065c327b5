// The serial-port component in a program without widgets, as
// vardolin-provision has it: it opens the port it is told to use under that
// port's number, and never asks for a port (there is no dialog to ask with).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com_port.h"
#include "platform/error.h"
#include "tests/platform/pty_peer.h"

namespace vardolin {
namespace {

using ::testing::HasSubstr;
using testing::PtyPeer;

PortSources OneDevice(const std::string& path) {
  return {[path] { return std::vector<SerialDevice>{{path, {}, {}, {}, {}, {}, 0}}; }, {}, {}};
}

TEST(ProvisionHeadlessPort, WithoutAChooserAPortThatMustBeAskedForIsNotOpened) {
  PtyPeer unit;
  ComPort port(nullptr, {}, OneDevice(unit.device()));
  try {
    port.PutString("AT\r\n");
    FAIL() << "a port was opened without being chosen";
  } catch (const PortError& error) {
    EXPECT_THAT(error.what(), HasSubstr("No serial port was chosen."));
  }
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.ComNumber(), 0);
  EXPECT_TRUE(unit.Untouched(100));
}

TEST(ProvisionHeadlessPort, OpensTheEntryItIsGivenUnderItsNumber) {
  PtyPeer unit;
  ComPort port(
      nullptr,
      [](const std::vector<PortEntry>&) -> std::optional<int> {
        ADD_FAILURE() << "the chooser was asked";
        return std::nullopt;
      },
      PortSources{});
  PortEntry entry;
  entry.number = 7;
  entry.device = entry.open_path = unit.device();
  port.OpenPort(entry);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.ComNumber(), 7);
  port.PutString("ATE\r\n");
  EXPECT_EQ(unit.Read(5), "ATE\r\n");

  // A path that does not open is an error that names it, and nothing is open.
  PortEntry gone;
  gone.number = 8;
  gone.device = gone.open_path = "/dev/nonexistent-tty";
  port.Close();
  EXPECT_THROW(port.OpenPort(gone), PortError);
  EXPECT_FALSE(port.IsOpen());
}

}  // namespace
}  // namespace vardolin
