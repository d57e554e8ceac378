/*
 * Writes decoded values into a DatagramDecode that can be used again for the next datagram. The
 * adders take their slot from NextField, which overwrites the field at out.filled or appends one,
 * so fields past that count may be left from an earlier decode. Nothing here lowers the count. The
 * complement checks record damage in the same decode, while the remaining helpers turn raw bytes
 * into numbers or text.
 */
#include "seatalk/dictionary/field_writer.h"

#include <cstdio>
#include <variant>

namespace skerrow::dictionary {

namespace {

// A decode used again mostly writes the texts its fields already hold: those
// are left as they are.
void AssignChanged(std::string& text, std::string_view value) {
    if (std::string_view(text) != value) text.assign(value);
}

// The next field of the decode, written over one it held before when there
// is one (its texts keep their memory).
DatagramField& NextField(DatagramDecode& out, std::string_view key, std::string_view label) {
    DatagramField& field =
        out.filled < out.fields.size() ? out.fields[out.filled] : out.fields.emplace_back();
    ++out.filled;
    AssignChanged(field.key, key);
    // Without labels a reused slot keeps its former label, so the label means something only when
    // out.labels is set.
    if (out.labels) AssignChanged(field.label, label);
    return field;
}

}  // namespace

void AddNumber(DatagramDecode& out, std::string_view key, std::string_view label, double value,
               std::string_view unit) {
    DatagramField& field = NextField(out, key, label);
    field.value = value;
    // A reused slot may still carry the unit of another field, so an empty unit has to clear it.
    if (unit.empty()) {
        field.unit.reset();
    } else if (field.unit) {
        AssignChanged(*field.unit, unit);
    } else {
        field.unit.emplace(unit);
    }
}

void AddText(DatagramDecode& out, std::string_view key, std::string_view label,
             std::string_view value) {
    DatagramField& field = NextField(out, key, label);
    if (std::string* text = std::get_if<std::string>(&field.value)) {
        AssignChanged(*text, value);
    } else {
        field.value.emplace<std::string>(value);
    }
    field.unit.reset();
}

void AddFlag(DatagramDecode& out, std::string_view key, std::string_view label, bool value) {
    DatagramField& field = NextField(out, key, label);
    field.value = value;
    field.unit.reset();
}

bool CheckComplement(Bytes d, std::size_t index, DatagramDecode& out) {
    return CheckComplement(d, index, index + 1, out);
}

bool CheckComplement(Bytes d, std::size_t index, std::size_t complement, DatagramDecode& out) {
    // The bytes are added as int, so the sum cannot wrap: 0xFF + 0xFF is 0x1FE and fails.
    const bool holds = d[index] + d[complement] == 0xFF;
    if (!holds && !out.damaged) {
        out.damaged = "complement check failed at byte " + std::to_string(complement);
    }
    return holds;
}

bool CheckXorComplement(Bytes d, DatagramDecode& out) {
    // Needs at least five bytes. For 02, 10, 00 the XOR is 0x12, which only 0xED completes to
    // 0xFF.
    const bool holds = (d[1] ^ d[2] ^ d[3] ^ d[4]) == 0xFF;
    if (!holds && !out.damaged) out.damaged = "complement check failed at byte 4";
    return holds;
}

double Signed8(std::uint8_t value) {
    return value < 0x80 ? value : value - 256.0;
}

double Signed16(unsigned value) {
    // Bits above the low 16 are dropped first; 0xFFFF then reads as -1.
    value &= 0xFFFFu;
    return value < 0x8000u ? value : value - 65536.0;
}

std::string HexText(Bytes bytes) {
    std::string text;
    for (const std::uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        if (!text.empty()) text += ' ';
        text += hex;
    }
    return text;
}

std::string AsciiText(Bytes bytes) {
    while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
    std::string text;
    // A NUL between characters is not trailing and becomes '?'.
    for (const std::uint8_t b : bytes) text += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '?';
    return text;
}

std::string UnknownCode(unsigned code) {
    char text[24];
    std::snprintf(text, sizeof text, "unknown (0x%02X)", code);
    return text;
}

double QuadrantAngle(unsigned u, std::uint8_t vw) {
    // With u = 6 and vw = 0x15 this is 180 + 42 + 0.5 = 222.5. The sum is not reduced to below
    // 360.
    return (u & 0x3u) * 90.0 + (vw & 0x3Fu) * 2.0 + (u & 0xCu) / 8.0;
}

void AddCoordinate(DatagramDecode& out, std::string_view key, std::string_view label,
                   double degrees, double minutes, bool negative, char positiveLetter,
                   char negativeLetter) {
    // Degrees and minutes are magnitudes and the sign comes from `negative` alone: 54 and 30 south
    // give -54.5.
    const double decimal = degrees + minutes / 60.0;
    AddNumber(out, key, label, negative ? -decimal : decimal, "deg");
    AddNumber(out, JoinedName(key, "_degrees"), JoinedName(label, ", whole degrees"), degrees,
              "deg");
    AddNumber(out, JoinedName(key, "_minutes"), JoinedName(label, ", minutes"), minutes, "arcmin");
    const char hemisphere = negative ? negativeLetter : positiveLetter;
    // The view covers exactly one char, as `hemisphere` has no terminating NUL.
    AddText(out, JoinedName(key, "_hemisphere"), JoinedName(label, ", hemisphere"),
            std::string_view(&hemisphere, 1));
}

}  // namespace skerrow::dictionary
