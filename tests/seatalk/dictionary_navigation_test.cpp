// The dictionary's position, route and GPS entries against the reference's
// worked examples.
#include "tests/seatalk/dictionary_expect.h"

namespace skerrow::dictionary_test {
namespace {

using S = std::string;

// The examples for one command list different sets of fields, with or without a unit, so a list
// holds what that example is about and not everything the decode gives. The low nibble of the
// second byte must stay at the length less 3 when an example is edited: 0x02 in the latitude
// announces its 5 bytes, 0x0D in the 0xA1 record its 16. The high nibble is free for data, such as
// the month 0xB in the date.
TEST(DictionaryNavigation, WorkedExamples) {
    // Latitude: 0x35 is 53 degrees and 0x1644 is 5700, so 57.00 minutes and 53 + 57 / 60 = 53.95;
    // 0x9644 differs only in bit 15 and flips the sign. Course 0xB0, 0x19: the nibble 0xB holds
    // quadrant 3 and two half degrees, so 270 + 25 * 2 + 1 = 321. Time 0xD1, 0x06: 6 >> 2 is
    // minute 1, and the low two bits of 6 above the nibble 0xD give 0x2D, second 45. Minutes of
    // 60.0, from 0xEA60, are kept and carry into the degrees, 4 + 60 / 60 = 5.
    ExpectExamples({
        // Hundredths of a minute, least significant first; bit 15 South / East.
        {{0x50, 0x02, 0x35, 0x44, 0x16},
         {{"latitude", 53.95, "deg"},
          {"latitude_degrees", 53.0, "deg"},
          {"latitude_minutes", 57.0, "arcmin"},
          {"latitude_hemisphere", S("N")}}},
        {{0x50, 0xA2, 0x35, 0x44, 0x96}, {{"latitude", -53.95}, {"latitude_hemisphere", S("S")}}},
        {{0x51, 0x02, 0x08, 0x05, 0x8B},
         {{"longitude", 8 + 28.21 / 60, "deg"},
          {"longitude_minutes", 28.21},
          {"longitude_hemisphere", S("E")}}},
        {{0x51, 0x02, 0x08, 0x05, 0x0B}, {{"longitude", -(8 + 28.21 / 60)}}},

        {{0x52, 0x01, 0x40, 0x00}, {{"speed_over_ground", 6.4, "kn"}}},
        // Quadrant, 2-degree steps, half degrees (the log reads 205.5 here).
        {{0x53, 0xB0, 0x19}, {{"course_over_ground_magnetic", 321.0, "deg"}}},
        {{0x53, 0x70, 0x2C}, {{"course_over_ground_magnetic", 358.5}}},

        {{0x54, 0xD1, 0x06, 0x0E},
         {{"time", S("14:01:45")}, {"hour", 14.0}, {"minute", 1.0}, {"second", 45.0}}},
        {{0x54, 0x21, 0x22, 0x11}, {{"time", S("17:08:34")}}},
        {{0x56, 0xB1, 0x12, 0x12},
         {{"date", S("2018-11-18")}, {"year", 2018.0}, {"month", 11.0}, {"day", 18.0}}},

        // Thousandths of a minute, most significant first; Z & 1 South, Z & 2 East.
        {{0x58, 0x15, 0x04, 0x0E, 0x74, 0x0C, 0xAB, 0xB4},
         {{"latitude", -(4 + 3.7 / 60), "deg"},
          {"latitude_minutes", 3.7, "arcmin"},
          {"latitude_hemisphere", S("S")},
          {"longitude", -(12 + 43.956 / 60), "deg"},
          {"longitude_degrees", 12.0},
          {"longitude_hemisphere", S("W")}}},
        {{0x58, 0x25, 0x34, 0x00, 0x00, 0x04, 0xEA, 0x60},
         {{"latitude", 52.0}, {"longitude", 4.0 + 60.0 / 60}}},

        {{0x82, 0x05, 0x91, 0x6E, 0x34, 0xCB, 0x51, 0xAE}, {{"waypoint_id", S("ABCD")}}},
        {{0x82, 0x05, 0x27, 0xD8, 0x48, 0xB7, 0x06, 0xF9}, {{"waypoint_id", S("WPT1")}}},

        // XTE (b2 << 4) | X (the log reads -41.01 here), steering from Y & 4.
        {{0x85, 0x56, 0x10, 0x42, 0x16, 0x20, 0x1F, 0x00, 0xE0},
         {{"cross_track_error", 2.61, "nm"},
          {"steer_direction", S("left")},
          {"cross_track_error_valid", true},
          {"large_cross_track_error", true},
          {"bearing_to_waypoint", 230.0, "deg"},
          {"bearing_reference", S("magnetic")},
          {"bearing_valid", true},
          {"distance_to_waypoint", 5.13, "nm"},
          {"distance_valid", true}}},
        // Steer right, bearing true, distance in tenths, nothing flagged present.
        {{0x85, 0x56, 0x10, 0x4A, 0x16, 0x20, 0x40, 0x00, 0xBF},
         {{"steer_direction", S("right")},
          {"cross_track_error_valid", false},
          {"bearing_to_waypoint", 230.0},
          {"bearing_reference", S("true")},
          {"bearing_valid", false},
          {"distance_to_waypoint", 51.3},
          {"distance_valid", false}}},

        {{0x9E, 0xFC, 0x49, 0x49, 0x03, 0x32, 0xD2, 0x04, 0x04, 0x20, 0x83, 0x57, 0x50, 0x54, 0x31},
         {{"waypoint_id", S("WPT1")},
          {"waypoint_latitude", 50 + 12.34 / 60, "deg"},
          {"waypoint_latitude_hemisphere", S("N")},
          {"waypoint_longitude", 4 + 8.0 / 60, "deg"},
          {"waypoint_longitude_minutes", 8.0, "arcmin"},
          {"waypoint_longitude_hemisphere", S("E")}}},
        {{0xA1, 0x0D, 0x49, 0x49, 0x57, 0x50, 0x54, 0x31, 0x48, 0x4F, 0x4D, 0x45, 0x00, 0x00, 0x00,
          0x00},
         {{"waypoint_id", S("WPT1")}, {"waypoint_name", S("HOME")}, {"record", S("only")}}},
        // An E80's record, and a character outside ASCII shown as '?'.
        {{0xA1, 0x9D, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x47, 0x4F, 0x54, 0x4F, 0x20, 0x57, 0x41,
          0xD9},
         {{"waypoint_id", S("0000")},
          {"waypoint_name", S("GOTO WA?")},
          {"record", S("unknown (0x09)")}}},
        {{0xA2, 0x44, 0x00, 0x57, 0x50, 0x54, 0x31},
         {{"arrival_circle_entered", true},
          {"perpendicular_passed", false},
          {"waypoint_id", S("WPT1")}}},
        // Thousandths of a mile; the last byte completes b1 ^ b2 ^ b3 to 0xFF.
        {{0xAC, 0x22, 0xE8, 0x03, 0x36},
         {{"cross_track_error", 1.0, "nm"},
          {"steer_direction", S("left")},
          {"cross_track_error_valid", true}}},
        {{0xAC, 0x12, 0xFF, 0xFF, 0xED},
         {{"cross_track_error", 65.535},
          {"steer_direction", S("right")},
          {"cross_track_error_valid", false}}},
    });
}

// Under 0xA5 the second byte selects the record as well as announcing the length: 0x57 is the fix,
// 0x74 the list of satellites, 0x0D and 0x2D details of single satellites. One it does not
// recognise, 0x61 here, gives a record field that shows the byte. Values that a receiver may leave
// out carry an _available flag beside them, so that a zero can be told from a reading.
TEST(DictionaryGps, WorkedExamples) {
    // Geoid separation is a signed byte in steps of 16 m: 0x02 is 32 and 0xFE is -32. In the
    // satellite list the top bit marks use in the fix, so 0x87 is PRN 7 in the fix and 0x08 is PRN
    // 8 outside it, while zero entries are skipped. In the details 0x0E >> 1 is PRN 7, 0x51 >> 1
    // is elevation 40, and the low bit of 0x51 completes the azimuth, 0x5A * 2 + 1 = 181.
    ExpectExamples({
        {{0x57, 0x30, 0x02}, {{"satellites", 3.0}, {"hdop", 2.0}}},
        {{0x57, 0xF0, 0xFF}, {{"satellites", 15.0}, {"hdop", 255.0}}},
        // Fix record: HDOP raw 8, read shifted as 2.
        {{0xA5, 0x57, 0x31, 0x8B, 0x00, 0x05, 0x02, 0x00, 0x00, 0x00},
         {{"fix_quality", 1.0},
          {"fix", S("fix")},
          {"fix_quality_available", true},
          {"satellites", 3.0},
          {"satellites_available", true},
          {"hdop", 2.0},
          {"hdop_available", true},
          {"antenna_height", 5.0, "m"},
          {"geoid_separation", 32.0, "m"},
          {"differential_age_available", false},
          {"differential_station_available", false}}},
        {{0xA5, 0x57, 0x02, 0x00, 0x00, 0x00, 0xFE, 0xE5, 0x3A, 0x21},
         {{"fix", S("DGPS")},
          {"geoid_separation", -32.0},
          {"differential_age", 122.0, "s"},
          {"differential_age_available", true},
          {"differential_station", 33.0},
          {"differential_station_available", true}}},
        {{0xA5, 0x74, 0x07, 0x08, 0x0A, 0x00, 0x00},
         {{"satellite_prns", S("7 8 10")}, {"satellite_prns_in_fix", S("")}}},
        {{0xA5, 0x74, 0x87, 0x08, 0x8A, 0x1F, 0x00},
         {{"satellite_prns", S("7 8 10 31")}, {"satellite_prns_in_fix", S("7 10")}}},
        // Three satellites, laid out as the reference gives them.
        {{0xA5, 0x0D, 0x0E, 0x5A, 0x51, 0x50, 0x10, 0x2B, 0x35, 0x83, 0x05, 0x4C, 0x14, 0x3C, 0x40,
          0x01},
         {{"satellite_1_prn", 7.0},
          {"satellite_1_azimuth", 181.0, "deg"},
          {"satellite_1_elevation", 40.0, "deg"},
          {"satellite_1_snr", 40.0, "dB"},
          {"satellite_2_prn", 11.0},
          {"satellite_2_azimuth", 85.0},
          {"satellite_2_elevation", 27.0},
          {"satellite_2_snr", 69.0},
          {"satellite_3_prn", 12.0},
          {"satellite_3_azimuth", 148.0},
          {"satellite_3_elevation", 60.0},
          {"satellite_3_snr", 33.0}}},
        {{0xA5, 0x2D, 0x0E, 0x5A, 0x51, 0x50, 0x10, 0x2B, 0x35, 0x83, 0x05, 0x4C, 0x14, 0x3C, 0x40,
          0x01},
         {{"satellite_6_prn", 7.0}, {"satellite_8_prn", 12.0}}},
        {{0xA5, 0x61, 0x04, 0xE2}, {{"record", S("unknown (0x61)")}}},
    });
}

// A failed complement does not hold the fields back, unlike a wrong length: the bytes are all in
// their places, so the caller gets both the values and the damage. Positions count from 0 at the
// command byte, and the one named is the complement itself, not the data it guards.
TEST(DictionaryNavigation, ComplementFailuresAreDamageWithTheFieldsAsRead) {
    // 0x91 ^ 0x6E is 0xFF but 0x91 ^ 0x6F is 0xFE, so byte 3 is named. The name still reads ABCD
    // because only bytes 2, 4 and 6 carry it, as six-bit codes above 0x30 with the low bits first:
    // 0x91 & 0x3F is 0x11, an A. Byte 8 of 0x85 complements byte 6, 0x1F ^ 0xE0. An empty field
    // list leaves only the damage text to compare.
    ExpectExamples({
        {{0x82, 0x05, 0x91, 0x6F, 0x34, 0xCB, 0x51, 0xAE},
         {{"waypoint_id", S("ABCD")}},
         "complement check failed at byte 3"},
        {{0x82, 0x05, 0x91, 0x6E, 0x34, 0xCA, 0x51, 0xAE}, {}, "complement check failed at byte 5"},
        {{0x82, 0x05, 0x91, 0x6E, 0x34, 0xCB, 0x51, 0xAF}, {}, "complement check failed at byte 7"},
        // The first failure is the one named.
        {{0x82, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {}, "complement check failed at byte 3"},
        {{0x85, 0x56, 0x10, 0x42, 0x16, 0x20, 0x1F, 0x00, 0x00},
         {{"cross_track_error", 2.61}},
         "complement check failed at byte 8"},
        {{0xAC, 0x22, 0xE8, 0x03, 0x37},
         {{"cross_track_error", 1.0}},
         "complement check failed at byte 4"},
    });
}

}  // namespace
}  // namespace skerrow::dictionary_test
