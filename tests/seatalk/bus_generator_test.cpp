#include "seatalk/simulate/bus_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "seatalk/decode/decode_datagram.h"
#include "seatalk/simulate/marked_stream_writer.h"

namespace skerrow {
namespace {

TEST(MarkedStreamWriter, MarksCommandAndEscapesDataFF) {
    std::vector<std::uint8_t> stream;
    const std::vector<std::uint8_t> datagram{0xFF, 0x01, 0xFF, 0x00};
    AppendMarkedDatagram(stream, datagram);
    EXPECT_EQ(stream, (std::vector<std::uint8_t>{0xFF, 0x00, 0xFF, 0x01, 0xFF, 0xFF, 0x00}));
}

TEST(BusGenerator, SameSeedSameStreamOtherSeedOtherStream) {
    BusGenerator a(7), b(7), c(8);
    for (int i = 0; i < 120; ++i) {
        const auto sa = a.NextSecondMarked();
        EXPECT_EQ(sa, b.NextSecondMarked());
        (void)c.NextSecondMarked();
    }
    EXPECT_NE(a.NextSecondMarked(), c.NextSecondMarked());
}

TEST(BusGenerator, TenMinutesHoldEveryKnownDatagramWithinBusCapacity) {
    BusGenerator generator(42);
    std::set<std::uint8_t> complete;
    std::set<std::uint8_t> undecoded;
    int cutShort = 0;
    for (int second = 0; second < 600; ++second) {
        std::size_t characters = 0;
        for (const auto& d : generator.NextSecond()) {
            characters += d.bytes.size();
            ASSERT_GE(d.bytes.size(), 1u);
            if (d.cutShort) {
                ++cutShort;
                if (d.bytes.size() > 1) {
                    EXPECT_LT(d.bytes.size(), static_cast<std::size_t>((d.bytes[1] & 0x0F) + 3));
                }
                continue;
            }
            // A whole datagram has exactly the length its attribute byte announces.
            ASSERT_GE(d.bytes.size(), 3u);
            EXPECT_EQ(d.bytes.size(), static_cast<std::size_t>((d.bytes[1] & 0x0F) + 3));
            complete.insert(d.bytes[0]);
        }
        EXPECT_LT(characters, 436u) << "more than the bus carries in a second";
    }
    for (const auto& entry : DecoderTable()) {
        EXPECT_TRUE(complete.count(entry.commandByte)) << int(entry.commandByte);
    }
    EXPECT_TRUE(complete.count(0x9C));
    EXPECT_TRUE(complete.count(0x86));
    EXPECT_GT(cutShort, 2);
    EXPECT_EQ(generator.Seconds(), 600u);
}

TEST(BusGenerator, BoatMovesSmoothly) {
    BusGenerator generator(3);
    double heading = generator.Boat().headingDegrees;
    double total = generator.Boat().totalNauticalMiles;
    const auto start = generator.Boat().clock;
    for (int i = 0; i < 300; ++i) {
        (void)generator.NextSecond();
        const double now = generator.Boat().headingDegrees;
        double change = std::fabs(now - heading);
        if (change > 180) change = 360 - change;
        EXPECT_LT(change, 3.0);
        heading = now;
    }
    EXPECT_GT(generator.Boat().totalNauticalMiles, total + 0.3);
    EXPECT_EQ(generator.Boat().clock - start, std::chrono::seconds{300});
}

}  // namespace
}  // namespace skerrow
