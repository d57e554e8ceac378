// Autopilot keys, set-up, parameters and course computer status.
#include <string>

#include "seatalk/dictionary/families.h"

namespace skerrow::dictionary {
namespace {

struct Named {
    std::uint8_t code;
    const char* name;
};

const char* Lookup(std::span<const Named> table, unsigned code) {
    for (const auto& entry : table) {
        if (entry.code == code) return entry.name;
    }
    return nullptr;
}

// Key codes of a short press; a long press (over a second) adds 0x40.
constexpr Named kKeys[] = {
    {0x01, "Auto"},
    {0x02, "Standby"},
    {0x03, "Track"},
    {0x04, "Display"},
    {0x05, "-1"},
    {0x06, "-10"},
    {0x07, "+1"},
    {0x08, "+10"},
    {0x09, "-1 (response or rudder gain)"},
    {0x0A, "+1 (response or rudder gain)"},
    {0x20, "+1 and -1"},
    {0x21, "-1 and -10 (port tack)"},
    {0x22, "+1 and +10 (starboard tack)"},
    {0x23, "Standby and Auto (wind mode)"},
    {0x24, "Display and Track"},
    {0x25, "Standby and -10"},
    {0x28, "+10 and -10"},
    {0x2E, "+1 and -1 (response display)"},
    {0x30, "Standby and -1"},
};

// Sent every second while a key is held, then "released".
constexpr Named kHeldKeys[] = {
    {0x80, "-1 held"},  {0x81, "+1 held"},  {0x82, "-10 held"},
    {0x83, "+10 held"}, {0x84, "released"},
};

// 88 and 92 parameter numbers.
constexpr Named kParameters[] = {
    {0x01, "rudder gain"},         {0x02, "counter rudder"},  {0x03, "rudder limit"},
    {0x04, "turn rate limit"},     {0x05, "speed"},           {0x06, "off-course limit"},
    {0x07, "auto trim"},           {0x09, "power steer"},     {0x0A, "drive type"},
    {0x0B, "rudder damping"},      {0x0C, "variation"},       {0x0D, "auto adapt"},
    {0x0E, "auto-adapt latitude"}, {0x0F, "auto release"},    {0x10, "rudder alignment"},
    {0x11, "wind trim"},           {0x12, "response"},        {0x13, "boat type"},
    {0x15, "calibration lock"},    {0x1D, "auto-tack angle"},
};

std::string ParameterName(unsigned number) {
    const char* name = Lookup(kParameters, number);
    return name ? name : UnknownCode(number);
}

// Parameters 0C (variation) and 10 (rudder alignment) are signed.
double ParameterValue(unsigned number, std::uint8_t value) {
    return number == 0x0C || number == 0x10 ? Signed8(value) : value;
}

}  // namespace

std::string KeyName(std::uint8_t code) {
    if (const char* name = Lookup(kKeys, code)) return name;
    if (const char* name = Lookup(kHeldKeys, code)) return name;
    if (code >= 0x40 && code < 0x80) {
        if (const char* name = Lookup(kKeys, code - 0x40u)) return std::string(name) + ", long";
    }
    return UnknownCode(code);
}

// 83 07 XX 00 00 00 00 00 80 00  course computer status
//   XX: 00 failure cleared (also once after power-up), 01 auto-release error
//   (repeated every second), 08 drive stopped
void DescribeCourseComputerStatus83(Bytes d, DatagramDecode& out) {
    constexpr Named kStatus[] = {
        {0x00, "failure cleared"}, {0x01, "auto-release error"}, {0x08, "drive stopped"}};
    const char* status = Lookup(kStatus, d[2]);
    AddText(out, "status", "Course computer status", status ? status : UnknownCode(d[2]));
}

// 86 X1 YY yy  keystroke
//   X = b1 >> 4 the source: 0 ST1000+, 1 Z101 remote, 2 ST4000+ or ST600R
//   YY the key code, yy its complement
void DescribeKeystroke86(Bytes d, DatagramDecode& out) {
    CheckComplement(d, 2, out);
    constexpr Named kSources[] = {
        {0x0, "ST1000+"}, {0x1, "Z101 remote"}, {0x2, "ST4000+ or ST600R"}};
    AddText(out, "key", "Key", KeyName(d[2]));
    AddNumber(out, "key_code", "Key code", d[2]);
    const char* source = Lookup(kSources, d[1] >> 4);
    AddText(out, "source", "Sent by", source ? source : UnknownCode(d[1] >> 4));
}

// 87 00 0X  response level: 1 automatic deadband, 2 minimum deadband
void DescribeResponseLevel87(Bytes d, DatagramDecode& out) {
    const unsigned x = d[2] & 0x0Fu;
    AddNumber(out, "response_level", "Response level", x);
    AddText(out, "deadband", "Deadband",
            x == 1   ? "automatic"
            : x == 2 ? "minimum"
                     : UnknownCode(x));
}

// 88 03 WW XX YY ZZ  autopilot parameter, sent every second in calibration
//   WW parameter number, XX current value, YY maximum, ZZ minimum
void DescribeAutopilotParameter88(Bytes d, DatagramDecode& out) {
    const unsigned number = d[2];
    AddText(out, "parameter", "Parameter", ParameterName(number));
    AddNumber(out, "parameter_number", "Parameter number", number);
    AddNumber(out, "value", "Value", ParameterValue(number, d[3]));
    AddNumber(out, "maximum", "Maximum", ParameterValue(number, d[4]));
    AddNumber(out, "minimum", "Minimum", ParameterValue(number, d[5]));
}

// 91 00 0X  set rudder gain to X
void DescribeSetRudderGain91(Bytes d, DatagramDecode& out) {
    AddNumber(out, "rudder_gain", "Rudder gain", d[2] & 0x0Fu);
}

// 92 02 XX YY 00  set autopilot parameter XX (numbers as 0x88) to YY
void DescribeSetAutopilotParameter92(Bytes d, DatagramDecode& out) {
    const unsigned number = d[2];
    AddText(out, "parameter", "Parameter", ParameterName(number));
    AddNumber(out, "parameter_number", "Parameter number", number);
    AddNumber(out, "value", "Value", ParameterValue(number, d[3]));
}

}  // namespace skerrow::dictionary
