// Position, speed and course over ground, time and date, and the route:
// waypoints, cross-track error, bearing and distance.
#include <array>
#include <charconv>
#include <string>

#include "seatalk/dictionary/families.h"

namespace skerrow::dictionary {
namespace {

// 50/51 Z2 XX YY YY: degrees in b2; b3 + 256 * b4 with bit 15 the hemisphere
// and the rest hundredths of a minute.
void AddFilteredCoordinate(Bytes d, DatagramDecode& out, std::string_view key,
                           std::string_view label, bool hemisphereBitIsNegative, char positive,
                           char negative) {
    const unsigned m = d[3] + 256u * d[4];
    const bool bit = (m & 0x8000u) != 0;
    AddCoordinate(out, key, label, d[2], (m & 0x7FFFu) / 100.0, bit == hemisphereBitIsNegative,
                  positive, negative);
}

// `value` with zeros before it up to `width` digits, as printf's %0*u.
void AppendPadded(std::string& text, unsigned value, std::size_t width) {
    std::array<char, 16> digits{};
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    const auto size = static_cast<std::size_t>(end - digits.data());
    if (size < width) text.append(width - size, '0');
    text.append(digits.data(), size);
}

// "09:05:30" or "2026-12-15": the first part `firstWidth` digits, the others two.
std::string Clock(unsigned a, std::size_t firstWidth, unsigned b, unsigned c, char separator) {
    std::string text;
    AppendPadded(text, a, firstWidth);
    text += separator;
    AppendPadded(text, b, 2);
    text += separator;
    AppendPadded(text, c, 2);
    return text;
}

}  // namespace

// 50 Z2 XX YY YY  latitude, filtered
//   b2 degrees; (b3 + 256 * b4) & 0x7FFF hundredths of a minute; bit 15 South.
//   Z unknown (0 or A from a Raystar 120).
void DescribeLatitude50(Bytes d, DatagramDecode& out) {
    AddFilteredCoordinate(d, out, "latitude", "Latitude", true, 'N', 'S');
}

// 51 Z2 XX YY YY  longitude, filtered: as 0x50, with bit 15 East (clear West)
void DescribeLongitude51(Bytes d, DatagramDecode& out) {
    AddFilteredCoordinate(d, out, "longitude", "Longitude", false, 'E', 'W');
}

// 52 01 XX XX  speed over ground: (b2 + 256 * b3) / 10 knots
void DescribeSpeedOverGround52(Bytes d, DatagramDecode& out) {
    AddNumber(out, "speed_over_ground", "Speed over ground", (d[2] + 256.0 * d[3]) / 10.0, "kn");
}

// 53 U0 VW  course over ground, magnetic
//   (U & 3) * 90 + (VW & 0x3F) * 2 + (U & 0xC) / 8 degrees, U = b1's high nibble.
//   The log's reading takes U / 2 + b2 * 8; this follows the reference, which
//   fits the NMEA a GPS printed beside it.
void DescribeCourseOverGround53(Bytes d, DatagramDecode& out) {
    AddNumber(out, "course_over_ground_magnetic", "Course over ground (magnetic)",
              QuadrantAngle(d[1] >> 4, d[2]), "deg");
}

// 54 T1 RS HH  UTC time
//   hours b3; minutes b2 >> 2; seconds ((b2 & 3) << 4) | T, T = b1's high nibble
void DescribeTime54(Bytes d, DatagramDecode& out) {
    const unsigned hours = d[3];
    const unsigned minutes = d[2] >> 2;
    const unsigned seconds = ((d[2] & 0x3u) << 4) | (d[1] >> 4);
    AddText(out, "time", "UTC time", Clock(hours, 2, minutes, seconds, ':'));
    AddNumber(out, "hour", "Hour", hours);
    AddNumber(out, "minute", "Minute", minutes);
    AddNumber(out, "second", "Second", seconds);
}

// 56 M1 DD YY  date
//   month b1's high nibble, day b2, year 2000 + b3, all binary
void DescribeDate56(Bytes d, DatagramDecode& out) {
    const unsigned year = 2000u + d[3];
    const unsigned month = d[1] >> 4;
    const unsigned day = d[2];
    AddText(out, "date", "Date", Clock(year, 4, month, day, '-'));
    AddNumber(out, "year", "Year", year);
    AddNumber(out, "month", "Month", month);
    AddNumber(out, "day", "Day", day);
}

// 58 Z5 LA XX YY LO QQ RR  position, raw
//   latitude b2 degrees + (b3 * 256 + b4) / 1000 minutes (most significant first)
//   longitude b5 degrees + (b6 * 256 + b7) / 1000 minutes
//   Z & 1 South, Z & 2 East, Z = b1's high nibble
void DescribePosition58(Bytes d, DatagramDecode& out) {
    const unsigned z = d[1] >> 4;
    AddCoordinate(out, "latitude", "Latitude", d[2], (d[3] * 256.0 + d[4]) / 1000.0,
                  (z & 0x1u) != 0, 'N', 'S');
    AddCoordinate(out, "longitude", "Longitude", d[5], (d[6] * 256.0 + d[7]) / 1000.0,
                  (z & 0x2u) == 0, 'E', 'W');
}

// 82 05 XX xx YY yy ZZ zz  target waypoint: the last four characters of its name
//   each of b2, b4, b6 is followed by its complement
//   four 6-bit codes, each + 0x30 giving '0' to 'o':
//   XX & 0x3F; (YY & 0x0F) * 4 + (XX >> 6); (ZZ & 0x03) * 16 + (YY >> 4); ZZ >> 2
void DescribeWaypointName82(Bytes d, DatagramDecode& out) {
    for (std::size_t i : {2u, 4u, 6u}) CheckComplement(d, i, out);
    const unsigned x = d[2], y = d[4], z = d[6];
    const unsigned codes[] = {x & 0x3Fu, (y & 0x0Fu) * 4 + (x >> 6), (z & 0x03u) * 16 + (y >> 4),
                              z >> 2};
    std::string name;
    for (const unsigned code : codes) name += static_cast<char>(0x30 + code);
    AddText(out, "waypoint_id", "Target waypoint (last four characters of its name)", name);
}

// 85 X6 XX VU ZW ZZ YF 00 yf  navigation to waypoint
//   XTE      ((b2 << 4) | X) / 100 nm, X = b1's high nibble; Y & 4 (b6 bit 6):
//            steer right to correct, clear steer left
//   bearing  (U & 3) * 90 + ((W << 4) | V) / 2 degrees, U = b3 & 0x0F,
//            V = b3 >> 4, W = b4 & 0x0F; U & 8 true, else magnetic
//   distance ((b5 << 4) | Z) / 100 nm when Y & 1 (b6 bit 4), else / 10; Z = b4 >> 4
//   F = b6 & 0x0F: 1 XTE present, 2 bearing present, 4 distance present,
//   8 XTE at least 0.3 nm. b8 is the complement of b6.
// The log's reading packs XTE as b2 * 256 + X with the sign from b4 bit 6;
// this follows the reference, which fits its own example, an ST60 bench test
// and an E80.
void DescribeNavigationToWaypoint85(Bytes d, DatagramDecode& out) {
    CheckComplement(d, 6, 8, out);
    const unsigned y = d[6] >> 4;
    const unsigned f = d[6] & 0x0Fu;
    AddNumber(out, "cross_track_error", "Cross-track error", ((d[2] << 4) | (d[1] >> 4)) / 100.0,
              "nm");
    AddText(out, "steer_direction", "Steer to correct", (y & 0x4u) != 0 ? "right" : "left");
    AddFlag(out, "cross_track_error_valid", "Cross-track error present", (f & 0x1u) != 0);
    AddFlag(out, "large_cross_track_error", "Cross-track error 0.3 nm or more", (f & 0x8u) != 0);

    const unsigned u = d[3] & 0x0Fu;
    const unsigned v = d[3] >> 4;
    const unsigned w = d[4] & 0x0Fu;
    AddNumber(out, "bearing_to_waypoint", "Bearing to waypoint",
              (u & 0x3u) * 90.0 + ((w << 4) | v) / 2.0, "deg");
    AddText(out, "bearing_reference", "Bearing reference", (u & 0x8u) != 0 ? "true" : "magnetic");
    AddFlag(out, "bearing_valid", "Bearing present", (f & 0x2u) != 0);

    const double divisor = (y & 0x1u) != 0 ? 100.0 : 10.0;
    AddNumber(out, "distance_to_waypoint", "Distance to waypoint",
              ((d[5] << 4) | (d[4] >> 4)) / divisor, "nm");
    AddFlag(out, "distance_valid", "Distance present", (f & 0x4u) != 0);
}

// 9E FC 49 49 03 XX AA BB YY OO PP GG HH II JJ  waypoint definition
//   latitude b5 degrees, minutes b6 + (b7 & 0x1F) * 256, b7 bit 7 South
//   longitude b8 degrees, minutes b9 + (b10 & 0x1F) * 256, b10 bit 7 East
//   b11-b14 the last four characters of the name
// The minutes' scale is not documented: hundredths are assumed, as in 0x50.
// A 16-byte form seen once from an E80 has no known fields.
void DescribeWaypointDefinition9E(Bytes d, DatagramDecode& out) {
    if (d.size() != 15) return;
    AddText(out, "waypoint_id", "Waypoint (last four characters of its name)",
            AsciiText(d.subspan(11, 4)));
    AddCoordinate(out, "waypoint_latitude", "Waypoint latitude", d[5],
                  (d[6] + (d[7] & 0x1F) * 256) / 100.0, (d[7] & 0x80) != 0, 'N', 'S');
    AddCoordinate(out, "waypoint_longitude", "Waypoint longitude", d[8],
                  (d[9] + (d[10] & 0x1F) * 256) / 100.0, (d[10] & 0x80) == 0, 'E', 'W');
}

// A1 XD 49 49 GG HH II JJ C1 C2 C3 C4 C5 C6 C7 C8  destination waypoint
//   b4-b7 the last four characters of the name, b8-b15 up to eight characters
//   (unused 0). X = b1 >> 4: 0 only record, 1 first of several, 3 last.
void DescribeDestinationWaypointA1(Bytes d, DatagramDecode& out) {
    AddText(out, "waypoint_id", "Waypoint (last four characters of its name)",
            AsciiText(d.subspan(4, 4)));
    AddText(out, "waypoint_name", "Waypoint name", AsciiText(d.subspan(8, 8)));
    const unsigned x = d[1] >> 4;
    AddText(out, "record", "Record",
            x == 0   ? "only"
            : x == 1 ? "first, more follow"
            : x == 3 ? "last"
                     : UnknownCode(x));
}

// A2 X4 00 WW XX YY ZZ  arrival
//   X & 2 perpendicular passed, X & 4 arrival circle entered; b3-b6 waypoint id
void DescribeArrivalA2(Bytes d, DatagramDecode& out) {
    const unsigned x = d[1] >> 4;
    AddFlag(out, "arrival_circle_entered", "Arrival circle entered", (x & 0x4u) != 0);
    AddFlag(out, "perpendicular_passed", "Perpendicular passed", (x & 0x2u) != 0);
    AddText(out, "waypoint_id", "Waypoint", AsciiText(d.subspan(3, 4)));
}

// AC K2 XX YY ZZ  cross-track error in thousandths (from a SeaTalk-STNG converter)
//   (b3 * 256 + b2) / 1000 nm; K & 1 steer right (clear left), K & 2 valid;
//   ZZ = complement of (b1 ^ b2 ^ b3)
void DescribeCrossTrackErrorAC(Bytes d, DatagramDecode& out) {
    CheckXorComplement(d, out);
    const unsigned k = d[1] >> 4;
    AddNumber(out, "cross_track_error", "Cross-track error", (d[3] * 256.0 + d[2]) / 1000.0, "nm");
    AddText(out, "steer_direction", "Steer to correct", (k & 0x1u) != 0 ? "right" : "left");
    AddFlag(out, "cross_track_error_valid", "Cross-track error valid", (k & 0x2u) != 0);
}

}  // namespace skerrow::dictionary
