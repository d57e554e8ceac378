/*
 * Checks the steps around opening a line with a fake port and recorded message boxes: the one-time
 * warning, the request passed to the port, and the error box on failure. PortConfigState carries
 * the warning flag from call to call, so each test starts with a fresh one and the order of its
 * calls matters. The last test covers the settings text that the request and the error box use.
 */
#include "serial/open_port.h"

#include <gtest/gtest.h>

#include "serial/serial_settings.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/recording_message_boxes.h"

namespace skerrow {
namespace {

using testing::FakeSerialPort;
using testing::RecordingMessageBoxes;
using testing::ShownBox;

const std::string kWarning =
    "SeaTalk option may not work well if other software, esp. hyperterminal, has used COM port "
    "before; you may want to restart your computer before running in this mode";

TEST(OpenSeaTalkPort, FirstCallWarnsThenOpensWithTheBusSettings) {
    FakeSerialPort port;
    RecordingMessageBoxes boxes;
    PortConfigState state;
    ASSERT_TRUE(OpenSeaTalkPort(2, "COM2", port, state, boxes));
    // The whole list is compared, so a second box or a changed word fails.
    EXPECT_EQ(boxes.shown, (std::vector<ShownBox>{{kWarning, "Skerrow"}}));
    EXPECT_TRUE(state.PortWarningShown);
    ASSERT_EQ(port.requests.size(), 1u);
    EXPECT_EQ(port.requests[0].number, 2);
    EXPECT_EQ(port.requests[0].settings.ToText(), "4800,S,8,1");
    EXPECT_TRUE(port.IsOpen());
}

TEST(OpenSeaTalkPort, FailureShowsOneErrorBoxAndWarningStaysShown) {
    FakeSerialPort port;
    RecordingMessageBoxes boxes;
    PortConfigState state;
    // Only the next open fails; the later call on the same port succeeds.
    port.FailNextOpen("No such device");
    EXPECT_FALSE(OpenSeaTalkPort(3, "COM3", port, state, boxes));
    ASSERT_EQ(boxes.shown.size(), 2u);
    // Box 0 is the warning, shown before the port is tried, so the error comes second.
    EXPECT_EQ(boxes.shown[1],
              (ShownBox{"No such device\r\nCOM3 : 4800,S,8,1", "error opening port "}));
    EXPECT_FALSE(port.IsOpen());

    // The warning does not come back after a failed first call.
    boxes.shown.clear();
    EXPECT_TRUE(OpenSeaTalkPort(3, "COM3", port, state, boxes));
    EXPECT_TRUE(boxes.shown.empty());
}

// The warning concerns serial ports: the simulated bus and a recording played
// neither show it nor use it up.
TEST(OpenSeaTalkPort, BuiltInLinesOpenWithoutTheWarningAndLeaveItForTheFirstSerialPort) {
    FakeSerialPort port;
    RecordingMessageBoxes boxes;
    PortConfigState state;
    // The built-in lines go first, while the flag is still unset, so a warning shown or used up by
    // them would be noticed.
    ASSERT_TRUE(OpenSeaTalkPort(5, "SIM", port, state, boxes, LineKind::kBuiltIn));
    ASSERT_TRUE(OpenSeaTalkPort(4, "Recording\u2026", port, state, boxes, LineKind::kBuiltIn));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(state.PortWarningShown);
    ASSERT_TRUE(OpenSeaTalkPort(1, "COM1", port, state, boxes, LineKind::kSerialPort));
    EXPECT_EQ(boxes.shown, (std::vector<ShownBox>{{kWarning, "Skerrow"}}));
    // Without a line kind the call counts as a serial port, as the first test shows; the flag is
    // set by now, so no box is added.
    ASSERT_TRUE(OpenSeaTalkPort(2, "COM2", port, state, boxes));
    EXPECT_EQ(boxes.shown.size(), 1u);
    // Built-in lines reach the port's Open too: two of them and two serial ports make four
    // requests.
    EXPECT_EQ(port.requests.size(), 4u);
}

TEST(SerialSettings, ParsesAndRejects) {
    const auto bus = ParseSerialSettings("4800,S,8,1");
    ASSERT_TRUE(bus);
    EXPECT_EQ(bus->baud, 4800);
    EXPECT_EQ(bus->parity, 'S');
    EXPECT_EQ(bus->dataBits, 8);
    EXPECT_EQ(bus->ToText(), "4800,S,8,1");
    // A lower-case parity letter is accepted and written back in upper case. One and a half stop
    // bits are valid text here, even though LinuxSerialPort refuses to apply them.
    EXPECT_EQ(ParseSerialSettings("9600,n,7,1.5")->ToText(), "9600,N,7,1.5");
    // Covers missing fields, a trailing comma, a speed that is no number or is negative, an
    // unknown or two-letter parity, and data and stop bits out of range.
    for (const char* bad : {"", "4800", "4800,S,8", "4800,S,8,1,", "x,S,8,1", "4800,Z,8,1",
                            "4800,S,9,1", "4800,S,8,3", "-4800,S,8,1", "4800,SS,8,1"}) {
        EXPECT_FALSE(ParseSerialSettings(bad)) << bad;
    }
}

}  // namespace
}  // namespace skerrow
