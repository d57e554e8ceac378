// The simulated bus's extra encoders against the datagram dictionary: values
// in, bytes out, the dictionary's fields back. Tolerances are half a wire unit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/simulate/extra_encoders.h"

namespace skerrow {
namespace {

// The decode of a whole, undamaged datagram.
DatagramDecode Decode(const EncodedDatagram& bytes) {
    // The low four bits of the second byte plus 3 give the length: a low digit of 4 means 7 bytes.
    // An encoder that sets the wrong length fails here, before any field is looked at.
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>((bytes.at(1) & 0x0F) + 3));
    DatagramDecode decode = DescribeDatagram(bytes);
    // The streamed message is evaluated only when the check fails, so the optional is not
    // dereferenced while it is empty.
    EXPECT_FALSE(decode.damaged.has_value()) << *decode.damaged;
    return decode;
}

// A missing field is reported and returned as NAN, which fails every later comparison but lets the
// test run on.
double Number(const DatagramDecode& decode, const char* key) {
    const auto value = decode.Number(key);
    EXPECT_TRUE(value.has_value()) << key;
    return value.value_or(NAN);
}

// A missing field gives an empty text after the recorded failure; a field of another type makes
// std::get throw, which ends the test.
std::string Text(const DatagramDecode& decode, const char* key) {
    const DatagramField* field = decode.Find(key);
    EXPECT_TRUE(field && std::holds_alternative<std::string>(field->value)) << key;
    return field ? std::get<std::string>(field->value) : "";
}

// A missing field also returns false, but the failure is already recorded, so EXPECT_FALSE on the
// result cannot hide it.
bool Flag(const DatagramDecode& decode, const char* key) {
    const DatagramField* field = decode.Find(key);
    EXPECT_TRUE(field && std::holds_alternative<bool>(field->value)) << key;
    return field && std::get<bool>(field->value);
}

// Degrees apart on the circle.
double AngleApart(double a, double b) {
    // Whole turns are removed first, so -20 and 340 are 0 apart. A remainder above 180 is then
    // measured the other way round: 359.5 against 0 gives 0.5.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

TEST(ExtraEncoderRoundTrip, TotalAndTripLog) {
    for (double total = 0; total < 104857; total = total * 1.7 + 0.3) {
        // The trip is a tenth of the total and its unit is a tenth as large, so both counts
        // approach their upper limit together.
        const double trip = total / 10;
        const auto d = Decode(EncodeTotalAndTripLog25(total, trip));
        EXPECT_NEAR(Number(d, "total_log"), total, 0.05) << total;
        EXPECT_NEAR(Number(d, "trip_log"), trip, 0.005) << trip;
    }
    // Values beyond the range must stop at the limit and not wrap. Both limits are 1048575 units,
    // the largest 20-bit number: in tenths 104857.5, in hundredths 10485.75.
    const auto most = Decode(EncodeTotalAndTripLog25(1e6, 1e6));
    EXPECT_NEAR(Number(most, "total_log"), 104857.5, 1e-9);
    EXPECT_NEAR(Number(most, "trip_log"), 10485.75, 1e-9);
}

TEST(ExtraEncoderRoundTrip, HeadingsAndCourses) {
    // The range goes past both ends of the circle, so the encoders have to bring angles such as
    // -20 or 379 back into it.
    for (double angle = -20; angle < 380; angle += 3.7) {
        SCOPED_TRACE(angle);
        // fmod keeps the sign of the angle, so the rudder starts at -50 for -20 and otherwise
        // sweeps from -30 to just under 30.
        const double rudder = std::fmod(angle, 60) - 30;
        EXPECT_LE(
            AngleApart(Number(Decode(EncodeMagneticCourse53(angle)), "course_over_ground_magnetic"),
                       angle),
            0.25);

        const auto pilot =
            Decode(EncodeAutopilot84(angle, angle + 100, AutopilotMode::kAuto, rudder));
        // Heading and course are sent 100 degrees apart, so an exchange of the two fields would be
        // noticed.
        EXPECT_LE(AngleApart(Number(pilot, "heading"), angle), 0.25);
        EXPECT_LE(AngleApart(Number(pilot, "autopilot_course"), angle + 100), 0.25);
        // The rudder travels in whole degrees, so the rounded value must come back exactly.
        EXPECT_EQ(Number(pilot, "rudder_angle"), std::round(rudder));

        const auto compass = Decode(EncodeCompassHeading89(angle, angle - 50, true));
        EXPECT_LE(AngleApart(Number(compass, "heading"), angle), 0.25);
        EXPECT_LE(AngleApart(Number(compass, "locked_heading"), angle - 50), 0.25);

        const auto nine_c = Decode(EncodeHeadingAndRudder9C(angle, -rudder));
        EXPECT_LE(AngleApart(Number(nine_c, "heading"), angle), 0.25);
        EXPECT_EQ(Number(nine_c, "rudder_angle"), std::round(-rudder));
    }
    // Values within range come back within range: 359.9 is 0, not 359.5 or 360.
    EXPECT_EQ(Number(Decode(EncodeMagneticCourse53(359.9)), "course_over_ground_magnetic"), 0);
    // Exact equality is needed here, because AngleApart would accept 360 in place of 0.
    EXPECT_EQ(Number(Decode(EncodeHeadingAndRudder9C(359.9, 0)), "heading"), 0);
    // The rudder is clamped to what a signed byte holds.
    EXPECT_EQ(Number(Decode(EncodeHeadingAndRudder9C(0, 200)), "rudder_angle"), 127);
    // Cutting -200 down to its low byte would give 56, a rudder on the other side.
    EXPECT_EQ(Number(Decode(EncodeHeadingAndRudder9C(0, -200)), "rudder_angle"), -128);

    const struct {
        AutopilotMode mode;
        const char* text;
    } modes[] = {{AutopilotMode::kStandby, "standby"},
                 {AutopilotMode::kAuto, "auto"},
                 {AutopilotMode::kWind, "wind vane"},
                 {AutopilotMode::kTrack, "track"}};
    // Heading, course and rudder stay fixed, so the mode argument alone decides the text.
    for (const auto& m : modes) {
        EXPECT_EQ(Text(Decode(EncodeAutopilot84(10, 10, m.mode, 0)), "autopilot_mode"), m.text);
    }
    EXPECT_EQ(Text(Decode(EncodeCompassHeading89(10, 10, false)), "compass_mode"), "standby");
    EXPECT_EQ(Text(Decode(EncodeCompassHeading89(10, 10, true)), "compass_mode"), "locked steer");
}

TEST(ExtraEncoderRoundTrip, WaypointNavigation) {
    // 0.29 and 0.3 lie on either side of the large-error limit. 40.95 is 4095 hundredths, the
    // largest 12-bit count.
    for (const double xte : {0.0, 0.05, 0.29, 0.3, 2.61, 40.95}) {
        for (double bearing = 0; bearing < 360; bearing += 23.5) {
            // 9.99 and 10.0 straddle the change of unit: below 10 the distance has hundredths,
            // from 10 on tenths. 409.5 is again 4095 units.
            for (const double distance : {0.0, 0.37, 5.13, 9.99, 10.0, 123.45, 409.5}) {
                for (const bool right : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << xte << " " << bearing << " " << distance << " " << right);
                    const auto d =
                        Decode(EncodeWaypointNavigation85(xte, right, bearing, distance));
                    // The error itself carries no sign; the side is given by the steer direction
                    // checked next.
                    EXPECT_NEAR(Number(d, "cross_track_error"), xte, 0.005);
                    EXPECT_EQ(Text(d, "steer_direction"), right ? "right" : "left");
                    EXPECT_EQ(Flag(d, "large_cross_track_error"), xte >= 0.3);
                    EXPECT_NEAR(Number(d, "bearing_to_waypoint"), bearing, 0.25);
                    EXPECT_EQ(Text(d, "bearing_reference"), "magnetic");
                    EXPECT_NEAR(Number(d, "distance_to_waypoint"), distance,
                                distance < 10 ? 0.005 : 0.05);
                    for (const char* valid :
                         {"cross_track_error_valid", "bearing_valid", "distance_valid"}) {
                        EXPECT_TRUE(Flag(d, valid)) << valid;
                    }
                }
            }
        }
    }
    // A distance of 5000 is held at the largest value the field can carry.
    EXPECT_EQ(Number(Decode(EncodeWaypointNavigation85(0, false, 0, 5000)), "distance_to_waypoint"),
              409.5);
}

TEST(ExtraEncoderRoundTrip, VariationAndKeys) {
    // East is positive. The steps run from -30 to 26, so -2 must read as west and 5 as east.
    for (int east = -30; east <= 30; east += 7) {
        const auto d = Decode(EncodeVariation99(east));
        EXPECT_EQ(Number(d, "magnetic_variation"), east);
        EXPECT_EQ(Text(d, "variation_direction"), east > 0 ? "east" : east < 0 ? "west" : "none");
    }
    // Each row pairs the source and key code sent with the texts expected back. The last row is a
    // release, which is reported as a key of its own.
    const struct {
        std::uint8_t source;
        std::uint8_t code;
        const char* key;
        const char* sender;
    } keys[] = {{1, 0x05, "-1", "Z101 remote"},
                {1, 0x07, "+1", "Z101 remote"},
                {2, 0x01, "Auto", "ST4000+ or ST600R"},
                {0, 0x46, "-10, long", "ST1000+"},
                {2, 0x84, "released", "ST4000+ or ST600R"}};
    for (const auto& k : keys) {
        const auto d = Decode(EncodeKeystroke86(k.source, k.code));
        EXPECT_EQ(Number(d, "key_code"), k.code);
        EXPECT_EQ(Text(d, "key"), k.key);
        EXPECT_EQ(Text(d, "source"), k.sender);
    }
}

TEST(ExtraEncoderRoundTrip, SatellitesAndFix) {
    // 0 to 15 are the counts that fit into four bits.
    for (int satellites = 0; satellites <= 15; ++satellites) {
        for (const double hdop : {0.0, 0.6, 1.4, 2.5, 9.0, 31.0}) {
            SCOPED_TRACE(testing::Message() << satellites << " " << hdop);
            const auto info = Decode(EncodeSatelliteInfo57(satellites, hdop));
            EXPECT_EQ(Number(info, "satellites"), satellites);
            EXPECT_NEAR(Number(info, "hdop"), hdop, 0.5);

            // The remainder by 3 runs the fix quality through 0, 1 and 2 alongside the satellite
            // counts.
            const auto fix = Decode(EncodeGpsFixA5(satellites % 3, satellites, hdop, 4, 48));
            EXPECT_EQ(Number(fix, "fix_quality"), satellites % 3);
            EXPECT_EQ(Number(fix, "satellites"), satellites);
            // The tolerance of 0.5 means that hdop is carried in whole units: 1.4 may come back as
            // 1.
            EXPECT_NEAR(Number(fix, "hdop"), hdop, 0.5);
            EXPECT_EQ(Number(fix, "antenna_height"), 4);
            EXPECT_EQ(Number(fix, "geoid_separation"), 48);
            for (const char* available :
                 {"fix_quality_available", "satellites_available", "hdop_available"}) {
                EXPECT_TRUE(Flag(fix, available)) << available;
            }
            // The encoder is given no differential age, so that field must be marked as absent
            // while the three above are marked as present.
            EXPECT_FALSE(Flag(fix, "differential_age_available"));
        }
    }
    // The separation is signed; the loop above covers a positive one only.
    EXPECT_EQ(Number(Decode(EncodeGpsFixA5(1, 8, 1, 0, -40)), "geoid_separation"), -48);
}

TEST(ExtraEncoderRoundTrip, EquipmentLampAndWindAlarm) {
    // The six bytes are the whole identification: the dictionary turns a known set into a name and
    // also returns the bytes as upper-case hex pairs.
    const auto tridata = Decode(EncodeEquipmentId01({0x04, 0xBA, 0x20, 0x28, 0x01, 0x00}));
    EXPECT_EQ(Text(tridata, "equipment"), "ST60 Tridata");
    EXPECT_EQ(Text(tridata, "equipment_id"), "04 BA 20 28 01 00");
    EXPECT_EQ(Text(Decode(EncodeEquipmentId01({1, 2, 3, 4, 5, 6})), "equipment_id"),
              "01 02 03 04 05 06");

    for (int level = 0; level <= 3; ++level) {
        EXPECT_EQ(Number(Decode(EncodeLamp30(level)), "lamp_intensity"), level);
    }
    // A level above the range comes back as 3, the highest one.
    EXPECT_EQ(Number(Decode(EncodeLamp30(7)), "lamp_intensity"), 3);

    // The single bit 0x10 raises both its own condition and the general alarm flag; the other
    // conditions must stay clear. With no bit set the general flag is off.
    const auto raised = Decode(EncodeWindAlarm66(0x10));
    EXPECT_TRUE(Flag(raised, "alarm_active"));
    EXPECT_TRUE(Flag(raised, "apparent_speed_high"));
    EXPECT_FALSE(Flag(raised, "true_speed_high"));
    EXPECT_FALSE(Flag(Decode(EncodeWindAlarm66(0x00)), "alarm_active"));
}

}  // namespace
}  // namespace skerrow
