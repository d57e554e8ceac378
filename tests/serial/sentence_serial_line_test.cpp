/*
 * Exercises the converter line against a pseudo-terminal. For each supported speed the line is
 * opened on the slave, the settings it made are read back, text written at the master must arrive
 * byte for byte, and closing the master must surface as a lost reason. Openings that fail must
 * return a message and leave the line closed.
 */
#include "serial/sentence_serial_line.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

#include "tests/support/pty_pair.h"

namespace skerrow {
namespace {

using testing::PtyPair;

// Polls at most 100 times for 50 ms, about five seconds at worst, and stops early once `count`
// bytes are in or `lost` is set. Each read is appended whole, so the result can be longer than
// `count`, or shorter after a timeout or a loss. A `lost` already set on entry means nothing is
// read.
std::vector<std::uint8_t> ReadUntil(SentenceSerialLine& line, std::size_t count,
                                    std::optional<std::string>& lost) {
    std::vector<std::uint8_t> text;
    for (int wait = 0; wait < 100 && text.size() < count && !lost; ++wait) {
        pollfd watch{line.Fd(), POLLIN, 0};
        ::poll(&watch, 1, 50);
        ReadOutcome outcome = line.Read();
        text.insert(text.end(), outcome.bytes.begin(), outcome.bytes.end());
        lost = outcome.lostReason;
    }
    return text;
}

TEST(SentenceSerialLine, ReadsAConvertersTextAt8N1) {
    for (const int baud : SentenceSerialLine::kBauds) {
        PtyPair pty;
        SentenceSerialLine line;
        ASSERT_EQ(line.Open(pty.SlavePath(), baud), std::nullopt) << baud;
        const termios tio = pty.SlaveSettings();
        EXPECT_EQ(static_cast<int>(cfgetispeed(&tio)), baud == 4800    ? B4800
                                                       : baud == 9600  ? B9600
                                                       : baud == 38400 ? B38400
                                                       : baud == 57600 ? B57600
                                                                       : B115200);
        // CS8 alone may remain under this mask: parity of either kind or a second stop bit would
        // add a flag.
        EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CMSPAR | CSTOPB), static_cast<tcflag_t>(CS8));

        // An FF (line noise) comes through once, as it was sent.
        const std::string sentence = "$STALK,00,02,60,3F,01*1D\r\n\xFF$STALK,20,01,AF,01\r\n";
        const std::vector<std::uint8_t> sent(sentence.begin(), sentence.end());
        pty.Write(sent);
        std::optional<std::string> lost;
        EXPECT_EQ(ReadUntil(line, sent.size(), lost), sent) << baud;
        EXPECT_EQ(lost, std::nullopt);

        // One byte is asked for that can never come, which keeps the loop reading until the
        // hang-up is reported.
        pty.CloseMaster();
        ReadUntil(line, 1, lost);
        EXPECT_TRUE(lost) << baud;
    }
}

TEST(SentenceSerialLine, SaysWhyItCannotOpen) {
    SentenceSerialLine line;
    const auto wrongSpeed = line.Open("/dev/null", 19200);
    ASSERT_TRUE(wrongSpeed);
    EXPECT_EQ(*wrongSpeed,
              "A converter's port runs at 4800, 9600, 38400, 57600 or 115200 baud, not 19200.");
    EXPECT_FALSE(line.IsOpen());
    const auto missing = line.Open("/dev/ttyNoSuchAdapter9", 4800);
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("/dev/ttyNoSuchAdapter9"), std::string::npos) << *missing;
    EXPECT_FALSE(line.IsOpen());
}

}  // namespace
}  // namespace skerrow
