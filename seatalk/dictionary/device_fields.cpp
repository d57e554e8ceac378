// Devices and their identity, lamps, engine, timers, remote keys and alarms
// from radar.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "seatalk/dictionary/families.h"

namespace skerrow::dictionary {
namespace {

struct KnownId {
    std::array<std::uint8_t, 6> id;
    const char* name;
};

void AddEquipment(Bytes id, std::span<const KnownId> known, DatagramDecode& out) {
    const char* name = "unknown";
    for (const auto& k : known) {
        if (std::equal(k.id.begin(), k.id.end(), id.begin(), id.end())) name = k.name;
    }
    AddText(out, "equipment", "Equipment", name);
    AddText(out, "equipment_id", "Equipment id", HexText(id));
}

// A4 answer unit ids: the reference's list, then an E80's enumeration.
const char* UnitName(unsigned id) {
    static constexpr const char* kReference[] = {
        nullptr,
        "Depth",
        "Speed",
        "Multi",
        "Tridata",
        "Tridata repeater",
        "Wind",
        "WMG",
        "Navdata GPS",
        "Maxview",
        "Steering compass",
        "Wind trim",
        "Speed trim",
        "SeaTalk GPS",
        "ST50 radar",
        "Rudder angle indicator",
        "ST30 wind",
        "ST30 bidata",
        "ST30 speed",
        "ST30 depth",
        "LCD Navcenter",
        "Apelco LCD plotter",
        "Analog speed trim",
        "Analog depth",
        "ST30 compass",
        "ST50 NMEA bridge",
    };
    if (id < std::size(kReference)) return kReference[id];
    switch (id) {
        case 0x70:
            return "ST60 Speed";
        case 0x71:
            return "ST60 Depth";
        case 0x72:
            return "ST60 Tridata";
        case 0x76:
            return "ST60 Multi";
        case 0x81:
            return "ST7000";
        case 0xA5:
            return "ST40 Speed";
        case 0xA6:
            return "ST40 Depth";
        case 0xA7:
            return "ST40 Bidata";
        // The reference says ST80 Masterview; an E80's enumeration says ST40 Wind.
        case 0xA8:
            return "ST80 Masterview or ST40 Wind";
        case 0xA9:
            return "ST40 Compass";
        case 0xC7:
            return "C70";
        case 0xCA:
            return "E80";
        case 0xCB:
            return "E120";
        default:
            return id >= 0x70 && id <= 0x7F ? "ST60 series" : nullptr;
    }
}

}  // namespace

void DescribeNothing(Bytes, DatagramDecode&) {}

// 01 05 XX XX XX XX XX XX  equipment id, sent once at power-on; the six bytes
// have no known structure and are matched against ids seen from real units
void DescribeEquipmentId01(Bytes d, DatagramDecode& out) {
    static constexpr KnownId kKnown[] = {
        {{0x00, 0x00, 0x00, 0x60, 0x01, 0x00}, "Course computer 400G"},
        {{0x04, 0xBA, 0x20, 0x28, 0x01, 0x00}, "ST60 Tridata"},
        {{0x70, 0x99, 0x10, 0x28, 0x01, 0x00}, "ST60 Log"},
        {{0xF3, 0x18, 0x00, 0x26, 0x0F, 0x06}, "ST80 Masterview"},
        {{0xFA, 0x03, 0x00, 0x30, 0x07, 0x03}, "ST80 Maxi Display"},
        {{0xFF, 0xFF, 0xFF, 0xD0, 0x00, 0x00}, "Smart Controller remote"},
    };
    AddEquipment(d.subspan(2, 6), kKnown, out);
}

// 6C 05 XX XX XX XX XX XX  second equipment id, after 0x01 at power-on
void DescribeSecondEquipmentId6C(Bytes d, DatagramDecode& out) {
    static constexpr KnownId kKnown[] = {
        {{0x04, 0xBA, 0x20, 0x28, 0x2D, 0x2D}, "ST60 Tridata"},
        {{0x05, 0x70, 0x99, 0x10, 0x28, 0x2D}, "ST60 Log"},
        {{0xF3, 0x18, 0x00, 0x26, 0x2D, 0x2D}, "ST80 Masterview"},
    };
    AddEquipment(d.subspan(2, 6), kKnown, out);
}

// 05 03 0X YY ZZ PP  engine
//   X: 0 single, 1 starboard, 2 port; rpm i16(b3 * 256 + b4), most significant
//   first; pitch i8(b5) percent
void DescribeEngine05(Bytes d, DatagramDecode& out) {
    const unsigned x = d[2] & 0x0Fu;
    AddText(out, "engine", "Engine",
            x == 0   ? "single"
            : x == 1 ? "starboard"
            : x == 2 ? "port"
                     : UnknownCode(x));
    AddNumber(out, "engine_speed", "Engine speed", Signed16(d[3] * 256u + d[4]), "rpm");
    AddNumber(out, "propeller_pitch", "Propeller pitch", Signed8(d[5]), "%");
}

// 30 00 0X and 80 00 0X  lamp intensity: X = 0, 4, 8, C, level X >> 2 (0 off, 3 brightest)
void DescribeLamp(Bytes d, DatagramDecode& out) {
    AddNumber(out, "lamp_intensity", "Lamp intensity (0 off to 3)", (d[2] & 0x0Fu) >> 2);
}

// 38 X1 YY yy  codelock data: meaning of X and YY unknown; yy the complement of YY
void DescribeCodelock38(Bytes d, DatagramDecode& out) {
    CheckComplement(d, 2, out);
    AddNumber(out, "codelock_data", "Codelock data", d[2]);
}

// 55 X1 YY yy  TRACK key on a GPS unit: YY a key code as 0x86, yy its complement
void DescribeTrackKey55(Bytes d, DatagramDecode& out) {
    CheckComplement(d, 2, out);
    AddText(out, "key", "Key", KeyName(d[2]));
    AddNumber(out, "key_code", "Key code", d[2]);
}

// 59 22 SS MM XH  countdown timer
//   SS seconds; MM minutes (bit 7: start counting up); H (b4 low nibble) hours
//   X: 0 count up, 4 count down, 8 count down and start
// The 4-byte form 59 11 CE FF, sent constantly by an idle E80, is unexplained.
void DescribeCountdownTimer59(Bytes d, DatagramDecode& out) {
    if (d.size() != 5) return;
    const unsigned seconds = d[2];
    const unsigned minutes = d[3] & 0x7Fu;
    const unsigned hours = d[4] & 0x0Fu;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u:%02u", hours, minutes, seconds);
    AddText(out, "timer", "Timer", text);
    AddNumber(out, "timer_seconds", "Timer", hours * 3600.0 + minutes * 60.0 + seconds, "s");
    const unsigned x = d[4] >> 4;
    std::string mode = x == 0   ? ((d[3] & 0x80u) != 0 ? "count up, start" : "count up")
                       : x == 4 ? "count down"
                       : x == 8 ? "count down, start"
                                : UnknownCode(x);
    AddText(out, "timer_mode", "Timer mode", mode);
}

// 70 10 XY  ST60 Maxiview remote key
//   X: 0 one key, 2 two keys, 4 one key held, 6 two keys held
//   Y, one key: 0 "Depth", 1 "Speed", 2 "HDG", 3 "Wind"
//   Y, two keys: 1 keys 1+2, 2 keys 2+4, 3 keys 1+3, 4 keys 3+4 ("Nav")
void DescribeRemoteKey70(Bytes d, DatagramDecode& out) {
    static constexpr const char* kOne[] = {"Depth", "Speed", "HDG", "Wind"};
    static constexpr const char* kTwo[] = {nullptr, "1+2", "2+4", "1+3", "3+4 (Nav)"};
    const unsigned x = d[2] >> 4;
    const unsigned y = d[2] & 0x0Fu;
    const bool two = x == 2 || x == 6;
    const char* key = nullptr;
    if ((x == 0 || x == 4) && y < std::size(kOne)) key = kOne[y];
    if (two && y < std::size(kTwo)) key = kTwo[y];
    AddText(out, "key", "Key", key ? key : UnknownCode(d[2]));
    AddText(out, "press", "Press",
            x == 0   ? "one key"
            : x == 2 ? "two keys"
            : x == 4 ? "one key held"
            : x == 6 ? "two keys held"
                     : UnknownCode(x));
}

// 90 00 XX  device identification: 02 ST600R, 03 S100 remote (so named from a
// converter's traffic, not seen on a bus of ours: marked unconfirmed), 05
// course computer 150, 150G or 400G, A3 NMEA-SeaTalk bridge
void DescribeDeviceIdentification90(Bytes d, DatagramDecode& out) {
    const char* device = d[2] == 0x02   ? "ST600R"
                         : d[2] == 0x03 ? "S100 remote (unconfirmed)"
                         : d[2] == 0x05 ? "Course computer 150, 150G or 400G"
                         : d[2] == 0xA3 ? "NMEA-SeaTalk bridge"
                                        : nullptr;
    AddText(out, "device", "Device", device ? device : UnknownCode(d[2]));
}

// 9A 09 L11 L12 L13 L14 L21 L22 L23 00 00 00  version string on two display lines
//   codes 0x00-0x19 'A'-'Z', 0x25-0x2E '0'-'9'; others are special
//   characters with no known mapping, shown as '?'
void DescribeVersionString9A(Bytes d, DatagramDecode& out) {
    const auto text = [](Bytes codes) {
        std::string line;
        for (const std::uint8_t c : codes) {
            line += c <= 0x19                  ? static_cast<char>('A' + c)
                    : (c >= 0x25 && c <= 0x2E) ? static_cast<char>('0' + (c - 0x25))
                                               : '?';
        }
        return line;
    };
    AddText(out, "line_1", "First line", text(d.subspan(2, 4)));
    AddText(out, "line_2", "Second line", text(d.subspan(6, 3)));
}

// A4 02 00 00 00            device query (broadcast by a C70 or E80)
// A4 06 00 00 00 00 00 00 00  end of the query
// A4 12 II VV WW            a unit's answer: unit id II, software VV.WW
void DescribeDeviceQueryA4(Bytes d, DatagramDecode& out) {
    if (d[1] == 0x12) {
        AddText(out, "message", "Message", "answer");
        const char* unit = UnitName(d[2]);
        AddText(out, "unit", "Unit", unit ? unit : UnknownCode(d[2]));
        AddNumber(out, "unit_id", "Unit id", d[2]);
        AddNumber(out, "software_version", "Software version", d[3]);
        AddNumber(out, "software_minor", "Software minor version", d[4]);
    } else {
        AddText(out, "message", "Message",
                d[1] == 0x02   ? "query"
                : d[1] == 0x06 ? "end of query"
                               : UnknownCode(d[1]));
    }
}

// A8 53 80 00 00 D3 and AB ..  guard zone alarm: b1 bit 4 on (53) or off (43).
// Which command is zone 1 is not known.
void DescribeGuardZoneAlarm(Bytes d, DatagramDecode& out) {
    AddFlag(out, "guard_alarm", "Guard zone alarm on", (d[1] & 0x10u) != 0);
}

}  // namespace skerrow::dictionary
