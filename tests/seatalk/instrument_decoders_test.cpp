#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "seatalk/decode/decode_datagram.h"
#include "seatalk/framing/receive_pipeline.h"

namespace skerrow {
namespace {

struct ReadingCase {
    std::vector<std::uint8_t> bytes;  // from byte 0
    const char* reading;
};

DatagramBytes BufferOf(const std::vector<std::uint8_t>& bytes, std::uint8_t tail) {
    DatagramBytes buffer;
    buffer.fill(tail);
    for (std::size_t i = 0; i < bytes.size(); ++i) buffer[i] = bytes[i];
    return buffer;
}

std::string Decode(const std::vector<std::uint8_t>& bytes, std::uint8_t tail = 0x00,
                   const std::string& decimalSeparator = ".") {
    DecodeContext context;
    context.locale.decimalSeparator = decimalSeparator;
    return DecodeDatagram(BufferOf(bytes, tail), context);
}

// Each case lists every byte its reading depends on, so the reading must be the
// same whether the rest of the buffer holds 0x00 or 0xFF: a decoder that reads a
// position it should not (past byte 7, or a byte its layout leaves out) shows up.
void ExpectReadings(const std::vector<ReadingCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(c.bytes, 0x00), c.reading) << "command byte " << int{c.bytes[0]};
        EXPECT_EQ(Decode(c.bytes, 0xFF), c.reading) << "command byte " << int{c.bytes[0]};
    }
}

