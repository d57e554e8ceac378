// The dictionary's autopilot and compass entries against the reference's
// worked examples.
#include "tests/seatalk/dictionary_expect.h"

namespace skerrow::dictionary_test {
namespace {

using S = std::string;

// Rows here expect no damage, so a row whose last byte is a check byte must carry the right one:
// key 0x02 needs 0xFD. A field left out of a row is simply not checked. Numbers are compared
// within 1e-9, while text and flags must match exactly.
TEST(DictionaryAutopilot, WorkedExamples) {
    // Headings add quarter turns from the attribute's high nibble, two degrees per step from the
    // low six bits of the next byte, and half degrees from the nibble's upper two bits. For 0x56,
    // 0x5E that is 90 + 30 * 2 + 0.5 = 150.5. The course takes its quarter turns from the top two
    // bits of 0x5E and adds 0x79 / 2 = 60.5, again 150.5. In 0xA3 the angle is low byte first,
    // with the top bit of the next byte as the valid flag: 0x2C, 0x81 gives 0x012C = 300 steps, or
    // 15 degrees.
    ExpectExamples({
        // Heading's last term in half degrees, as the log reads it; raw bits beside it.
        {{0x84, 0x56, 0x5E, 0x79, 0x02, 0x00, 0x00, 0x00, 0x08},
         {{"heading", 150.5, "deg"},
          {"heading_extra_bits", 1.0},
          {"autopilot_course", 150.5, "deg"},
          {"autopilot_mode", S("auto")},
          {"rudder_angle", 0.0, "deg"},
          {"off_course_alarm", false},
          {"no_data", false}}},
        {{0x84, 0xF6, 0xFF, 0xFF, 0x0A, 0x0C, 0xFE, 0x99, 0x05},
         // Out of range, as the formula reads a garbled datagram.
         {{"heading", 397.5},
          {"heading_extra_bits", 3.0},
          {"autopilot_course", 397.5},
          {"autopilot_mode", S("track")},
          {"off_course_alarm", true},
          {"wind_shift_alarm", true},
          {"rudder_angle", -2.0},
          {"heading_display_off", true},
          {"no_data", true},
          {"large_xte", true},
          {"auto_release", true}}},
        {{0x84, 0x06, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00},
         {{"heading", 0.0}, {"autopilot_mode", S("wind vane")}}},
        {{0x84, 0x06, 0x00, 0x00, 0x44, 0x00, 0x00, 0x00, 0x00},
         {{"autopilot_mode", S("standby")}}},
        {{0x95, 0x56, 0x5E, 0x79, 0x02, 0x00, 0x05, 0x00, 0x08},
         {{"heading", 150.5}, {"autopilot_course", 150.5}, {"rudder_angle", 5.0}}},

        {{0x89, 0x72, 0x2C, 0x00, 0x20},
         {{"heading", 358.5, "deg"}, {"locked_heading", 0.0}, {"compass_mode", S("standby")}}},
        {{0x89, 0x32, 0x18, 0x00, 0x00}, {{"heading", 318.0}}},
        {{0x89, 0x02, 0x58, 0x21, 0x22},
         {{"heading", 48.0},
          {"locked_heading", 106.5, "deg"},
          {"compass_mode", S("locked steer")}}},

        // West positive on the wire, East positive in the field.
        {{0x99, 0x00, 0x02},
         {{"magnetic_variation", -2.0, "deg"}, {"variation_direction", S("west")}}},
        {{0x99, 0x00, 0xFE}, {{"magnetic_variation", 2.0}, {"variation_direction", S("east")}}},
        {{0x99, 0x00, 0x00}, {{"magnetic_variation", 0.0}, {"variation_direction", S("none")}}},

        {{0x9C, 0xC1, 0x2D, 0xFB},
         {{"heading", 91.5, "deg"}, {"heading_extra_bits", 3.0}, {"rudder_angle", -5.0, "deg"}}},
        {{0x9C, 0x01, 0x2A, 0x7F}, {{"heading", 84.0}, {"rudder_angle", 127.0}}},

        // 0.05-degree steps; the last byte completes b1 ^ b2 ^ b3 to 0xFF.
        {{0xA3, 0x02, 0x2C, 0x81, 0x50},
         {{"rudder_angle", 15.0, "deg"}, {"rudder_angle_valid", true}}},
        {{0xA3, 0x02, 0x38, 0xFF, 0x3A}, {{"rudder_angle", -10.0}, {"rudder_angle_valid", true}}},

        {{0x83, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00},
         {{"status", S("auto-release error")}}},
        {{0x83, 0x07, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00},
         {{"status", S("drive stopped")}}},

        {{0x86, 0x21, 0x02, 0xFD},
         {{"key", S("Standby")}, {"key_code", 2.0}, {"source", S("ST4000+ or ST600R")}}},
        {{0x86, 0x11, 0x05, 0xFA}, {{"key", S("-1")}, {"source", S("Z101 remote")}}},
        {{0x86, 0x01, 0x68, 0x97}, {{"key", S("+10 and -10, long")}, {"source", S("ST1000+")}}},
        {{0x86, 0x11, 0x60, 0x9F}, {{"key", S("+1 and -1, long")}}},
        {{0x86, 0x21, 0x84, 0x7B}, {{"key", S("released")}}},
        {{0x86, 0x21, 0x11, 0xEE}, {{"key", S("unknown (0x11)")}}},

        {{0x87, 0x00, 0x01}, {{"response_level", 1.0}, {"deadband", S("automatic")}}},
        {{0x87, 0x00, 0x02}, {{"deadband", S("minimum")}}},
        {{0x88, 0x03, 0x01, 0x02, 0x09, 0x01},
         {{"parameter", S("rudder gain")},
          {"parameter_number", 1.0},
          {"value", 2.0},
          {"maximum", 9.0},
          {"minimum", 1.0}}},
        // Variation and rudder alignment are signed.
        {{0x88, 0x03, 0x0C, 0xFB, 0x1E, 0xE2},
         {{"parameter", S("variation")}, {"value", -5.0}, {"maximum", 30.0}, {"minimum", -30.0}}},
        {{0x91, 0x00, 0x05}, {{"rudder_gain", 5.0}}},
        {{0x92, 0x02, 0x01, 0x03, 0x00}, {{"parameter", S("rudder gain")}, {"value", 3.0}}},
        {{0x92, 0x02, 0x42, 0x03, 0x00}, {{"parameter", S("unknown (0x42)")}}},
    });
}

// A wrong check byte differs from a wrong length: the fields are still decoded and the damage text
// is added, whereas a length error leaves no fields at all. The byte number in the text counts
// from zero, with the command byte as 0.
TEST(DictionaryAutopilot, ComplementFailuresAreDamageWithTheFieldsAsRead) {
    // For 0xA3 the check covers three bytes: 0x02 ^ 0x2C ^ 0x81 = 0xAF, which needs 0x50, so 0x51
    // fails. The row with an empty field list checks only the damage text.
    ExpectExamples({
        {{0x86, 0x21, 0x02, 0xFE}, {{"key", S("Standby")}}, "complement check failed at byte 3"},
        // The reference's Z101 line "11 60 DF" is a typo: 0x60's complement is 0x9F.
        {{0x86, 0x11, 0x60, 0xDF}, {}, "complement check failed at byte 3"},
        {{0xA3, 0x02, 0x2C, 0x81, 0x51},
         {{"rudder_angle", 15.0}},
         "complement check failed at byte 4"},
    });
}

}  // namespace
}  // namespace skerrow::dictionary_test
