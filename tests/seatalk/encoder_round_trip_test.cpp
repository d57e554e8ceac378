// Each encoder against its decoder: values in, bytes out, reading back.
// Tolerances are half a wire unit, plus a hair for the decimal rounding of the reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "seatalk/decode/decode_datagram.h"
#include "seatalk/simulate/encoders.h"

namespace skerrow {
namespace {

// Decodes with the caller's context, which lets a test run several datagrams through the same one.
// The bytes go to the front of a zeroed buffer because the decoder takes the fixed-size type, not
// the vector.
std::string Read(const DatagramVector& bytes, DecodeContext& context) {
    DatagramBytes buffer{};
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    // A whole datagram: exactly the length its attribute byte announces.
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>((bytes.at(1) & 0x0F) + 3));
    return DecodeDatagram(buffer, context);
}

// A fresh context for each call keeps a reading independent of the datagrams decoded before it.
std::string Read(const DatagramVector& bytes) {
    DecodeContext context;
    return Read(bytes, context);
}

// The numbers of a reading in order ("N/A" and letters skipped).
std::vector<double> Numbers(const std::string& reading, std::size_t skipLabelChars) {
    std::vector<double> out;
    // The label has to go first, since its digits would count as numbers: "AWS 11: " is 8
    // characters and would otherwise yield 11.
    const std::string rest = reading.substr(skipLabelChars);
    for (std::size_t i = 0; i < rest.size();) {
        // A minus counts as a sign only directly before a digit; any other dash is skipped like a
        // letter.
        const bool sign = rest[i] == '-' && i + 1 < rest.size() && std::isdigit(rest[i + 1]);
        if (!sign && !std::isdigit(static_cast<unsigned char>(rest[i]))) {
            ++i;
            continue;
        }
        // Fixed notation only: "4E0.5" is 4, a letter, then 0.5.
        double value = 0;
        const auto parsed = std::from_chars(rest.data() + i, rest.data() + rest.size(), value,
                                            std::chars_format::fixed);
        out.push_back(value);
        // Parsing starts at a digit, or at a minus with a digit behind it, so it consumes at least
        // one character and the loop moves on.
        i = static_cast<std::size_t>(parsed.ptr - rest.data());
    }
    return out;
}

TEST(EncoderRoundTrip, Instruments) {
    // The growing step (0, 0.7, 1.61, ...) tries small values closely and still reaches the
    // thousands in few rounds.
    for (double v = 0; v < 6000; v = v * 1.3 + 0.7) {
        EXPECT_NEAR(Numbers(Read(EncodeDepth00(v)), 8).at(0), v, 0.0501) << v;
        EXPECT_NEAR(Numbers(Read(EncodeSpeedThroughWater20(v)), 8).at(0), v, 0.0501) << v;
        // The tolerance grows with the value to allow for rounding in the printed reading; at 5000
        // it adds 0.005 to the half unit.
        EXPECT_NEAR(Numbers(Read(EncodeTripLog21(v)), 8).at(0), v, 0.0051 + v * 1e-6) << v;
        EXPECT_NEAR(Numbers(Read(EncodeTotalLog22(v)), 8).at(0), v, 0.0501) << v;
        // The shift by 10 starts the series at -10, so negative temperatures are covered too.
        EXPECT_NEAR(Numbers(Read(EncodeWaterTemperature27(v - 10)), 8).at(0), v - 10, 0.0501) << v;
        if (v < 655) {
            // The second speed is half the first, so exchanged fields would fail for every v but
            // 0.
            const auto both = Numbers(Read(EncodeSpeedThroughWater26(v, v / 2)), 7);
            EXPECT_NEAR(both.at(0), v, 0.0051);
            EXPECT_NEAR(both.at(1), v / 2, 0.0051);
        }
        if (v < 9000) {
            const auto both = Numbers(Read(EncodeTotalAndTrip25(v, v / 3)), 17);
            EXPECT_NEAR(both.at(0), v, 0.0501) << v;
            EXPECT_NEAR(both.at(1), v / 3, 0.0051 + v * 1e-6) << v;
        }
    }
    // Steps of 7.3 fall between the half degrees of the wire. The last angle is 357.7, so none
    // rounds up to a full circle.
    for (double angle = 0; angle < 360; angle += 7.3) {
        EXPECT_NEAR(Numbers(Read(EncodeApparentWindAngle10(angle)), 8).at(0), angle, 0.2501);
    }
    for (double knots = 0; knots < 127; knots += 3.37) {
        EXPECT_NEAR(Numbers(Read(EncodeApparentWindSpeed11(knots, false)), 8).at(0), knots, 0.0501);
    }
    // The whole text is compared here because Numbers drops the words. The flag changes just the
    // display unit; the value stays 5.3 knots.
    EXPECT_EQ(Read(EncodeApparentWindSpeed11(5.3, true)),
              "AWS 11: 5.3 knots, display meters/second");
    // A negative first speed is sent as not available, and the second must still be read.
    EXPECT_EQ(Read(EncodeSpeedThroughWater26(-1, 6)), "WS  26:N/A 6 knots");
    EXPECT_EQ(Read(EncodeWaterTemperature23(20, 68)), "Temp : 20 C, 68 F");
    EXPECT_EQ(Read(EncodeDisplayUnits24(0x86)), "Display Units = km/kmh");
}

TEST(EncoderRoundTrip, PositionAndCourse) {
    // Degrees run up to 169, beyond any real latitude, because the same angle also serves as the
    // longitude. Odd degrees are sent as south, so both hemispheres occur.
    for (int degrees = 0; degrees < 180; degrees += 13) {
        for (double minutes = 0; minutes < 60; minutes += 7.77) {
            const Angle a{static_cast<std::uint8_t>(degrees), minutes};
            const auto lat = Numbers(Read(EncodeLatitude50(a, degrees % 2 == 1)), 5);
            EXPECT_EQ(lat.at(0), degrees);
            EXPECT_NEAR(lat.at(1), minutes, 0.0051);
            const auto pos = Numbers(Read(EncodePosition58(a, false, a, true)), 5);
            EXPECT_EQ(pos.at(0), degrees);
            // The combined position carries thousandths of a minute, hence a tolerance ten times
            // finer than for the latitude alone.
            EXPECT_NEAR(pos.at(1), minutes, 0.00051);
            EXPECT_EQ(pos.at(2), degrees);
            EXPECT_NEAR(pos.at(3), minutes, 0.00051);
        }
    }
    // The flag means south for a latitude but east for a longitude. The trailing blanks are part
    // of the reading.
    EXPECT_EQ(Read(EncodeLatitude50({52, 12.34}, true)), "LAT: 52S12.34   ");
    EXPECT_EQ(Read(EncodeLongitude51({4, 3.92}, true)), "LON: 4E3.92   ");
    EXPECT_EQ(Read(EncodePosition58({52, 12.1}, false, {4, 0.5}, true)), "POS: 52N12.1   4E0.5");

    for (double angle = 0; angle < 360; angle += 0.5 * 17) {
        EXPECT_NEAR(Numbers(Read(EncodeCourseOverGround53(angle)), 8).at(0), angle, 0.2501)
            << angle;
        EXPECT_NEAR(Numbers(Read(EncodeHeading84(angle)), 8).at(0), angle, 0.2501) << angle;
    }
    for (double knots = 0; knots < 6000; knots = knots * 1.5 + 0.3) {
        EXPECT_NEAR(Numbers(Read(EncodeSpeedOverGround52(knots)), 8).at(0), knots, 0.0501);
    }
}

TEST(EncoderRoundTrip, TimeDateWaypointNavigation) {
    // One context serves all the times and dates, so anything wrongly carried over from an earlier
    // datagram would show in the exact text.
    DecodeContext context;
    for (int h = 0; h < 24; h += 5) {
        for (int m = 0; m < 60; m += 13) {
            for (int s = 0; s < 60; s += 11) {
                char expected[64];
                std::snprintf(expected, sizeof expected, "GMT :%02d:%02d:%02d HH:MM:SS", h, m, s);
                EXPECT_EQ(Read(EncodeTime54(h, m, s), context), expected);
            }
        }
    }
    // Years run from 2000 to 2222 in steps of 37. Day 28 exists in every month, so each date is a
    // real one.
    for (int year = 2000; year < 2256; year += 37) {
        for (int month = 1; month <= 12; month += 5) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "GMT :%04d%02d%02d  YYYYMMDD", year, month,
                          28);
            EXPECT_EQ(Read(EncodeDate56(year, month, 28), context), expected);
        }
    }
    // "0000" and "oooo" look alike but must stay distinct, and lower case and the underscore must
    // survive the packing.
    for (const char* name : {"ABCD", "0000", "oooo", "WP07", "a1_Z"}) {
        EXPECT_EQ(Read(EncodeWaypointName82(name)), std::string("WPN 82: ") + name);
    }
    for (double xte : {-0.15, -0.07, 0.0, 0.05, 0.12}) {
        for (double btw = 0; btw < 360; btw += 23.5) {
            for (double dtw : {0.0, 0.37, 5.12, 12.5, 40.0}) {
                // The reading gives cross track error, bearing and distance in that order. Numbers
                // keeps the minus, so -0.07 is checked with its side and not just its size.
                const auto n = Numbers(Read(EncodeNavigationToWaypoint85(xte, btw, dtw)), 8);
                EXPECT_NEAR(n.at(0), xte, 0.0051) << xte;
                EXPECT_NEAR(n.at(1), btw, 0.2501) << btw;
                EXPECT_NEAR(n.at(2), dtw, 0.045) << dtw;  // bit 2 also carries the XTE sign
            }
        }
    }
}

}  // namespace
}  // namespace skerrow