TEST(InstrumentDecoders, ReadingsAreExact) {
    ExpectReadings({
        // Depth: raw depth / 10 feet, then the attribute byte.
        {{0x00, 0x02, 0x00, 0x7A, 0x00}, "DBT 00: 12.2 feet 2"},
        {{0x00, 0x02, 0x00, 0x00, 0x00}, "DBT 00: 0 feet 2"},
        {{0x00, 0xFF, 0x00, 0xFF, 0xFF}, "DBT 00: 6553.5 feet 255"},
        {{0x00, 0x02, 0x00, 0x00, 0x01}, "DBT 00: 25.6 feet 2"},  // byte 4 is the high byte

        // Apparent wind angle, byte 2 high.
        {{0x10, 0x01, 0x00, 0x5A}, "AWA 10: 45 degrees right of bow"},
        {{0x10, 0x01, 0x00, 0x5B}, "AWA 10: 45.5 degrees right of bow"},
        {{0x10, 0x01, 0x01, 0x68}, "AWA 10: 180 degrees right of bow"},
        {{0x10, 0x01, 0xFF, 0xFF}, "AWA 10: 32767.5 degrees right of bow"},
        {{0x10, 0x01, 0x00, 0x00}, "AWA 10: 0 degrees right of bow"},

        // Apparent wind speed: bit 7 picks the word only; tenths carry over.
        {{0x11, 0x01, 0x85, 0x03}, "AWS 11: 5.3 knots, display meters/second"},
        {{0x11, 0x01, 0x05, 0x03}, "AWS 11: 5.3 knots, display knots"},
        {{0x11, 0x01, 0x02, 0x0F}, "AWS 11: 3.5 knots, display knots"},
        {{0x11, 0x01, 0xFF, 0xFF}, "AWS 11: 152.5 knots, display meters/second"},
        {{0x11, 0x01, 0x7F, 0xFF}, "AWS 11: 152.5 knots, display knots"},
        {{0x11, 0x01, 0x80, 0x00}, "AWS 11: 0 knots, display meters/second"},

        // Speed through water, byte 3 high.
        {{0x20, 0x01, 0x41, 0x00}, "WS  20: 6.5 knots"},
        {{0x20, 0x01, 0xFF, 0xFF}, "WS  20: 6553.5 knots"},
        {{0x20, 0x01, 0x00, 0x01}, "WS  20: 25.6 knots"},

        // Trip, all eight bits of byte 4.
        {{0x21, 0x02, 0x10, 0x27, 0x00}, "Trip21: 100 NM"},
        {{0x21, 0x02, 0xFF, 0xFF, 0xFF}, "Trip21: 167772.2 NM"},
        {{0x21, 0x02, 0x00, 0x00, 0x80}, "Trip21: 83886.08 NM"},
        {{0x21, 0x02, 0x01, 0x00, 0x00}, "Trip21: 0.01 NM"},

        // Total log.
        {{0x22, 0x02, 0x39, 0x30, 0x00}, "TLOG20: 1234.5 NM"},
        {{0x22, 0x02, 0xFF, 0xFF, 0xFF}, "TLOG20: 1677722 NM"},
        {{0x22, 0x02, 0x00, 0x00, 0x01}, "TLOG20: 6553.6 NM"},

        // Water temperature in two units.
        {{0x23, 0x01, 0x14, 0x44}, "Temp : 20 C, 68 F"},
        {{0x23, 0x01, 0xFF, 0xFF}, "Temp : 255 C, 255 F"},
        {{0x23, 0x01, 0x00, 0x00}, "Temp : 0 C, 0 F"},

        // Display units: exactly three codes, byte 4 matched whole.
        {{0x24, 0x02, 0x00, 0x00, 0x00}, "Display Units = nm/knots"},
        {{0x24, 0x02, 0x00, 0x00, 0x06}, "Display Units = sm/mph"},
        {{0x24, 0x02, 0x00, 0x00, 0x86}, "Display Units = km/kmh"},
        {{0x24, 0x02, 0x00, 0x00, 0x02}, ""},
        {{0x24, 0x02, 0x00, 0x00, 0x80}, ""},
        {{0x24, 0x02, 0x00, 0x00, 0x87}, ""},
        {{0x24, 0x02, 0x00, 0x00, 0xFF}, ""},

        // Total and trip: the total's highest part is the attribute's high nibble.
        {{0x25, 0x04, 0x39, 0x30, 0x10, 0x27, 0x00}, "Total & Trip 25: 1234.5   100 NM"},
        {{0x25, 0x74, 0x00, 0x00, 0x00, 0x00, 0x01}, "Total & Trip 25: 2867.2   655.36 NM"},
        {{0x25, 0x74, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "Total & Trip 25: 9420.7   167772.2 NM"},
        {{0x25, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, "Total & Trip 25: 0   0 NM"},
        // High nibble 8 to 15: the plain value, never wrapped to a negative total.
        {{0x25, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00}, "Total & Trip 25: 3276.8   0 NM"},
        {{0x25, 0x84, 0xFF, 0xFF, 0x00, 0x00, 0x00}, "Total & Trip 25: 9830.3   0 NM"},
        {{0x25, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "Total & Trip 25: 12697.5   167772.2 NM"},

        // Two speeds in double precision, each with its own flag.
        {{0x26, 0x04, 0x00, 0x02, 0x58, 0x02, 0xC0}, "WS  26:5.12 6 knots"},
        {{0x26, 0x04, 0x00, 0x02, 0x58, 0x02, 0x40}, "WS  26:5.12 N/A knots"},
        {{0x26, 0x04, 0x00, 0x02, 0x58, 0x02, 0x80}, "WS  26:N/A 6 knots"},
        {{0x26, 0x04, 0x00, 0x02, 0x58, 0x02, 0x00}, "WS  26:N/A N/A knots"},
        {{0x26, 0x04, 0x00, 0x02, 0x58, 0x02, 0x3F}, "WS  26:N/A N/A knots"},
        {{0x26, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "WS  26:655.35 655.35 knots"},
        {{0x26, 0x04, 0x00, 0x00, 0x00, 0x00, 0xC0}, "WS  26:0 0 knots"},
        {{0x26, 0x04, 0x01, 0x00, 0x00, 0x01, 0xC0}, "WS  26:0.01 2.56 knots"},

        // Water temperature, offset by 100 tenths.
        {{0x27, 0x01, 0x00, 0x00}, "MTW 27: -10 deg Celsius"},
        {{0x27, 0x01, 0x64, 0x00}, "MTW 27: 0 deg Celsius"},
        {{0x27, 0x01, 0x2D, 0x01}, "MTW 27: 20.1 deg Celsius"},
        {{0x27, 0x01, 0x63, 0x00}, "MTW 27: -0.1 deg Celsius"},
        {{0x27, 0x01, 0x0A, 0x00}, "MTW 27: -9 deg Celsius"},
        {{0x27, 0x01, 0xFF, 0xFF}, "MTW 27: 6543.5 deg Celsius"},
    });
}

TEST(InstrumentDecoders, NumbersUseTheLocaleSeparator) {
    EXPECT_EQ(Decode({0x20, 0x01, 0x41, 0x00}, 0x00, ","), "WS  20: 6,5 knots");
    EXPECT_EQ(Decode({0x25, 0x74, 0x00, 0x00, 0x00, 0x00, 0x01}, 0x00, ","),
              "Total & Trip 25: 2867,2   655,36 NM");
    EXPECT_EQ(Decode({0x26, 0x04, 0x00, 0x02, 0x58, 0x02, 0xC0}, 0x00, ","), "WS  26:5,12 6 knots");
    EXPECT_EQ(Decode({0x27, 0x01, 0x63, 0x00}, 0x00, ","), "MTW 27: -0,1 deg Celsius");
    EXPECT_EQ(Decode({0x00, 0x02, 0x00, 0x7A, 0x00}, 0x00, ","), "DBT 00: 12,2 feet 2");
    // Whole numbers carry no separator at all.
    EXPECT_EQ(Decode({0x10, 0x01, 0x00, 0x5A}, 0x00, ","), "AWA 10: 45 degrees right of bow");
}

// The real pipeline fed by a bus in simulation mode: each command byte arrives
// after a parity error, its following bytes in the same read.
class ReceivedDatagram : public ::testing::Test, private PieceSink {
protected:
    std::string Receive(std::uint8_t command, const std::vector<std::uint8_t>& following) {
        line.clear();
        std::vector<std::uint8_t> marked{0xFF, 0x00, command};
        marked.insert(marked.end(), following.begin(), following.end());
        pipeline.Feed(marked);
        return line;
    }

    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine& shown) override {
        line = std::string(shown.hexColumn) + "m:" + std::string(shown.reading);
    }

    ReceivePipeline pipeline{*this, TextLocale{}};
    std::string line;
};

TEST_F(ReceivedDatagram, ShortDatagramReadsZeroWhereNoDatagramHasBeen) {
    EXPECT_EQ(Receive(0x20, {0x00, 0x50}), "20 00 50                      m:WS  20: 8 knots");
}

TEST_F(ReceivedDatagram, ShortDatagramReadsWhatAnEarlierOneLeftBeyondItsEnd) {
    EXPECT_EQ(Receive(0x27, {0x01, 0x2C, 0x01}),
              "27 01 2C 01                   m:MTW 27: 20 deg Celsius");
    // Three bytes long: byte 3 is still the 0x01 of the temperature datagram.
    EXPECT_EQ(Receive(0x20, {0x00, 0x50}), "20 00 50                      m:WS  20: 33.6 knots");
}

TEST_F(ReceivedDatagram, DepthOfFourBytesTakesItsHighByteFromTheBufferLeftover) {
    EXPECT_EQ(Receive(0x26, {0x04, 0x00, 0x02, 0x58, 0x02, 0xC0}),
              "26 04 00 02 58 02 C0          m:WS  26:5.12 6 knots");
    // Four bytes long: byte 4, the depth's high byte, is the 0x58 left there.
    EXPECT_EQ(Receive(0x00, {0x01, 0x00, 0x7A}),
              "00 01 00 7A                   m:DBT 00: 2265 feet 1");
}

}  // namespace
}  // namespace skerrow
