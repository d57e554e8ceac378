/*
 * Feeds hand-made bus events into a ReceivePipeline and checks what comes back: the trace text and
 * finished lines, which the pipeline hands over through PieceSink callbacks, and the assembler
 * state, which is read directly. A parity event only sets a flag. The next event that carries
 * bytes uses that flag, the mode and its own first byte to decide whether a datagram starts. The
 * second byte of a datagram fixes its length, and the line appears when the last byte is in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seatalk/framing/receive_pipeline.h"

namespace skerrow {
namespace {

// Runs the pipeline over events and collects the trace entries and the
// datagram lines (hex column, "m:", reading) it produces.
class Assembler : private PieceSink {
public:
    explicit Assembler(std::int16_t mode) : pipeline_(*this, TextLocale{}) {
        pipeline_.SetMode(mode);
    }
    void SetMode(std::int16_t mode) { pipeline_.SetMode(mode); }
    void Parity() { pipeline_.Deliver({BusEventKind::ParityError, {}}); }
    void Receive(const std::vector<std::uint8_t>& bytes) {
        pipeline_.Deliver({BusEventKind::Received, bytes});
    }
    // A datagram as a bus delivers it: parity event, command byte, then each
    // further byte in its own receive event.
    void Datagram(const std::vector<std::uint8_t>& bytes) {
        Parity();
        // One event per byte matters: only the first byte of an event is judged as a possible
        // start, and later ones are just marked x.
        for (auto b : bytes) Receive({b});
    }
    const ReceiveState& State() const { return pipeline_.AssemblerState(); }

    std::string trace;
    std::vector<std::string> lines;

private:
    void OnTrace(std::string_view entries) override { trace += entries; }
    // Nothing is recorded here; the line breaks that tests expect in the trace are part of the
    // entry text passed to OnTrace.
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine& line) override {
        lines.push_back(std::string(line.hexColumn) + "m:" + std::string(line.reading));
    }

    // Declared last, so the strings its callbacks write to are built before it and destroyed after
    // it.
    ReceivePipeline pipeline_;
};

struct MarkerCase {
    std::int16_t mode;
    bool parity;
    std::uint8_t value;
    const char* entry;
    bool starts;
};

// In mode 1 the bit count decides. After a parity event every byte starts a datagram, marked P
// when even (0x03 has two bits) and Q when odd (0x80 has one). Without it, odd gives S and a
// start, even gives r and no start. Mode 2 looks only at the parity flag, and the other modes
// tried never start.
TEST(DatagramAssembly, MarkersAndStartsInEveryMode) {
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
    for (const auto& c : cases) {
        Assembler a(c.mode);
        if (c.parity) a.Parity();
        EXPECT_EQ(a.trace, "");
        a.Receive({c.value});
        EXPECT_EQ(a.trace, c.entry) << "mode " << c.mode << " byte " << int(c.value);
        // The byte uses up the flag even in modes 0 and 3, where it starts nothing.
        EXPECT_FALSE(a.State().ParityErrorSeen);
        // A start awaits its length byte; anything else is dropped while idle.
        EXPECT_EQ(a.State().ExpectedLength, c.starts ? 255 : -1);
        EXPECT_EQ(a.State().ReceivedLength, c.starts ? 1 : 0);
    }
}

TEST(DatagramAssembly, LaterBytesOfAnEventAreMarkedXAndNeverJudged) {
    Assembler a(1);
    a.Parity();
    // 0x01 has an odd bit count and would be a start as the first byte of an event. Here it is the
    // length byte: 1 + 3 = 4.
    a.Receive({0x00, 0x01, 0x41});
    EXPECT_EQ(a.trace, "\r\n00P01x41x");
    // The third byte is still awaited: 0x41 (even) was not judged.
    EXPECT_EQ(a.State().ExpectedLength, 4);
    EXPECT_EQ(a.State().ReceivedLength, 3);
}

TEST(DatagramAssembly, LengthRuleFromThreeToEighteenBytes) {
    for (int low = 0; low <= 15; ++low) {
        // Mode 2, because in mode 1 a data byte such as 0x02, with its single bit, would restart
        // the datagram.
        Assembler a(2);
        // The high nibble 3 must not count towards the length: 0x30 still means three bytes.
        std::vector<std::uint8_t> datagram{0x99, static_cast<std::uint8_t>(0x30 | low)};
        const int length = low + 3;
        for (int i = 2; i < length; ++i) datagram.push_back(static_cast<std::uint8_t>(i));
        // Holding back the last byte shows that the line comes neither early nor late.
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
        // The column has room for ten bytes of three characters each; shorter datagrams are padded
        // and longer ones show only their first ten.
        hex.resize(30, ' ');
        // 0x99 has no entry in the decoder table, so the reading after the colon is empty.
        EXPECT_EQ(a.lines[0], hex + "m:") << length;
        EXPECT_EQ(a.State().ExpectedLength, -1);
        EXPECT_EQ(a.State().ReceivedLength, 0);
    }
}

TEST(DatagramAssembly, HexColumnShapes) {
    Assembler three(2);
    three.Datagram({0x01, 0x00, 0x7A});
    EXPECT_EQ(three.lines.at(0), "01 00 7A " + std::string(21, ' ') + "m:");

    Assembler ten(2);
    ten.Datagram({0x57, 0x07, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(ten.lines.at(0), "57 07 01 02 03 04 05 06 07 08 m:");
}

TEST(DatagramAssembly, NewStartDropsTheDatagramInProgress) {
    Assembler a(2);
    a.Datagram({0x01, 0x02, 0xAA});  // five bytes expected, two more to come
    a.Datagram({0x03, 0x00, 0xBB});  // cuts it short
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0].substr(0, 9), "03 00 BB ");
}

TEST(DatagramAssembly, InstrumentModeOddDataByteRestartsTheDatagram) {
    Assembler a(1);
    // 0x03 has an even bit count, so it passes as the length byte and six bytes are expected.
    a.Datagram({0x00, 0x03});
    a.Receive({0x07});  // odd bit count: judged a start even though it was data
    EXPECT_EQ(a.trace, "\r\n00P03r07S");
    EXPECT_TRUE(a.lines.empty());
    EXPECT_EQ(a.State().ExpectedLength, 255);
    EXPECT_EQ(a.State().DatagramBuffer[0], 0x07);
}

TEST(DatagramAssembly, OnlyOneDatagramCompletesPerEvent) {
    Assembler a(2);
    a.Parity();
    // The first three bytes complete a datagram. The rest arrive while idle and, not being first
    // in the event, cannot start another, so they are dropped.
    a.Receive({0x01, 0x00, 0x11, 0x02, 0x00, 0x22});
    EXPECT_EQ(a.trace, "01f00x11x02x00x22x");
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0].substr(0, 9), "01 00 11 ");
    EXPECT_EQ(a.State().ExpectedLength, -1);
}

TEST(DatagramAssembly, LastByteOfADatagramOpensAnEventWithMore) {
    Assembler a(2);
    a.Datagram({0x01, 0x00});
    a.Receive({0x33, 0x44, 0x55});
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0].substr(0, 9), "01 00 33 ");
    EXPECT_EQ(a.trace, "01f00 33 44x55x");
    EXPECT_EQ(a.State().ReceivedLength, 0);
}

TEST(DatagramAssembly, SimulationModeNeedsAParityEvent) {
    Assembler a(2);
    for (int b : {0x01, 0x00, 0x7A, 0x00, 0x00}) a.Receive({static_cast<std::uint8_t>(b)});
    EXPECT_TRUE(a.lines.empty());
    EXPECT_EQ(a.trace, "01 00 7A 00 00 ");
}

TEST(DatagramAssembly, ParityEventsOnlySetTheFlag) {
    Assembler a(1);
    a.Parity();
    a.Parity();
    EXPECT_TRUE(a.State().ParityErrorSeen);
    EXPECT_EQ(a.trace, "");
    a.Receive({0x01});
    EXPECT_EQ(a.trace, "01Q");
}

// An empty event must not use up the parity flag, or the real first byte after it would not be
// seen as a start.
TEST(DatagramAssembly, ReceiveEventWithNothingWaitingStoresNothing) {
    Assembler a(2);
    a.Parity();
    a.Receive({});
    EXPECT_EQ(a.trace, "");
    EXPECT_TRUE(a.State().ParityErrorSeen);
    EXPECT_EQ(a.State().ReceivedLength, 0);
}

TEST(DatagramAssembly, ModeChangeKeepsTheDatagramInProgress) {
    Assembler a(2);
    a.Datagram({0x20, 0x01});
    a.SetMode(1);
    a.Receive({0x41});  // even: not a start in instrument-bus mode, collected
    a.Receive({0x00});
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0].substr(0, 12), "20 01 41 00 ");
}

TEST(DatagramAssembly, BufferKeepsBytesOfEarlierDatagrams) {
    Assembler a(2);
    a.Datagram({0x99, 0x03, 1, 2, 3, 4});
    a.Datagram({0x98, 0x00, 9});
    // The second datagram overwrites only the first three bytes; 2, 3 and 4 remain from the first,
    // and index 6 was never written.
    const std::vector<std::uint8_t> head(a.State().DatagramBuffer.begin(),
                                         a.State().DatagramBuffer.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0x98, 0x00, 9, 2, 3, 4, 0}));
}

TEST(DatagramAssembly, IdleBytesAtProgramStartAreDropped) {
    Assembler a(2);
    a.Receive({0x05});
    EXPECT_EQ(a.State().ExpectedLength, -1);
    EXPECT_EQ(a.State().ReceivedLength, 0);
    EXPECT_TRUE(a.lines.empty());
}

}  // namespace
}  // namespace skerrow
