/*
 * Checks the exact text shown for position, speed, course, time, date and waypoint datagrams,
 * including values no real instrument would send. Most cases run a decoder directly and again
 * through DecodeDatagram, which picks it by the command byte in position 0. Both get a buffer and
 * a DecodeContext, which holds the separators and the bus date and time. Only the time and date
 * tests look at what a decoder leaves in the context, so they keep one context over several calls
 * where the others mostly start afresh.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "seatalk/decode/decode_datagram.h"
#include "seatalk/decode/decoders.h"

namespace skerrow {
namespace {

using std::chrono::December;
using std::chrono::January;
using std::chrono::sys_days;
using std::chrono::year;

// A buffer holding `bytes` from position 0; every later position is 0, as in
// a buffer that no longer datagram has reached yet.
DatagramBytes Buffer(std::initializer_list<std::uint8_t> bytes) {
    // The braces set the whole buffer to 0 first, so a decoder that reads past the listed bytes
    // finds known values. The list must not be longer than the buffer.
    DatagramBytes buffer{};
    std::size_t position = 0;
    for (const std::uint8_t byte : bytes) buffer[position++] = byte;
    return buffer;
}

struct ReadingCase {
    Decoder decode;
    DatagramBytes buffer;
    const char* reading;
};

// Checks each reading twice, by direct call and by dispatch. The default locale writes a point in
// numbers and colons in times.
void ExpectReadings(std::initializer_list<ReadingCase> cases, const TextLocale& locale = {}) {
    for (const auto& c : cases) {
        DecodeContext context{locale, {}};
        EXPECT_EQ(ReadingOf(c.decode, c.buffer, context), c.reading)
            << "command byte " << static_cast<int>(c.buffer[0]);
        // The dispatch reaches the same decoder for the command byte.
        DecodeContext dispatchContext{locale, {}};
        // A second new context, so that the date or time stored by the direct call cannot help
        // this one.
        EXPECT_EQ(DecodeDatagram(c.buffer, dispatchContext), c.reading);
    }
}

// Multi-byte numbers come low byte first in 0x50 and 0x51: D2 04 is 0x04D2 = 1234, shown as 12.34,
// and the top bit of the last byte selects S or E. 0x58 sends the high byte first: 2F 44 is 12100,
// shown as 12.1.
TEST(PositionDecoders, ReadingsOfTheKnownEdgeCases) {
    // In the first 0x85 case the cross-track error is 2 * 256 + 5 = 517, so 5.17, from byte 2 and
    // the high nibble of byte 1. The bearing is 2 * 90 + 0x64 / 2 = 230, and the distance 0x202 =
    // 514. Bit 6 of byte 4 makes the error positive but also belongs to the distance, so setting
    // it turns 5.14 into 5.18 as well.
    ExpectReadings({
        {DecodeLatitude50, Buffer({0x50, 0x02, 0x34, 0xD2, 0x04}), "LAT: 52N12.34   "},
        {DecodeLatitude50, Buffer({0x50, 0x02, 0x34, 0xD2, 0x84}), "LAT: 52S12.34   "},
        {DecodeLongitude51, Buffer({0x51, 0x02, 0x04, 0x88, 0x81}), "LON: 4E3.92   "},
        {DecodeLongitude51, Buffer({0x51, 0x02, 0x04, 0x88, 0x01}), "LON: 4W3.92   "},
        {DecodeSpeedOverGround52, Buffer({0x52, 0x01, 0x35, 0x00}), "SOG 52: 5.3 knots"},
        {DecodeCourseOverGround53, Buffer({0x53, 0x20, 0x0B}),
         "COG 53: 89 degrees - check if this is really COG"},
        {DecodeTime54, Buffer({0x54, 0x71, 0x96, 0x0E}), "GMT :14:37:39 HH:MM:SS"},
        {DecodeDate56, Buffer({0x56, 0x11, 0x1F, 0x18}), "GMT :20240131  YYYYMMDD"},
        {DecodeDate56, Buffer({0x56, 0x01, 0x00, 0x00}), "GMT :19991130  YYYYMMDD"},
        {DecodeDate56, Buffer({0x56, 0xD1, 0x01, 0x17}), "GMT :20240101  YYYYMMDD"},
        {DecodePosition58, Buffer({0x58, 0x25, 0x34, 0x2F, 0x44, 0x04, 0x01, 0xF4}),
         "POS: 52N12.1   4E0.5"},
        {DecodeWaypointName82, Buffer({0x82, 0x05, 0x91, 0x6E, 0x34, 0xCB, 0x51, 0xAE}),
         "WPN 82: ABCD"},
        {DecodeWaypointName82, Buffer({0x82, 0x05, 0x91, 0x6F, 0x34, 0xCB, 0x51, 0xAE}), ""},
        {DecodeHeading84, Buffer({0x84, 0x56, 0x0B}),
         "HDG 84: 112.5 degrees - check if this is really HDG"},
        {DecodeHeading84, Buffer({0x84, 0x56, 0x0B, 0xFF, 0x12, 0x34, 0x56, 0x78}),
         "HDG 84: 112.5 degrees - check if this is really HDG"},
        {DecodeNavigationToWaypoint85,
         Buffer({0x85, 0x56, 0x02, 0x42, 0x26, 0x20, 0x1F, 0x00, 0xE0}),
         "NAV 85: XTE=-5.17 BTW=230 DTW=5.14"},
        {DecodeNavigationToWaypoint85,
         Buffer({0x85, 0x56, 0x02, 0x42, 0x66, 0x20, 0x1F, 0x00, 0xE0}),
         "NAV 85: XTE=5.17 BTW=230 DTW=5.18"},
        {DecodeNavigationToWaypoint85,
         Buffer({0x85, 0x56, 0x02, 0x42, 0x26, 0x20, 0x0F, 0x00, 0xE0}),
         "NAV 85: XTE=-5.17 BTW=230 DTW=51.4"},
    });
}

// Nothing is limited to a sensible range: a latitude of 255 degrees or a heading of 397.5 is shown
// as it comes out. This keeps a damaged or odd datagram visible as such.
TEST(PositionDecoders, LargestValuesAreShownAsComputed) {
    // The heading adds 3 * 90, 63 * 2 and 1.5 to reach 397.5. The course is a 12-bit number of
    // half degrees, so 0xFFF = 4095 gives 2047.5. A waypoint character is six bits plus the code
    // of '0', which runs from '0' for 0 to 'o' for 63.
    ExpectReadings({
        {DecodeLatitude50, Buffer({0x50, 0x02, 0xFF, 0xFF, 0xFF}), "LAT: 255S327.67   "},
        {DecodeLongitude51, Buffer({0x51, 0x02, 0x00, 0x00, 0x00}), "LON: 0W0   "},
        {DecodeSpeedOverGround52, Buffer({0x52, 0x01, 0xFF, 0xFF}), "SOG 52: 6553.5 knots"},
        {DecodeCourseOverGround53, Buffer({0x53, 0xF0, 0xFF}),
         "COG 53: 2047.5 degrees - check if this is really COG"},
        {DecodePosition58, Buffer({0x58, 0x15, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}),
         "POS: 255S65.535   0W0"},
        {DecodeHeading84, Buffer({0x84, 0xF6, 0xFF}),
         "HDG 84: 397.5 degrees - check if this is really HDG"},
        {DecodeNavigationToWaypoint85, Buffer({0x85, 0xF6, 0x7F, 0xF3, 0xFF, 0xFF, 0x20}),
         "NAV 85: XTE=325.27 BTW=397.5 DTW=409.5"},
        // Only bit 4 of byte 6 chooses hundredths.
        {DecodeNavigationToWaypoint85, Buffer({0x85, 0xF6, 0x7F, 0xF3, 0xFF, 0xFF, 0x30}),
         "NAV 85: XTE=325.27 BTW=397.5 DTW=40.95"},
        {DecodeWaypointName82, Buffer({0x82, 0x05, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF}),
         "WPN 82: 0000"},
        {DecodeWaypointName82, Buffer({0x82, 0x05, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}),
         "WPN 82: oooo"},
    });
}

// The high byte is not a signed number: 0x80 gives 128 * 256 = 32768 and so 327.68. The sign comes
// from bit 6 of byte 4 alone, set in the first case and clear in the second.
TEST(PositionDecoders, CrossTrackErrorHighByteFrom128TakesItsPlainValue) {
    ExpectReadings({
        {DecodeNavigationToWaypoint85, Buffer({0x85, 0x06, 0x80, 0x00, 0x40, 0x00, 0x00}),
         "NAV 85: XTE=327.68 BTW=0 DTW=0.4"},
        {DecodeNavigationToWaypoint85, Buffer({0x85, 0xF6, 0xFF, 0x00, 0x00, 0x00, 0x00}),
         "NAV 85: XTE=-652.95 BTW=0 DTW=0"},
    });
}

// Apart from the announced length this is the 0x58 datagram read earlier, and the reading is the
// same. The high nibble still matters, as it holds the hemispheres.
TEST(PositionDecoders, ShortDatagramReadsWhatTheBufferHoldsBeyondItsEnd) {
    // The attribute byte announces 3 bytes, but 0x58 reads up to byte 7 all
    // the same, here what an earlier datagram left there.
    ExpectReadings({
        {DecodePosition58, Buffer({0x58, 0x20, 0x34, 0x2F, 0x44, 0x04, 0x01, 0xF4}),
         "POS: 52N12.1   4E0.5"},
    });
}

// The first separator replaces the decimal point and the second the colons of a time. The date has
// neither and stays the same, and so do the fixed words around the values.
TEST(PositionDecoders, LocaleSeparators) {
    ExpectReadings(
        {
            {DecodeLatitude50, Buffer({0x50, 0x02, 0x34, 0xD2, 0x04}), "LAT: 52N12,34   "},
            {DecodeSpeedOverGround52, Buffer({0x52, 0x01, 0x35, 0x00}), "SOG 52: 5,3 knots"},
            {DecodeCourseOverGround53, Buffer({0x53, 0x30, 0x0B}),
             "COG 53: 89,5 degrees - check if this is really COG"},
            {DecodeTime54, Buffer({0x54, 0x71, 0x96, 0x0E}), "GMT :14.37.39 HH:MM:SS"},
            {DecodeTime54, Buffer({0x54, 0x01, 0x00, 0x18}), "GMT :24.00.00 HH:MM:SS"},
            {DecodeDate56, Buffer({0x56, 0x11, 0x1F, 0x18}), "GMT :20240131  YYYYMMDD"},
            {DecodePosition58, Buffer({0x58, 0x25, 0x34, 0x2F, 0x44, 0x04, 0x01, 0xF4}),
             "POS: 52N12,1   4E0,5"},
            {DecodeHeading84, Buffer({0x84, 0x56, 0x0B}),
             "HDG 84: 112,5 degrees - check if this is really HDG"},
            {DecodeNavigationToWaypoint85,
             Buffer({0x85, 0x56, 0x02, 0x42, 0x26, 0x20, 0x1F, 0x00, 0xE0}),
             "NAV 85: XTE=-5,17 BTW=230 DTW=5,14"},
        },
        TextLocale{",", "."});
}

// Each of the three data bytes is followed by its complement, so a pair adds up to 255, as 0x91 +
// 0x6E does. One broken pair is enough to make the reading empty; there is no partial name.
TEST(PositionDecoders, WaypointNameNeedsEveryComplementPair) {
    const DatagramBytes valid = Buffer({0x82, 0x05, 0x91, 0x6E, 0x34, 0xCB, 0x51, 0xAE});
    DecodeContext context;
    ASSERT_EQ(ReadingOf(DecodeWaypointName82, valid, context), "WPN 82: ABCD");

    // Only one pair is broken at a time while the other two stay valid, so a decoder that left out
    // a pair would be caught.
    for (std::size_t first = 2; first <= 6; first += 2) {
        const std::size_t second = first + 1;
        // Sums just below and above 255, and both bytes at their largest.
        const std::pair<std::uint8_t, std::uint8_t> brokenPairs[] = {
            {valid[first], static_cast<std::uint8_t>(valid[second] - 1)},
            {valid[first], static_cast<std::uint8_t>(valid[second] + 1)},
            {static_cast<std::uint8_t>(valid[first] + 1), valid[second]},
            {0xFF, 0xFF},
            {0x80, 0x80},
            {0x00, 0x00},
        };
        for (const auto& [a, b] : brokenPairs) {
            DatagramBytes buffer = valid;
            buffer[first] = a;
            buffer[second] = b;
            EXPECT_EQ(ReadingOf(DecodeWaypointName82, buffer, context), "")
                << "bytes " << first << "," << second << " = " << int{a} << "," << int{b};
        }
    }
}

struct DateCase {
    std::uint8_t monthByte;  // month in the high nibble
    std::uint8_t day;
    std::uint8_t yearSince2000;
    const char* reading;
};

// The date is found by counting days on from the first of the month, after the month itself has
// been carried into the year. Month 0 of 2000 is December 1999, and its day 0 is the day before
// the 1st, 30 November. Day 31 of February 2024 is two days past the 29th, so 2 March.
TEST(PositionDecoders, DateCarriesOutOfRangeMonthsAndDaysOver) {
    const DateCase cases[] = {
        {0x11, 31, 24, "GMT :20240131  YYYYMMDD"},
        {0x01, 0, 0, "GMT :19991130  YYYYMMDD"},    // month 0 and day 0 of 2000
        {0x11, 0, 0, "GMT :19991231  YYYYMMDD"},    // day 0 of January
        {0x01, 15, 24, "GMT :20231215  YYYYMMDD"},  // month 0 is December before
        {0xD1, 1, 23, "GMT :20240101  YYYYMMDD"},   // month 13
        {0xE1, 29, 23, "GMT :20240229  YYYYMMDD"},  // month 14, into a leap February
        {0xF1, 31, 23, "GMT :20240331  YYYYMMDD"},  // month 15
        {0x31, 0, 24, "GMT :20240229  YYYYMMDD"},   // day 0 of March, leap year
        {0x31, 0, 23, "GMT :20230228  YYYYMMDD"},   // day 0 of March, common year
        {0x21, 31, 24, "GMT :20240302  YYYYMMDD"},  // past the end of February
        {0x21, 29, 0, "GMT :20000229  YYYYMMDD"},   // 2000 is a leap year
        {0x31, 0, 0, "GMT :20000229  YYYYMMDD"},
        {0x21, 29, 100, "GMT :21000301  YYYYMMDD"},  // 2100 is not
        {0x31, 0, 100, "GMT :21000228  YYYYMMDD"},
        {0x11, 255, 24, "GMT :20240911  YYYYMMDD"},  // day 255 of a leap year
        {0x11, 255, 23, "GMT :20230912  YYYYMMDD"},  // day 255 of a common year
        {0xC1, 31, 255, "GMT :22551231  YYYYMMDD"},
        {0xE1, 29, 255, "GMT :22560229  YYYYMMDD"},   // 2256 is a leap year
        {0xF1, 255, 255, "GMT :22561110  YYYYMMDD"},  // the latest date a datagram can give
    };
    for (const auto& c : cases) {
        // A new context for each date, so that no case can pass on a date stored by an earlier
        // one.
        DecodeContext context;
        EXPECT_EQ(
            ReadingOf(DecodeDate56, Buffer({0x56, c.monthByte, c.day, c.yearSince2000}), context),
            c.reading)
            << "month byte " << int{c.monthByte} << " day " << int{c.day} << " year byte "
            << int{c.yearSince2000};
    }
}

// Until a date datagram arrives the context holds this fixed start and not an empty value, so a
// time heard first is paired with 30 December 1899.
TEST(PositionDecoders, BusDateTimeStartsAtTheEndOf1899) {
    const DecodeContext context;
    EXPECT_EQ(context.busDateTime.date, sys_days{year{1899} / December / 30});
    EXPECT_EQ(context.busDateTime.timeOfDay, std::chrono::seconds{0});
}

// One context runs through the whole test, so the order of the calls matters: each check relies on
// the part the previous datagrams stored.
TEST(PositionDecoders, TimeAndDateReadingsEachShowOnlyTheirOwnPart) {
    DecodeContext context;
    using std::chrono::hours;
    using std::chrono::minutes;
    using std::chrono::seconds;

    // The hour is byte 3. Byte 2 holds the minutes in its upper six bits, 0x96 giving 37, and its
    // lower two bits join the high nibble of byte 1 as the seconds: binary 10 and 0111 make 39.
    EXPECT_EQ(ReadingOf(DecodeTime54, Buffer({0x54, 0x71, 0x96, 0x0E}), context),
              "GMT :14:37:39 HH:MM:SS");
    EXPECT_EQ(context.busDateTime.date, sys_days{year{1899} / December / 30});
    EXPECT_EQ(context.busDateTime.timeOfDay, hours{14} + minutes{37} + seconds{39});

    EXPECT_EQ(ReadingOf(DecodeDate56, Buffer({0x56, 0x11, 0x1F, 0x18}), context),
              "GMT :20240131  YYYYMMDD");
    EXPECT_EQ(context.busDateTime.date, sys_days{year{2024} / January / 31});
    // The time heard before the date must survive it, or the two could never be combined.
    EXPECT_EQ(context.busDateTime.timeOfDay, hours{14} + minutes{37} + seconds{39});

    // 23:59:59, the last time of day.
    EXPECT_EQ(ReadingOf(DecodeTime54, Buffer({0x54, 0xB1, 0xEF, 0x17}), context),
              "GMT :23:59:59 HH:MM:SS");
    EXPECT_EQ(context.busDateTime.date, sys_days{year{2024} / January / 31});
    EXPECT_EQ(context.busDateTime.timeOfDay, hours{23} + minutes{59} + seconds{59});

    // Midnight is a valid time and has to be stored, unlike a time that is out of range. The date
    // does not move on when the clock passes from 23:59:59 to 0; that waits for the next date
    // datagram.
    EXPECT_EQ(ReadingOf(DecodeTime54, Buffer({0x54, 0x01, 0x00, 0x00}), context),
              "GMT :00:00:00 HH:MM:SS");
    EXPECT_EQ(context.busDateTime.date, sys_days{year{2024} / January / 31});
    EXPECT_EQ(context.busDateTime.timeOfDay, seconds{0});
}

struct OutOfRangeTime {
    DatagramBytes buffer;
    const char* reading;
};

// The reading shows the fields as received, but the time is stored only if all three are in range.
// In the last case 3 minutes and 5 seconds are valid, yet the hour of 100 keeps them out too.
TEST(PositionDecoders, TimeOutOfRangeShowsItsFieldsAndKeepsBusDateTime) {
    const OutOfRangeTime cases[] = {
        {Buffer({0x54, 0x01, 0x00, 0x18}), "GMT :24:00:00 HH:MM:SS"},   // hours 24
        {Buffer({0x54, 0x01, 0xF0, 0x00}), "GMT :00:60:00 HH:MM:SS"},   // minutes 60
        {Buffer({0x54, 0xC1, 0x03, 0x00}), "GMT :00:00:60 HH:MM:SS"},   // seconds 60
        {Buffer({0x54, 0xF1, 0xFF, 0xFF}), "GMT :255:63:63 HH:MM:SS"},  // every field at its top
        {Buffer({0x54, 0x51, 0x0C, 0x64}), "GMT :100:03:05 HH:MM:SS"},
    };
    for (const auto& c : cases) {
        DecodeContext context;
        // The context is first given a real time and date. From an untouched one, 24:00:00 stored
        // as midnight would look the same as a time that was refused.
        ReadingOf(DecodeTime54, Buffer({0x54, 0x71, 0x96, 0x0E}), context);
        ReadingOf(DecodeDate56, Buffer({0x56, 0x11, 0x1F, 0x18}), context);
        // A copy, as the next call works on the context itself.
        const BusDateTime before = context.busDateTime;

        EXPECT_EQ(ReadingOf(DecodeTime54, c.buffer, context), c.reading);
        EXPECT_EQ(context.busDateTime.date, before.date) << c.reading;
        EXPECT_EQ(context.busDateTime.timeOfDay, before.timeOfDay) << c.reading;

        // A valid time afterwards is read as usual.
        EXPECT_EQ(ReadingOf(DecodeTime54, Buffer({0x54, 0x71, 0x96, 0x0E}), context),
                  "GMT :14:37:39 HH:MM:SS");
    }
}

}  // namespace
}  // namespace skerrow
