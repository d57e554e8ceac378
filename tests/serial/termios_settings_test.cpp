/*
 * Checks how settings text becomes termios flags and how the settings a device reports back are
 * judged against those requested. ParseSerialSettings feeds ApplySettingsToTermios, which returns
 * nullopt or a message; CheckAppliedTermios then compares two termios values. No device is opened:
 * a driver's answer is imitated by altering a copy of the request.
 */
#include "serial/termios_settings.h"

#include <gtest/gtest.h>

namespace skerrow {
namespace {

// Starts from a zeroed termios, so the flags in the result come from the settings alone. The text
// must be one that parses, as the settings are dereferenced either way.
termios Requested(const std::string& text) {
    termios tio{};
    const auto settings = ParseSerialSettings(text);
    EXPECT_TRUE(settings) << text;
    EXPECT_EQ(ApplySettingsToTermios(*settings, tio), std::nullopt) << text;
    return tio;
}

TEST(ApplySettingsToTermios, BusSettingsReceiveMarkedBytesAndNeverSend) {
    termios tio{};
    // Whatever another program left set must go.
    tio.c_iflag = IXON | IXOFF | ISTRIP | IGNPAR | BRKINT | ICRNL;
    tio.c_cflag = CRTSCTS | CSTOPB | PARODD | CS7;
    tio.c_lflag = ECHO | ICANON | ISIG;
    ASSERT_EQ(ApplySettingsToTermios(*ParseSerialSettings("4800,S,8,1"), tio), std::nullopt);

    EXPECT_EQ(cfgetispeed(&tio), B4800);
    EXPECT_EQ(cfgetospeed(&tio), B4800);
    // Space parity is PARENB with CMSPAR and without PARODD; a PARODD left over from before would
    // turn it into mark parity.
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CMSPAR | PARODD | CSTOPB | CRTSCTS | CREAD | CLOCAL),
              CS8 | PARENB | CMSPAR | CREAD | CLOCAL);
    // INPCK and PARMRK without IGNPAR deliver a byte with a parity error as FF 00 X. Under space
    // parity that is a byte whose parity bit was set, so IGNPAR left on would drop those bytes.
    EXPECT_EQ(tio.c_iflag & (INPCK | PARMRK | IGNBRK | IGNPAR | ISTRIP | BRKINT | IXON | IXOFF |
                             IXANY | ICRNL),
              INPCK | PARMRK | IGNBRK);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG), 0u);
    // A blocking read returns as soon as one byte is there, with no timer.
    EXPECT_EQ(tio.c_cc[VMIN], 1);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

TEST(ApplySettingsToTermios, OtherLineSettings) {
    const struct {
        const char* text;
        tcflag_t cflag;
        speed_t speed;
    } cases[] = {
        {"9600,N,8,1", CS8, B9600},
        {"9600,E,7,2", CS7 | PARENB | CSTOPB, B9600},
        {"19200,O,8,1", CS8 | PARENB | PARODD, B19200},
        {"4800,M,8,1", CS8 | PARENB | PARODD | CMSPAR, B4800},
        {"300,N,5,1.5", CS5 | CSTOPB, B300},
        {"115200,S,6,1", CS6 | PARENB | CMSPAR, B115200},
    };
    // The 300,N,5,1.5 case expects CSTOPB because termios has no flag of its own for 1.5 stop
    // bits; with 5 data bits CSTOPB stands for them.
    for (const auto& c : cases) {
        const termios tio = Requested(c.text);
        EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.cflag) << c.text;
        EXPECT_EQ(cfgetispeed(&tio), c.speed) << c.text;
    }
}

TEST(ApplySettingsToTermios, RejectsWhatNoPortCanDo) {
    const struct {
        const char* text;
        const char* description;
    } cases[] = {
        {"4801,S,8,1", "The speed of 4801 baud is not one a serial port can be set to."},
        {"4800,S,8,1.5", "1.5 stop bits are only possible with 5 data bits."},
    };
    for (const auto& c : cases) {
        termios tio{};
        EXPECT_EQ(ApplySettingsToTermios(*ParseSerialSettings(c.text), tio), c.description);
    }
}

TEST(CheckAppliedTermios, AcceptsAPseudoTerminalAndRejectsAnAdapterWithoutSpaceParity) {
    const termios requested = Requested("4800,S,8,1");
    EXPECT_EQ(CheckAppliedTermios(requested, requested, false), std::nullopt);

    // A pseudo-terminal drops PARENB and keeps CMSPAR and the speed.
    termios pty = requested;
    pty.c_cflag &= ~static_cast<tcflag_t>(PARENB);
    EXPECT_EQ(CheckAppliedTermios(requested, pty, true), std::nullopt);
    // The same loss on a real adapter is a fault.
    EXPECT_EQ(CheckAppliedTermios(requested, pty, false), "The adapter cannot do space parity.");

    // A driver that cannot do space parity drops CMSPAR (CP2101).
    termios noSpace = requested;
    noSpace.c_cflag &= ~static_cast<tcflag_t>(CMSPAR);
    // PARENB without CMSPAR and PARODD means even parity, so this loss is refused for a
    // pseudo-terminal too.
    for (const bool pseudoTerminal : {false, true}) {
        const auto problem = CheckAppliedTermios(requested, noSpace, pseudoTerminal);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->rfind("The adapter cannot do space parity", 0), 0u) << *problem;
    }

    // The speed is compared for a pseudo-terminal as well, hence the true below.
    termios slower = requested;
    cfsetispeed(&slower, B2400);
    cfsetospeed(&slower, B2400);
    EXPECT_EQ(CheckAppliedTermios(requested, slower, true), "The adapter cannot run at 4800 baud.");

    termios sevenBits = requested;
    // CSIZE is a field of several bits and must be cleared first: on Linux CS8 is octal 60 and CS7
    // octal 40, so or-ing CS7 in would leave CS8.
    sevenBits.c_cflag = (sevenBits.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7;
    EXPECT_EQ(CheckAppliedTermios(requested, sevenBits, false),
              "The adapter cannot do 8 data bits.");

    // Without PARMRK a byte with a parity error would read as a plain 00, and its value would be
    // lost.
    termios unmarked = requested;
    unmarked.c_iflag &= ~static_cast<tcflag_t>(PARMRK);
    EXPECT_EQ(CheckAppliedTermios(requested, unmarked, false),
              "The port cannot report parity errors byte by byte.");
}

}  // namespace
}  // namespace skerrow
