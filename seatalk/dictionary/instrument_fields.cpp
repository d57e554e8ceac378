// Instruments: depth, wind, speed and log, water temperature, their display
// units and alarms.
#include "seatalk/dictionary/families.h"
#include "seatalk/dictionary/field_writer.h"

namespace skerrow::dictionary {

// 00 02 YZ XX XX  depth below transducer
//   b3 + 256 * b4   depth in tenths of a foot, whatever the display shows
//   b2 bit 7        anchor alarm; bit 6 display in metres (fathoms when a 0x65
//                   follows); bit 5 unknown; bit 2 transducer defective;
//                   bit 1 deep alarm; bit 0 shallow alarm
void DescribeDepth00(Bytes d, DatagramDecode& out) {
    const double feet = (d[3] + 256.0 * d[4]) / 10.0;
    AddNumber(out, "depth", "Depth below transducer", feet, "ft");
    AddNumber(out, "depth_m", "Depth below transducer", feet * 0.3048, "m");
    AddFlag(out, "anchor_alarm", "Anchor alarm", (d[2] & 0x80) != 0);
    AddFlag(out, "display_metric", "Display in metres", (d[2] & 0x40) != 0);
    AddFlag(out, "transducer_defective", "Transducer defective", (d[2] & 0x04) != 0);
    AddFlag(out, "deep_alarm", "Deep alarm", (d[2] & 0x02) != 0);
    AddFlag(out, "shallow_alarm", "Shallow alarm", (d[2] & 0x01) != 0);
}

// 10 01 XX YY  apparent wind angle
//   (b2 * 256 + b3) / 2 degrees clockwise from the bow, most significant byte
//   first; over 180 is on the port side
void DescribeApparentWindAngle10(Bytes d, DatagramDecode& out) {
    const double angle = (d[2] * 256.0 + d[3]) / 2.0;
    AddNumber(out, "apparent_wind_angle", "Apparent wind angle", angle, "deg");
    const char* side = angle == 0     ? "ahead"
                       : angle < 180  ? "starboard"
                       : angle == 180 ? "astern"
                                      : "port";
    AddText(out, "apparent_wind_side", "Apparent wind on the", side);
}

// 11 01 XX 0Y  apparent wind speed
//   (b2 & 0x7F) + b3 / 10 knots; b2 bit 7: the instrument displays m/s (the
//   value stays in knots)
void DescribeApparentWindSpeed11(Bytes d, DatagramDecode& out) {
    AddNumber(out, "apparent_wind_speed", "Apparent wind speed", (d[2] & 0x7F) + d[3] / 10.0, "kn");
    AddText(out, "display_unit", "Display unit", (d[2] & 0x80) != 0 ? "m/s" : "kn");
}

// 20 01 XX XX  speed through water
//   (b2 + 256 * b3) / 10 knots; b1's high nibble is not always 0 (meaning unknown)
void DescribeSpeedThroughWater20(Bytes d, DatagramDecode& out) {
    AddNumber(out, "speed_through_water", "Speed through water", (d[2] + 256.0 * d[3]) / 10.0,
              "kn");
}

// 21 02 XX XX 0X  trip mileage
//   (b2 + 256 * b3 + 65536 * (b4 & 0x0F)) / 100 nautical miles, a 20-bit number.
//   The log's reading weighs all eight bits of b4; this follows the reference.
void DescribeTripLog21(Bytes d, DatagramDecode& out) {
    const double hundredths = d[2] + 256.0 * d[3] + 65536.0 * (d[4] & 0x0F);
    AddNumber(out, "trip_log", "Trip log", hundredths / 100.0, "nm");
}

// 22 02 XX XX 00  total mileage
//   (b2 + 256 * b3 + 65536 * b4) / 10 nautical miles. The reference shows b4 as
//   00; whether units fill it past 6553.5 nm is disputed, and the log's reading
//   counts it, so this does too.
void DescribeTotalLog22(Bytes d, DatagramDecode& out) {
    const double tenths = d[2] + 256.0 * d[3] + 65536.0 * d[4];
    AddNumber(out, "total_log", "Total log", tenths / 10.0, "nm");
}

// 23 Z1 XX YY  water temperature in whole degrees
//   b2 degrees Celsius, b3 degrees Fahrenheit, both signed (an ST50 without a
//   sensor sends -10 / 14); b1 bit 6: sensor defective or not connected.
//   The log's reading shows both bytes unsigned; this follows the reference.
void DescribeWaterTemperature23(Bytes d, DatagramDecode& out) {
    AddNumber(out, "water_temperature", "Water temperature", Signed8(d[2]), "degC");
    AddNumber(out, "water_temperature_f", "Water temperature", Signed8(d[3]), "degF");
    AddFlag(out, "sensor_defective", "Sensor defective", (d[1] & 0x40) != 0);
}

// 24 02 00 00 XX  display units for distance and speed
//   b4: 00 nautical miles and knots; 06 statute miles and mph; 86 km and km/h
void DescribeDisplayUnits24(Bytes d, DatagramDecode& out) {
    std::string units;
    switch (d[4]) {
        case 0x00:
            units = "nm, kn";
            break;
        case 0x06:
            units = "mi, mph";
            break;
        case 0x86:
            units = "km, km/h";
            break;
        default:
            units = UnknownCode(d[4]);
    }
    AddText(out, "display_units", "Display units", units);
}

// 25 Z4 XX YY UU VV AW  total and trip log
//   total = (b2 + 256 * b3 + 65536 * Z) / 10 nm, Z = b1's high nibble
//   trip  = (b4 + 256 * b5 + 65536 * (b6 & 0x0F)) / 100 nm; A unknown
//   The log's reading weighs Z by 4096 and all of b6; this follows the
//   reference (its stated range 104857.5 nm needs 65536).
void DescribeTotalAndTrip25(Bytes d, DatagramDecode& out) {
    const double total = d[2] + 256.0 * d[3] + 65536.0 * (d[1] >> 4);
    const double trip = d[4] + 256.0 * d[5] + 65536.0 * (d[6] & 0x0F);
    AddNumber(out, "total_log", "Total log", total / 10.0, "nm");
    AddNumber(out, "trip_log", "Trip log", trip / 100.0, "nm");
}

// 26 04 XX XX YY YY DE  speed through water in hundredths
//   b2 + 256 * b3   first speed (sensor 1), / 100 knots
//   b4 + 256 * b5   second speed, / 100 knots: sensor 2 when D & 8 (b6 bit 7),
//                   else the average (trip / time)
//   D & 4           the first speed is valid (an ST50 sends it clear with a good speed)
//   E & 1           average calculation stopped; E & 2 display in mph
// The log's reading takes bit 7 as the second value's validity; this follows
// the reference.
void DescribeSpeedThroughWater26(Bytes d, DatagramDecode& out) {
    AddNumber(out, "speed_through_water", "Speed through water", (d[2] + 256.0 * d[3]) / 100.0,
              "kn");
    AddFlag(out, "speed_through_water_valid", "Speed valid", (d[6] & 0x40) != 0);
    const double second = (d[4] + 256.0 * d[5]) / 100.0;
    if ((d[6] & 0x80) != 0) {
        AddNumber(out, "second_sensor_speed", "Speed, second sensor", second, "kn");
    } else {
        AddNumber(out, "average_speed", "Average speed", second, "kn");
    }
    AddFlag(out, "average_stopped", "Average calculation stopped", (d[6] & 0x01) != 0);
    AddFlag(out, "display_mph", "Display in mph", (d[6] & 0x02) != 0);
}

// 27 01 XX XX  water temperature in tenths
//   (b2 + 256 * b3 - 100) / 10 degrees Celsius. Values from 0xF800 up mean no
//   sensor: a Raymarine converter shows 27 01 00 F8 as its no-sensor -10.0 C
//   (an ST50 without one sends 0x23 with -10 C), not 6338.8 C. Then there is
//   no temperature, only the flag. The log's reading shows the number.
void DescribeWaterTemperature27(Bytes d, DatagramDecode& out) {
    const unsigned raw = d[2] + 256u * d[3];
    if (raw >= 0xF800u) {
        AddFlag(out, "no_sensor", "No sensor", true);
        return;
    }
    AddNumber(out, "water_temperature", "Water temperature", (raw - 100.0) / 10.0, "degC");
}

// 65 00 02  depth shown in fathoms (after a 0x00 with the metric flag; the
// depth datagram stays in feet)
void DescribeFathomUnits65(Bytes, DatagramDecode& out) {
    AddText(out, "depth_display_unit", "Depth display unit", "fathoms");
}

// 66 00 XY  wind alarm
//   X (apparent wind) and Y (true wind): 8 angle low, 4 angle high, 2 speed
//   low, 1 speed high. XY = 00 ends the alarm.
void DescribeWindAlarm66(Bytes d, DatagramDecode& out) {
    AddFlag(out, "alarm_active", "Wind alarm active", d[2] != 0);
    static constexpr struct {
        unsigned bit;
        const char* key;
        const char* label;
    } kAlarms[] = {
        {0x80, "apparent_angle_low", "Apparent wind angle low"},
        {0x40, "apparent_angle_high", "Apparent wind angle high"},
        {0x20, "apparent_speed_low", "Apparent wind speed low"},
        {0x10, "apparent_speed_high", "Apparent wind speed high"},
        {0x08, "true_angle_low", "True wind angle low"},
        {0x04, "true_angle_high", "True wind angle high"},
        {0x02, "true_speed_low", "True wind speed low"},
        {0x01, "true_speed_high", "True wind speed high"},
    };
    for (const auto& alarm : kAlarms) {
        AddFlag(out, alarm.key, alarm.label, (d[2] & alarm.bit) != 0);
    }
}

// 68 X1 YY 00  alarm acknowledged by a key
//   X: 1 shallow, 2 deep, 3 anchor, 4 true wind high, 5 true wind low, 6 true
//   wind angle high, 7 true wind angle low, 8 apparent wind high, 9 apparent
//   wind low, A apparent angle high, B apparent angle low. YY: sender code?
void DescribeAlarmAcknowledge68(Bytes d, DatagramDecode& out) {
    static constexpr const char* kAlarms[] = {
        nullptr,
        "shallow water",
        "deep water",
        "anchor",
        "true wind speed high",
        "true wind speed low",
        "true wind angle high",
        "true wind angle low",
        "apparent wind speed high",
        "apparent wind speed low",
        "apparent wind angle high",
        "apparent wind angle low",
    };
    const unsigned x = d[1] >> 4;
    AddText(out, "alarm", "Alarm acknowledged",
            x < std::size(kAlarms) && kAlarms[x] ? kAlarms[x] : UnknownCode(x));
    AddNumber(out, "sender_code", "Sender code", d[2]);
}

}  // namespace skerrow::dictionary
