#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "seatalk/decode/decode_datagram.h"

namespace skerrow {
namespace {

// As int, so that a failure prints numbers rather than characters.
const std::set<int> kKnownCommandBytes{
    0x00, 0x10, 0x11, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x56, 0x58, 0x82, 0x84, 0x85,
};

// A valid datagram of one command byte and the label its reading begins with.
struct LabelCase {
    std::vector<std::uint8_t> bytes;
    const char* label;
};

DatagramBytes BufferOf(const std::vector<std::uint8_t>& bytes) {
    DatagramBytes buffer{};
    for (std::size_t i = 0; i < bytes.size(); ++i) buffer[i] = bytes[i];
    return buffer;
}

// The datagram reaches its decoder both through the dispatch and through the
// table entry of its own command byte, and that decoder gives its label.
void ExpectLabels(const std::vector<LabelCase>& cases) {
    for (const auto& c : cases) {
        const std::uint8_t command = c.bytes[0];
        SCOPED_TRACE(testing::Message() << "command byte 0x" << std::hex << int{command});
        const DatagramBytes buffer = BufferOf(c.bytes);

        DecodeContext dispatchContext;
        const std::string reading = DecodeDatagram(buffer, dispatchContext);
        EXPECT_TRUE(reading.starts_with(c.label)) << "reading \"" << reading << "\"";

        int entries = 0;
        for (const auto& entry : DecoderTable()) {
            if (entry.commandByte != command) continue;
            ++entries;
            DecodeContext entryContext;
            const std::string entryReading = ReadingOf(entry.decode, buffer, entryContext);
            EXPECT_TRUE(entryReading.starts_with(c.label)) << "reading \"" << entryReading << "\"";
        }
        EXPECT_EQ(entries, 1);
    }
}

TEST(DecoderTable, HoldsEachKnownCommandByteOnce) {
    std::multiset<int> inTable;
    for (const auto& entry : DecoderTable()) {
        inTable.insert(entry.commandByte);
        EXPECT_NE(entry.decode, nullptr);
    }
    EXPECT_EQ(std::set<int>(inTable.begin(), inTable.end()), kKnownCommandBytes);
    EXPECT_EQ(inTable.size(), kKnownCommandBytes.size());  // no byte listed twice
}

TEST(DecoderTable, EveryOtherCommandByteGivesTheEmptyReading) {
    for (int command = 0x00; command <= 0xFF; ++command) {
        if (kKnownCommandBytes.contains(command)) continue;
        const auto commandByte = static_cast<std::uint8_t>(command);
        // Data bytes that some decoder would read as a valid datagram.
        DatagramBytes buffer = BufferOf({commandByte, 0x05, 0x91, 0x6E, 0x34, 0xCB, 0x51, 0xAE});
        DecodeContext context;
        EXPECT_EQ(DecodeDatagram(buffer, context), "") << "command byte " << command;
    }
}

TEST(DecoderTable, InstrumentBytesReachTheirDecoders) {
    ExpectLabels({
        {{0x00, 0x02, 0x00, 0x7A, 0x00}, "DBT 00: "},
        {{0x10, 0x01, 0x00, 0x5A}, "AWA 10: "},
        {{0x11, 0x01, 0x05, 0x03}, "AWS 11: "},
        {{0x20, 0x01, 0x41, 0x00}, "WS  20: "},
        {{0x21, 0x02, 0x10, 0x27, 0x00}, "Trip21: "},
        {{0x22, 0x02, 0x39, 0x30, 0x00}, "TLOG20: "},
        {{0x23, 0x01, 0x14, 0x44}, "Temp : "},
        {{0x24, 0x02, 0x00, 0x00, 0x06}, "Display Units = "},
        {{0x25, 0x04, 0x39, 0x30, 0x10, 0x27, 0x00}, "Total & Trip 25: "},
        {{0x26, 0x04, 0x00, 0x02, 0x58, 0x02, 0xC0}, "WS  26:"},
        {{0x27, 0x01, 0x2D, 0x01}, "MTW 27: "},
    });
}

// Position, time and route bytes: each sample datagram must reach its own
// decoder and give that decoder's label.
TEST(DecoderTable, PositionBytesReachTheirDecoders) {
    ExpectLabels({
        {{0x50, 0x02, 0x34, 0xD2, 0x04}, "LAT: "},
        {{0x51, 0x02, 0x04, 0x88, 0x81}, "LON: "},
        {{0x52, 0x01, 0x35, 0x00}, "SOG 52: "},
        {{0x53, 0x20, 0x0B}, "COG 53: "},
        {{0x54, 0x71, 0x96, 0x0E}, "GMT :"},
        {{0x56, 0x11, 0x1F, 0x18}, "GMT :"},
        {{0x58, 0x25, 0x34, 0x2F, 0x44, 0x04, 0x01, 0xF4}, "POS: "},
        {{0x82, 0x05, 0x91, 0x6E, 0x34, 0xCB, 0x51, 0xAE}, "WPN 82: "},
        {{0x84, 0x56, 0x0B}, "HDG 84: "},
        {{0x85, 0x56, 0x02, 0x42, 0x26, 0x20, 0x1F, 0x00, 0xE0}, "NAV 85: "},
    });
}

}  // namespace
}  // namespace skerrow
