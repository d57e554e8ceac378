/*
 * Drives ReceiveInput with scripted parity and receive events and checks the trace, the lines it
 * returns and the state it leaves behind. In the Assembler helper each delivered event runs one
 * ReceiveInput call, and trace, state and decode context carry over to the next event. A parity
 * event sets a flag that the next received byte uses up, so the order of the two decides whether a
 * datagram starts. Mode 1 also judges by bit count, while mode 2 relies on the parity event alone.
 */
#include "seatalk/framing/receive_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_serial_control.h"

namespace skerrow {
namespace {

// Runs the assembler over scripted events and collects what it produces.
class Assembler {
public:
    // The callback captures this, so an Assembler must stay where it was built. It reads mode_ on
    // each event, which lets SetMode take effect from the next event on.
    explicit Assembler(std::int16_t mode) : mode_(mode) {
        comm_.SetOnComm([this] {
            const std::string line = ReceiveInput(comm_, mode_, trace, state, context);
            if (!line.empty()) lines.push_back(line);
        });
    }
    void SetMode(std::int16_t mode) { mode_ = mode; }
    void Parity() { comm_.DeliverParityError(); }
    void Receive(std::vector<std::uint8_t> bytes) { comm_.DeliverReceive(std::move(bytes)); }
    void Event(std::int16_t kind, std::vector<std::uint8_t> bytes = {}) {
        comm_.Deliver(kind, std::move(bytes));
    }
    // A datagram as a bus delivers it: parity event, command byte, then each
    // further byte in its own receive event.
    void Datagram(const std::vector<std::uint8_t>& bytes) {
        Parity();
        for (auto b : bytes) Receive({b});
    }

    std::string trace;
    std::vector<std::string> lines;
    ReceiveState state;
    DecodeContext context;

private:
    testing::FakeSerialControl comm_;
    std::int16_t mode_;
};

// One first byte in a given mode: entry is the exact text added to the trace, and starts tells
// whether the byte opens a datagram.
struct MarkerCase {
    std::int16_t mode;
    bool parity;
    std::uint8_t value;
    const char* entry;
    bool starts;
};

TEST(ReceiveInput, MarkersAndStartsInEveryMode) {
    const MarkerCase cases[] = {
        {1, true, 0x00, "\r\n00P", true}, {1, true, 0x03, "\r\n03P", true},
        {1, true, 0x01, "01Q", true},     {1, true, 0x80, "80Q", true},
        {1, false, 0x03, "03r", false},   {1, false, 0xFF, "FFr", false},
        {1, false, 0x01, "01S", true},    {1, false, 0x7F, "7FS", true},
        {2, true, 0x00, "00f", true},     {2, true, 0x01, "01f", true},
        {2, false, 0x01, "01 ", false},   {2, false, 0x00, "00 ", false},
        {0, true, 0x01, "01 ", false},    {3, true, 0x00, "00 ", false},
        {-1, false, 0x01, "01 ", false},
    };
    // In mode 1 a byte without a parity event starts a datagram when its count of one bits is odd:
    // 0x7F has seven and gets S, 0xFF has eight and gets r. Modes 0 and 3 start nothing even after
    // a parity event.
    for (const auto& c : cases) {
        Assembler a(c.mode);
        if (c.parity) a.Parity();
        EXPECT_EQ(a.trace, "");
        a.Receive({c.value});
        EXPECT_EQ(a.trace, c.entry) << "mode " << c.mode << " byte " << int(c.value);
        EXPECT_FALSE(a.state.ParityErrorSeen);
        // A start awaits its length byte; anything else is dropped while idle.
        EXPECT_EQ(a.state.ExpectedLength, c.starts ? 255 : -1);
        EXPECT_EQ(a.state.ReceivedLength, c.starts ? 1 : 0);
    }
}

TEST(ReceiveInput, LaterBytesOfAnEventAreMarkedXAndNeverJudged) {
    Assembler a(1);
    a.Parity();
    // 0x01 has an odd bit count and would restart the datagram as the first byte of an event. In
    // second place it is simply stored, and its low nibble sets the length to 1 + 3 = 4.
    a.Receive({0x00, 0x01, 0x41});
    EXPECT_EQ(a.trace, "\r\n00P01x41x");
    // The third byte is still awaited: 0x41 (even) was not judged.
    EXPECT_EQ(a.state.ExpectedLength, 4);
    EXPECT_EQ(a.state.ReceivedLength, 3);
}

TEST(ReceiveInput, LengthRuleFromThreeToEighteenBytes) {
    for (int low = 0; low <= 15; ++low) {
        Assembler a(2);
        // The high nibble 3 must not affect the length: 0x30 to 0x3F give 3 to 18 bytes.
        std::vector<std::uint8_t> datagram{0x99, static_cast<std::uint8_t>(0x30 | low)};
        const int length = low + 3;
        for (int i = 2; i < length; ++i) datagram.push_back(static_cast<std::uint8_t>(i));
        a.Datagram(std::vector<std::uint8_t>(datagram.begin(), datagram.end() - 1));
        EXPECT_TRUE(a.lines.empty()) << length;
        a.Receive({datagram.back()});
        ASSERT_EQ(a.lines.size(), 1u) << length;

        std::string hex;
        for (int i = 0; i < std::min(length, 10); ++i) {
            static const char* digits = "0123456789ABCDEF";
            hex += digits[datagram[static_cast<std::size_t>(i)] >> 4];
            hex += digits[datagram[static_cast<std::size_t>(i)] & 15];
            hex += ' ';
        }
        // The column is ten bytes of three characters wide, so a datagram of 11 to 18 bytes shows
        // only its first ten.
        hex.resize(30, ' ');
        EXPECT_EQ(a.lines[0], hex + "m:") << length;
        EXPECT_EQ(a.state.ExpectedLength, -1);
        EXPECT_EQ(a.state.ReceivedLength, 0);
    }
}

TEST(ReceiveInput, HexColumnShapes) {
    Assembler three(2);
    three.Datagram({0x01, 0x00, 0x7A});
    EXPECT_EQ(three.lines.at(0), "01 00 7A " + std::string(21, ' ') + "m:");

    Assembler ten(2);
    ten.Datagram({0x57, 0x07, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(ten.lines.at(0), "57 07 01 02 03 04 05 06 07 08 m:");
}

TEST(ReceiveInput, NewStartDropsTheDatagramInProgress) {
    Assembler a(2);
    a.Datagram({0x01, 0x02, 0xAA});  // five bytes expected, two more to come
    a.Datagram({0x03, 0x00, 0xBB});  // cuts it short
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0].substr(0, 9), "03 00 BB ");
}

TEST(ReceiveInput, InstrumentModeOddDataByteRestartsTheDatagram) {
    Assembler a(1);
    a.Datagram({0x00, 0x03});
    a.Receive({0x07});  // odd bit count: judged a start even though it was data
    EXPECT_EQ(a.trace, "\r\n00P03r07S");
    EXPECT_TRUE(a.lines.empty());
    EXPECT_EQ(a.state.ExpectedLength, 255);
    EXPECT_EQ(a.state.DatagramBuffer[0], 0x07);
}

TEST(ReceiveInput, OnlyOneDatagramCompletesPerEvent) {
    Assembler a(2);
    a.Parity();
    // 01 00 11 is whole after three bytes. The state is idle again by then, and 0x02 cannot start
    // anything because only the first byte of an event is judged.
    a.Receive({0x01, 0x00, 0x11, 0x02, 0x00, 0x22});
    EXPECT_EQ(a.trace, "01f00x11x02x00x22x");
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0].substr(0, 9), "01 00 11 ");
    EXPECT_EQ(a.state.ExpectedLength, -1);
}

