// Heading, autopilot course and rudder angle from course computers and
// compasses, and the magnetic variation they send.
#include "seatalk/dictionary/families.h"

namespace skerrow::dictionary {
namespace {

// The heading of 0x84, 0x95 and 0x9C: U = b1's high nibble, VW = b2. The last
// term, from U's bits 3-2, is disputed among the sources (bit count, bit 2
// alone, half degrees); this keeps the log's reading, half degrees as 0x53 and
// 0x89, and gives the raw bits beside it.
void AddAutopilotHeading(Bytes d, DatagramDecode& out) {
    const unsigned u = d[1] >> 4;
    AddNumber(out, "heading", "Heading (magnetic)", QuadrantAngle(u, d[2]), "deg");
    AddNumber(out, "heading_extra_bits", "Heading bits 3-2 of U (disputed meaning)",
              (u >> 2) & 0x3u);
}

void AddRudder(std::uint8_t rr, DatagramDecode& out) {
    AddNumber(out, "rudder_angle", "Rudder angle (+ starboard)", Signed8(rr), "deg");
}

// The autopilot course (VW >> 6) * 90 + XY / 2 and the mode in Z: Z & 2 auto
// (else standby), Z & 4 vane (wind), Z & 8 track.
void AddCourseAndMode(Bytes d, DatagramDecode& out) {
    AddNumber(out, "autopilot_course", "Autopilot course", (d[2] >> 6) * 90.0 + d[3] / 2.0, "deg");
    const unsigned z = d[4] & 0x0Fu;
    const char* mode = (z & 0x2u) == 0   ? "standby"
                       : (z & 0x8u) != 0 ? "track"
                       : (z & 0x4u) != 0 ? "wind vane"
                                         : "auto";
    AddText(out, "autopilot_mode", "Autopilot mode", mode);
}

}  // namespace

// 84 U6 VW XY 0Z 0M RR SS TT  heading, autopilot course and rudder
//   heading   (U & 3) * 90 + (VW & 0x3F) * 2 + (U & 0xC) / 8, U = b1 >> 4
//   course    (VW >> 6) * 90 + XY / 2
//   Z (b4)    2 auto, else standby; 4 vane (wind); 8 track
//   M (b5)    4 off-course alarm; 8 wind-shift alarm
//   RR        i8 rudder angle in degrees, positive to starboard
//   SS        ST600R display flags: 01 heading display off, 08 "NO DATA",
//             10 "LARGE XTE", 80 "Auto Rel"; TT course computer type
void DescribeHeading84(Bytes d, DatagramDecode& out) {
    AddAutopilotHeading(d, out);
    AddCourseAndMode(d, out);
    AddFlag(out, "off_course_alarm", "Off-course alarm", (d[5] & 0x4u) != 0);
    AddFlag(out, "wind_shift_alarm", "Wind-shift alarm", (d[5] & 0x8u) != 0);
    AddRudder(d[6], out);
    AddFlag(out, "heading_display_off", "Heading display off", (d[7] & 0x01u) != 0);
    AddFlag(out, "no_data", "\"NO DATA\" shown", (d[7] & 0x08u) != 0);
    AddFlag(out, "large_xte", "\"LARGE XTE\" shown", (d[7] & 0x10u) != 0);
    AddFlag(out, "auto_release", "\"Auto Rel\" shown", (d[7] & 0x80u) != 0);
}

// 89 U2 VW XY 2Z  compass heading (ST40 compass)
//   heading        (U & 3) * 90 + (VW & 0x3F) * 2 + (U & 0xC) / 8
//   locked course  (VW >> 6) * 90 + XY / 2
//   Z & 2 (b4 bit 1) locked-steer mode, else standby
void DescribeCompassHeading89(Bytes d, DatagramDecode& out) {
    AddNumber(out, "heading", "Heading (magnetic)", QuadrantAngle(d[1] >> 4, d[2]), "deg");
    AddNumber(out, "locked_heading", "Locked-steer heading", (d[2] >> 6) * 90.0 + d[3] / 2.0,
              "deg");
    AddText(out, "compass_mode", "Compass mode", (d[4] & 0x2u) != 0 ? "locked steer" : "standby");
}

// 95 U6 VW XY 0Z 00 RR 00 0T  heading etc. while the pilot shows a value-setting
// screen: U, VW, XY, Z and RR as 0x84
void DescribeValueSettingHeading95(Bytes d, DatagramDecode& out) {
    AddAutopilotHeading(d, out);
    AddCourseAndMode(d, out);
    AddRudder(d[6], out);
}

// 99 00 XX  magnetic variation: i8(XX) whole degrees, positive West
void DescribeVariation99(Bytes d, DatagramDecode& out) {
    const double west = Signed8(d[2]);
    AddNumber(out, "magnetic_variation", "Magnetic variation (+ east)", -west, "deg");
    AddText(out, "variation_direction", "Variation direction",
            west > 0   ? "west"
            : west < 0 ? "east"
                       : "none");
}

// 9C U1 VW RR  heading and rudder
//   heading as 0x84; RR i8 rudder angle in degrees, positive to starboard
void DescribeHeadingAndRudder9C(Bytes d, DatagramDecode& out) {
    AddAutopilotHeading(d, out);
    AddRudder(d[3], out);
}

// A3 02 XX AY ZZ  rudder angle in 0.05 degrees (from a SeaTalk-STNG converter)
//   i16(((b3 * 256 + b2) << 1) & 0xFFFF) / 40 degrees (bit 6 of b3 the sign);
//   b3 bit 7 valid; ZZ = complement of (b1 ^ b2 ^ b3)
void DescribeRudderAngleA3(Bytes d, DatagramDecode& out) {
    CheckXorComplement(d, out);
    const unsigned raw = ((d[3] * 256u + d[2]) << 1) & 0xFFFFu;
    AddNumber(out, "rudder_angle", "Rudder angle", Signed16(raw) / 40.0, "deg");
    AddFlag(out, "rudder_angle_valid", "Rudder angle valid", (d[3] & 0x80u) != 0);
}

}  // namespace skerrow::dictionary
