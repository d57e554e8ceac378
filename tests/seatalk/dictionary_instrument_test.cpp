// The dictionary's instrument entries against the reference's worked examples.
#include "seatalk/output/json_lines.h"
#include "seatalk/overview/field_text.h"
#include "tests/seatalk/dictionary_expect.h"

namespace skerrow::dictionary_test {
namespace {

using S = std::string;

TEST(DictionaryInstruments, WorkedExamples) {
    ExpectExamples({
        // Depth in feet whatever the display shows; metric flag and unknown 0x20 set.
        {{0x00, 0x02, 0x60, 0x3F, 0x01},
         {{"depth", 31.9, "ft"},
          {"depth_m", 31.9 * 0.3048, "m"},
          {"display_metric", true},
          {"anchor_alarm", false},
          {"shallow_alarm", false}}},
        // Least significant byte first, all 16 bits (an RN300 showed 465.8 ft).
        {{0x00, 0x02, 0x00, 0x32, 0x12}, {{"depth", 465.8}, {"display_metric", false}}},
        {{0x00, 0x02, 0x87, 0x00, 0x80},
         {{"depth", 3276.8},
          {"anchor_alarm", true},
          {"transducer_defective", true},
          {"deep_alarm", true},
          {"shallow_alarm", true}}},

        // Wind angle most significant byte first; over 180 on the port side.
        {{0x10, 0x01, 0x01, 0x28},
         {{"apparent_wind_angle", 148.0, "deg"}, {"apparent_wind_side", S("starboard")}}},
        {{0x10, 0x01, 0x00, 0xF7}, {{"apparent_wind_angle", 123.5}}},
        {{0x10, 0x01, 0x02, 0x00},
         {{"apparent_wind_angle", 256.0}, {"apparent_wind_side", S("port")}}},
        {{0x11, 0x01, 0x0C, 0x03},
         {{"apparent_wind_speed", 12.3, "kn"}, {"display_unit", S("kn")}}},
        // The unit bit is the display's: the value stays in knots.
        {{0x11, 0x01, 0x85, 0x03},
         {{"apparent_wind_speed", 5.3, "kn"}, {"display_unit", S("m/s")}}},

        // An ST50 Speed sends attribute 0x21; a converter turned AF 01 into 43.1 kn.
        {{0x20, 0x21, 0x67, 0x01}, {{"speed_through_water", 35.9, "kn"}}},
        {{0x20, 0x01, 0xAF, 0x01}, {{"speed_through_water", 43.1}}},

        // Trip: a 20-bit number, b4's low nibble on top; its high nibble is not counted.
        {{0x21, 0x02, 0x01, 0x71, 0x00}, {{"trip_log", 289.29, "nm"}}},
        {{0x21, 0x02, 0x32, 0x34, 0x02}, {{"trip_log", 1444.34}}},
        {{0x21, 0x02, 0x01, 0x71, 0xF0}, {{"trip_log", 289.29}}},
        // Total: b4 counted as the log reads it.
        {{0x22, 0x02, 0x87, 0x1F, 0x00}, {{"total_log", 807.1, "nm"}}},
        {{0x22, 0x02, 0x00, 0x00, 0x01}, {{"total_log", 6553.6}}},

        // Whole degrees, signed: an ST50 without a sensor sends -10 C / 14 F.
        {{0x23, 0x01, 0x14, 0x44},
         {{"water_temperature", 20.0, "degC"},
          {"water_temperature_f", 68.0, "degF"},
          {"sensor_defective", false}}},
        {{0x23, 0x21, 0xF6, 0x0E}, {{"water_temperature", -10.0}, {"water_temperature_f", 14.0}}},
        {{0x23, 0x41, 0x00, 0x20}, {{"sensor_defective", true}}},

        {{0x24, 0x02, 0x00, 0x00, 0x86}, {{"display_units", S("km, km/h")}}},
        {{0x24, 0x02, 0x00, 0x00, 0x00}, {{"display_units", S("nm, kn")}}},
        {{0x24, 0x02, 0x00, 0x00, 0x06}, {{"display_units", S("mi, mph")}}},
        {{0x24, 0x02, 0x00, 0x00, 0x40}, {{"display_units", S("unknown (0x40)")}}},

        // Total's top nibble in the attribute weighs 65536 tenths (the log: 4096).
        {{0x25, 0x04, 0xCB, 0x1D, 0x3B, 0x13, 0x00},
         {{"total_log", 762.7, "nm"}, {"trip_log", 49.23, "nm"}}},
        {{0x25, 0x14, 0x4C, 0xBF, 0x00, 0x00, 0x00}, {{"total_log", 11450.8}, {"trip_log", 0.0}}},
        {{0x25, 0x04, 0x00, 0x00, 0x00, 0x00, 0xA1}, {{"trip_log", 655.36}}},

        // Bit 7 of b6 says which kind the second speed is.
        {{0x26, 0x04, 0x2C, 0x01, 0xF4, 0x01, 0x40},
         {{"speed_through_water", 3.0, "kn"},
          {"speed_through_water_valid", true},
          {"average_speed", 5.0, "kn"},
          {"average_stopped", false},
          {"display_mph", false}}},
        {{0x26, 0x04, 0x2C, 0x01, 0xF4, 0x01, 0x83},
         {{"speed_through_water_valid", false},
          {"second_sensor_speed", 5.0, "kn"},
          {"average_stopped", true},
          {"display_mph", true}}},

        {{0x27, 0x01, 0x31, 0x01}, {{"water_temperature", 20.5, "degC"}}},
        {{0x27, 0x01, 0x00, 0x00}, {{"water_temperature", -10.0}}},
        {{0x27, 0x01, 0xFF, 0xF7}, {{"water_temperature", 6338.7}}},
        {{0x27, 0x01, 0x00, 0xF8}, {{"no_sensor", true}}},
        {{0x27, 0x01, 0xFF, 0xFF}, {{"no_sensor", true}}},

        {{0x65, 0x00, 0x02}, {{"depth_display_unit", S("fathoms")}}},

        {{0x66, 0x00, 0x81},
         {{"alarm_active", true},
          {"apparent_angle_low", true},
          {"apparent_angle_high", false},
          {"apparent_speed_low", false},
          {"apparent_speed_high", false},
          {"true_angle_low", false},
          {"true_angle_high", false},
          {"true_speed_low", false},
          {"true_speed_high", true}}},
        {{0x66, 0x00, 0x00}, {{"alarm_active", false}, {"apparent_angle_low", false}}},

        {{0x68, 0x41, 0x15, 0x00}, {{"alarm", S("true wind speed high")}, {"sender_code", 21.0}}},
        {{0x68, 0xB1, 0x01, 0x00}, {{"alarm", S("apparent wind angle low")}}},
        {{0x68, 0xC1, 0x01, 0x00}, {{"alarm", S("unknown (0x0C)")}}},
    });
}

// 0xF800 and above is no sensor: no temperature at all, wherever the
// dictionary's fields go (the JSON lines and the overview write them all).
TEST(DictionaryInstruments, TenthsTemperatureWithoutASensorHasNoValue) {
    const std::vector<std::uint8_t> noSensor = {0x27, 0x01, 0x00, 0xF8};
    const DatagramDecode decode = DescribeDatagram(noSensor);
    EXPECT_FALSE(decode.damaged);
    EXPECT_EQ(decode.Find("water_temperature"), nullptr);
    EXPECT_EQ(FieldsText(decode.fields), "no_sensor=yes");
    const std::string json = JsonLine(noSensor, {});
    EXPECT_NE(json.find(R"("fields":{"no_sensor":{"value":true,"unit":null}})"), std::string::npos)
        << json;
}

}  // namespace
}  // namespace skerrow::dictionary_test