TEST(ReceiveInput, LastByteOfADatagramOpensAnEventWithMore) {
    Assembler a(2);
    a.Datagram({0x01, 0x00});
    a.Receive({0x33, 0x44, 0x55});
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0].substr(0, 9), "01 00 33 ");
    EXPECT_EQ(a.trace, "01f00 33 44x55x");
    EXPECT_EQ(a.state.ReceivedLength, 0);
}

TEST(ReceiveInput, SimulationModeNeedsAParityEvent) {
    Assembler a(2);
    for (std::uint8_t b : {0x01, 0x00, 0x7A, 0x00, 0x00}) a.Receive({b});
    EXPECT_TRUE(a.lines.empty());
    EXPECT_EQ(a.trace, "01 00 7A 00 00 ");
}

TEST(ReceiveInput, ParityEventsOnlySetTheFlag) {
    Assembler a(1);
    a.Parity();
    a.Parity();
    EXPECT_TRUE(a.state.ParityErrorSeen);
    a.Event(3, {0x55});  // other kinds of event change nothing
    EXPECT_TRUE(a.state.ParityErrorSeen);
    EXPECT_EQ(a.trace, "");
    // The flag outlived the event of kind 3, so 0x01 gets Q and not the S it gets without a parity
    // event.
    a.Receive({0x01});
    EXPECT_EQ(a.trace, "01Q");
}

TEST(ReceiveInput, ReceiveEventWithNothingWaitingStoresNothing) {
    Assembler a(2);
    a.Parity();
    a.Receive({});
    EXPECT_EQ(a.trace, "");
    // The flag waits for a real byte. Used up here, it would be missing for the next command byte,
    // which mode 2 would then not take as a start.
    EXPECT_TRUE(a.state.ParityErrorSeen);
    EXPECT_EQ(a.state.ReceivedLength, 0);
}

TEST(ReceiveInput, ModeChangeKeepsTheDatagramInProgress) {
    Assembler a(2);
    // The expected length lives in state and not in the mode: 0x01 has already set it to four
    // bytes.
    a.Datagram({0x20, 0x01});
    a.SetMode(1);
    a.Receive({0x41});  // even: not a start in instrument-bus mode, collected
    a.Receive({0x00});
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0].substr(0, 12), "20 01 41 00 ");
}

TEST(ReceiveInput, BufferKeepsBytesOfEarlierDatagrams) {
    Assembler a(2);
    a.Datagram({0x99, 0x03, 1, 2, 3, 4});
    a.Datagram({0x98, 0x00, 9});
    // Indexes 0 to 2 are overwritten, 3 to 5 still hold 2, 3, 4 of the six-byte datagram, and 6
    // was not written. A reader of the buffer must go by the length.
    const std::vector<std::uint8_t> head(a.state.DatagramBuffer.begin(),
                                         a.state.DatagramBuffer.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0x98, 0x00, 9, 2, 3, 4, 0}));
}

TEST(ReceiveInput, IdleBytesAtProgramStartAreDropped) {
    Assembler a(2);
    a.Receive({0x05});
    EXPECT_EQ(a.state.ExpectedLength, -1);
    EXPECT_EQ(a.state.ReceivedLength, 0);
    EXPECT_TRUE(a.lines.empty());
}

}  // namespace
}  // namespace skerrow
