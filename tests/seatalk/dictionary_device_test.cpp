// The dictionary's device, lamp, engine, timer and alarm entries against the
// reference's worked examples.
#include "tests/seatalk/dictionary_expect.h"

namespace skerrow::dictionary_test {
namespace {

using S = std::string;

// Some commands come in more than one length. The 0x59 rows have five and four bytes, the 0xA4
// rows five and nine, each matching the attribute's low nibble plus 3. The one-byte-off check in
// ExpectExamples therefore skips sizes that the entry accepts. Equipment names depend on the
// command too: the same six identity bytes are unknown under 0x01 but name a unit under 0x6C.
TEST(DictionaryDevices, WorkedExamples) {
    // Engine speed 0x0B, 0xB8 is 11 * 256 + 184 = 3000, and 0xFE, 0xF0 wraps to -272. Timer bytes
    // run seconds, minutes, hours: 0x49 holds 9 hours in its low nibble and the mode above it, and
    // 0x85 is 5 minutes with its top bit set as part of the mode. In 0x9A text, 0x00 to 0x19 are A
    // to Z and 0x25 to 0x2E are 0 to 9; the codes 0x20 and 0x36 outside those ranges show as a
    // question mark.
    ExpectExamples({
        {{0x01, 0x05, 0x04, 0xBA, 0x20, 0x28, 0x01, 0x00},
         {{"equipment", S("ST60 Tridata")}, {"equipment_id", S("04 BA 20 28 01 00")}}},
        {{0x01, 0x05, 0xFF, 0xFF, 0xFF, 0xD0, 0x00, 0x00},
         {{"equipment", S("Smart Controller remote")}}},
        {{0x01, 0x05, 0x04, 0xBA, 0x20, 0x28, 0x2D, 0x2D},
         {{"equipment", S("unknown")}, {"equipment_id", S("04 BA 20 28 2D 2D")}}},
        {{0x6C, 0x05, 0x04, 0xBA, 0x20, 0x28, 0x2D, 0x2D}, {{"equipment", S("ST60 Tridata")}}},
        {{0x6C, 0x05, 0x05, 0x70, 0x99, 0x10, 0x28, 0x2D}, {{"equipment", S("ST60 Log")}}},

        // RPM most significant byte first and signed; pitch signed.
        {{0x05, 0x03, 0x01, 0x0B, 0xB8, 0xFD},
         {{"engine", S("starboard")},
          {"engine_speed", 3000.0, "rpm"},
          {"propeller_pitch", -3.0, "%"}}},
        {{0x05, 0x03, 0x02, 0xFE, 0xF0, 0x7F},
         {{"engine", S("port")}, {"engine_speed", -272.0}, {"propeller_pitch", 127.0}}},
        {{0x05, 0x03, 0x00, 0x00, 0x00, 0x00}, {{"engine", S("single")}}},

        {{0x30, 0x00, 0x0C}, {{"lamp_intensity", 3.0}}},
        {{0x30, 0x00, 0x00}, {{"lamp_intensity", 0.0}}},
        {{0x80, 0x00, 0x08}, {{"lamp_intensity", 2.0}}},

        {{0x38, 0x01, 0x5A, 0xA5}, {{"codelock_data", 90.0}}},
        {{0x55, 0x11, 0x03, 0xFC}, {{"key", S("Track")}, {"key_code", 3.0}}},

        {{0x59, 0x22, 0x3B, 0x3B, 0x49},
         {{"timer", S("9:59:59")},
          {"timer_seconds", 9 * 3600 + 59 * 60 + 59.0, "s"},
          {"timer_mode", S("count down")}}},
        {{0x59, 0x22, 0x0A, 0x00, 0x80},
         {{"timer", S("0:00:10")}, {"timer_mode", S("count down, start")}}},
        {{0x59, 0x22, 0x00, 0x85, 0x00},
         {{"timer", S("0:05:00")}, {"timer_mode", S("count up, start")}}},
        // An idle E80's short form: no known fields.
        {{0x59, 0x11, 0xCE, 0xFF}, {}},

        {{0x70, 0x10, 0x21}, {{"key", S("1+2")}, {"press", S("two keys")}}},
        {{0x70, 0x10, 0x02}, {{"key", S("HDG")}, {"press", S("one key")}}},
        {{0x70, 0x10, 0x64}, {{"key", S("3+4 (Nav)")}, {"press", S("two keys held")}}},
        {{0x70, 0x10, 0x44}, {{"key", S("unknown (0x44)")}, {"press", S("one key held")}}},

        {{0x90, 0x00, 0xA3}, {{"device", S("NMEA-SeaTalk bridge")}}},
        {{0x90, 0x00, 0x02}, {{"device", S("ST600R")}}},
        {{0x90, 0x00, 0x03}, {{"device", S("S100 remote (unconfirmed)")}}},

        {{0x9A, 0x09, 0x00, 0x01, 0x02, 0x03, 0x25, 0x26, 0x27, 0x00, 0x00, 0x00},
         {{"line_1", S("ABCD")}, {"line_2", S("012")}}},
        {{0x9A, 0x09, 0x19, 0x20, 0x2E, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {{"line_1", S("Z?9?")}, {"line_2", S("AAA")}}},

        {{0xA4, 0x12, 0x06, 0x01, 0x02},
         {{"message", S("answer")},
          {"unit", S("Wind")},
          {"unit_id", 6.0},
          {"software_version", 1.0},
          {"software_minor", 2.0}}},
        {{0xA4, 0x12, 0xCA, 0x05, 0x00}, {{"unit", S("E80")}}},
        {{0xA4, 0x12, 0x74, 0x05, 0x00}, {{"unit", S("ST60 series")}}},
        {{0xA4, 0x12, 0xA8, 0x05, 0x00}, {{"unit", S("ST80 Masterview or ST40 Wind")}}},
        {{0xA4, 0x12, 0x00, 0x05, 0x00}, {{"unit", S("unknown (0x00)")}}},
        {{0xA4, 0x02, 0x00, 0x00, 0x00}, {{"message", S("query")}}},
        {{0xA4, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {{"message", S("end of query")}}},

        {{0xA8, 0x53, 0x80, 0x00, 0x00, 0xD3}, {{"guard_alarm", true}}},
        {{0xAB, 0x43, 0x80, 0x00, 0x00, 0xC3}, {{"guard_alarm", false}}},
    });
}

// Both commands end in the complement of the byte before: 0x5A needs 0xA5, so 0xA4 is damage, yet
// the value 90 is still reported. Each row must keep its correct length, since a length error
// would remove the fields expected here.
TEST(DictionaryDevices, ComplementFailuresAreDamageWithTheFieldsAsRead) {
    ExpectExamples({
        {{0x38, 0x01, 0x5A, 0xA4}, {{"codelock_data", 90.0}}, "complement check failed at byte 3"},
        {{0x55, 0x11, 0x03, 0x03}, {{"key", S("Track")}}, "complement check failed at byte 3"},
    });
}

}  // namespace
}  // namespace skerrow::dictionary_test
