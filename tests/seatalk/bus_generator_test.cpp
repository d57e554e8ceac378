/*
 * Steps BusGenerator through simulated seconds and compares its datagrams with what the decoder
 * table and the dictionary make of them, and with the BoatModel the generator exposes. Each
 * NextSecond or NextSecondMarked call moves the generator on by one second, so the order of calls
 * decides which second a test sees. Datagrams flagged cutShort are set aside before anything is
 * decoded. Fixed seeds give each run the same traffic, so the limits on counts, rates and gaps do
 * not fail by chance.
 */
#include "seatalk/simulate/bus_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "seatalk/decode/decode_datagram.h"
#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/simulate/marked_stream_writer.h"

namespace skerrow {
namespace {

TEST(MarkedStreamWriter, MarksCommandAndEscapesDataFF) {
    std::vector<std::uint8_t> stream;
    const std::vector<std::uint8_t> datagram{0xFF, 0x01, 0xFF, 0x00};
    AppendMarkedDatagram(stream, datagram);
    // The command byte gets the prefix FF 00 and is not doubled, even though it is FF itself; the
    // later FF is data and becomes FF FF, while 01 and 00 pass unchanged. This is how a POSIX
    // terminal with PARMRK reports a parity error and a genuine FF.
    EXPECT_EQ(stream, (std::vector<std::uint8_t>{0xFF, 0x00, 0xFF, 0x01, 0xFF, 0xFF, 0x00}));
}

TEST(BusGenerator, SameSeedSameStreamOtherSeedOtherStream) {
    BusGenerator a(7), b(7), c(8);
    // All three generators take the same 120 steps, so the last comparison sets second 121 of one
    // seed against second 121 of the other. A difference then comes from the seed and not from the
    // time.
    for (int i = 0; i < 120; ++i) {
        const auto sa = a.NextSecondMarked();
        EXPECT_EQ(sa, b.NextSecondMarked());
        (void)c.NextSecondMarked();
    }
    EXPECT_NE(a.NextSecondMarked(), c.NextSecondMarked());
}

// A seed means one bus on every build, compiler and architecture: an hour of
// seed 7 (what `skerrow-log --simulate --seed 7` puts on its line), pinned by
// its length and FNV-1a hash after ten seconds and after the hour.
TEST(BusGenerator, ASeedGivesTheSameBytesOnEveryBuild) {
    struct Pin {
        int seconds;
        std::size_t bytes;
        std::uint64_t hash;
    };
    const Pin pins[] = {{10, 1218, 11819861445277031288ULL},
                        {3600, 434307, 4321192705532928409ULL}};
    BusGenerator generator(7);
    std::size_t bytes = 0;
    // Start value of 64-bit FNV-1a. Each byte is xored in before the multiplication, and the
    // unsigned product wraps modulo 2^64, so the result does not depend on the platform.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    int second = 0;
    for (const Pin& pin : pins) {
        // second, bytes and hash carry over from one pin to the next: the second pin adds 3590
        // seconds to the first ten. If only the later pin fails, the streams parted after the
        // start.
        for (; second < pin.seconds; ++second) {
            for (const std::uint8_t byte : generator.NextSecondMarked()) {
                hash = (hash ^ byte) * 0x100000001B3ULL;
                ++bytes;
            }
        }
        EXPECT_EQ(bytes, pin.bytes) << pin.seconds << " s";
        EXPECT_EQ(hash, pin.hash) << pin.seconds << " s";
    }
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
                // A datagram cut after its command byte has no attribute byte to compare with.
                // Otherwise the low nibble plus 3 is the full length: an attribute of 0x02
                // announces 5 bytes, so a cut one may have 4 at most.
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
        // 4800 bits a second at 11 bits a character make 436.36 characters. Cut datagrams count as
        // well, because their bytes are added before the continue.
        EXPECT_LT(characters, 436u) << "more than the bus carries in a second";
    }
    // Only whole datagrams enter the set, so a command byte that was cut short each time it came
    // fails here.
    for (const auto& entry : DecoderTable()) {
        EXPECT_TRUE(complete.count(entry.commandByte)) << int(entry.commandByte);
    }
    EXPECT_TRUE(complete.count(0x9C));
    EXPECT_TRUE(complete.count(0x86));
    EXPECT_GT(cutShort, 2);
    EXPECT_EQ(generator.Seconds(), 600u);
}

// What a bus overview would see of ten simulated minutes: every datagram
// known to the dictionary and undamaged, each command byte soon after the
// start, at its own rate, and never silent for as long as its staleness limit.
TEST(BusGenerator, EveryDatagramDecodesAtARealisticRateAndNeverTurnsStale) {
    constexpr int kSeconds = 600;
    BusGenerator generator(11);
    // Sightings of one command byte, in whole seconds. A first or last of -1 means not seen yet,
    // which keeps the first sighting from being counted as a gap; two in the same second give a
    // gap of 0.
    struct Seen {
        int count = 0;
        int first = -1;
        int last = -1;
        int longestGap = 0;
    };
    std::map<int, Seen> seen;
    for (int second = 0; second < kSeconds; ++second) {
        for (const auto& d : generator.NextSecond()) {
            if (d.cutShort) continue;
            const DatagramDecode decode = DescribeDatagram(d.bytes);
            EXPECT_NE(decode.name, "unknown") << int{d.bytes[0]};
            // The streamed part is evaluated only when the expectation fails, which is when
            // damaged holds a value, so the dereference is never made on an empty optional.
            EXPECT_FALSE(decode.damaged.has_value()) << int{d.bytes[0]} << ": " << *decode.damaged;
            Seen& s = seen[d.bytes[0]];
            ++s.count;
            if (s.first < 0) s.first = second;
            if (s.last >= 0) s.longestGap = std::max(s.longestGap, second - s.last);
            s.last = second;
        }
    }
    // Rates per minute, lowest and highest, of the datagrams beyond the log's readings.
    const struct {
        int command;
        double lowPerMinute;
        double highPerMinute;
    } rates[] = {
        {0x89, 58, 60},  // compass heading, every second
        {0x9C, 58, 60},  // autopilot heading and rudder, every second
        {0x99, 5, 7},    // variation, every 10 s
        {0x57, 15, 21},  // satellites, every few seconds
        {0xA5, 10, 13},  // fix detail
        {0x01, 2, 6},    // equipment id, every 10 to 30 s
        {0x86, 1, 6},    // keystrokes, rarely
        {0x30, 0.2, 1},  // lamp, rarely
        {0x66, 0.5, 2},  // wind alarm, raised and ended now and then
    };
    for (const auto& r : rates) {
        // 600 datagrams in 600 seconds give 60 a minute, so a lower limit of 58 lets 20 go missing
        // over the run. A command that never came gets a zero entry from the map and fails its
        // lower limit, as each of them is above zero.
        const double perMinute = seen[r.command].count * 60.0 / kSeconds;
        EXPECT_GE(perMinute, r.lowPerMinute) << r.command;
        EXPECT_LE(perMinute, r.highPerMinute) << r.command;
    }
    for (const auto& [command, s] : seen) {
        EXPECT_LT(s.first, 12) << command << " first seen late";
        const double limit =
            FindDictionaryEntry(static_cast<std::uint8_t>(command))->staleAfterSeconds;
        // Event datagrams have no staleness limit, so however long they stay silent is no error.
        if (limit != kNeverStale) {
            EXPECT_LT(s.longestGap, limit) << command;
        }
    }
}

// The dictionary reads back the boat's own values from what the bus sends.
TEST(BusGenerator, TheDictionaryReadsTheBoatsValues) {
    // Pairs a dictionary key with the boat value it should show, converted to the key's unit where
    // the model keeps another, as with minutes to degrees. The tolerance is in that unit and must
    // suit each datagram that carries the key. Set angle for values that wrap at 360.
    const struct {
        const char* key;
        double (*value)(const BoatModel&);
        double tolerance;
        bool angle;
    } expected[] = {
        {"depth", [](const BoatModel& b) { return b.depthFeet; }, 0.05, false},
        {"apparent_wind_angle", [](const BoatModel& b) { return b.apparentWindAngleDegrees; }, 0.25,
         true},
        {"apparent_wind_speed", [](const BoatModel& b) { return b.apparentWindSpeedKnots; }, 0.05,
         false},
        {"speed_through_water", [](const BoatModel& b) { return b.speedThroughWaterKnots; }, 0.05,
         false},
        {"trip_log", [](const BoatModel& b) { return b.tripNauticalMiles; }, 0.005, false},
        {"total_log", [](const BoatModel& b) { return b.totalNauticalMiles; }, 0.05, false},
        {"water_temperature", [](const BoatModel& b) { return b.waterTemperatureCelsius; }, 0.5,
         false},
        {"latitude", [](const BoatModel& b) { return b.latitudeMinutes / 60; }, 0.0001, false},
        {"longitude", [](const BoatModel& b) { return b.longitudeMinutes / 60; }, 0.0001, false},
        {"speed_over_ground", [](const BoatModel& b) { return b.speedOverGroundKnots; }, 0.05,
         false},
        {"course_over_ground_magnetic",
         [](const BoatModel& b) { return b.courseOverGroundDegrees; }, 0.25, true},
        {"heading", [](const BoatModel& b) { return b.headingDegrees; }, 0.25, true},
        {"autopilot_course", [](const BoatModel& b) { return b.autopilotCourseDegrees; }, 0.25,
         true},
        {"rudder_angle", [](const BoatModel& b) { return b.rudderDegrees; }, 0.5, false},
        {"magnetic_variation", [](const BoatModel& b) { return b.variationEastDegrees; }, 0.5,
         false},
        {"cross_track_error",
         [](const BoatModel& b) { return std::fabs(b.crossTrackErrorNauticalMiles); }, 0.005,
         false},
        {"bearing_to_waypoint", [](const BoatModel& b) { return b.bearingToWaypointDegrees; }, 0.25,
         true},
        {"distance_to_waypoint",
         [](const BoatModel& b) { return b.distanceToWaypointNauticalMiles; }, 0.05, false},
        {"satellites", [](const BoatModel& b) { return double(b.satellites); }, 0, false},
        {"hdop", [](const BoatModel& b) { return b.hdop; }, 0.5, false},
    };
    BusGenerator generator(4);
    std::map<std::string, int> checked;
    for (int second = 0; second < 300; ++second) {
        const BoatModel boat = generator.Boat();  // the values of the second to come
        for (const auto& d : generator.NextSecond()) {
            if (d.cutShort) continue;
            const DatagramDecode decode = DescribeDatagram(d.bytes);
            for (const auto& e : expected) {
                const auto value = decode.Number(e.key);
                // Most datagrams lack most keys; the count kept below proves that each key was
                // really compared, as a key that never matched would otherwise pass unnoticed.
                if (!value) continue;
                ++checked[e.key];
                double apart = std::fabs(*value - e.value(boat));
                // Takes the short way round the circle: 359.9 against 0.1 is 359.8 apart, which
                // becomes 0.2 and fits a tolerance of 0.25.
                if (e.angle) apart = std::min(apart, 360 - apart);
                // The small extra absorbs floating-point rounding when a value lies exactly on its
                // tolerance.
                EXPECT_LE(apart, e.tolerance + 1e-9)
                    << e.key << " from " << std::hex << int{d.bytes[0]} << " at " << std::dec
                    << second << " s: " << *value;
            }
        }
    }
    for (const auto& e : expected) EXPECT_GT(checked[e.key], 10) << e.key;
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
        // A turn through north is not a jump: 359 to 1 differs by 358, which folds to 2.
        if (change > 180) change = 360 - change;
        EXPECT_LT(change, 3.0);
        heading = now;
    }
    // 300 seconds are a twelfth of an hour, so 0.3 miles ask for an average above 3.6 knots.
    EXPECT_GT(generator.Boat().totalNauticalMiles, total + 0.3);
    EXPECT_EQ(generator.Boat().clock - start, std::chrono::seconds{300});
}

}  // namespace
}  // namespace skerrow
