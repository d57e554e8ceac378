#include "seatalk/decode/decoders.h"

namespace skerrow {
namespace {

// A waypoint character: its 6-bit code plus 48, "0" to "o".
char WaypointCharacter(unsigned code) {
    return static_cast<char>(code + 48u);
}

}  // namespace

// 82 05 XX xx YY yy ZZ zz  waypoint name: xx, yy and zz are the complements
// of XX, YY and ZZ. Four 6-bit characters: XX bits 5-0; XX bits 7-6 with
// YY bits 3-0 above them; YY bits 7-4 with ZZ bits 1-0 above them; ZZ bits 7-2.
void DecodeWaypointName82(const DatagramBytes& buffer, DecodeContext&, std::string& out) {
    // The sums are taken as plain integers: a pair adding up to 511 or any
    // other value past 255 fails the check too.
    for (std::size_t position = 2; position <= 6; position += 2) {
        if (buffer[position] + buffer[position + 1] != 255) return;
    }

    const unsigned code1 = buffer[2] & 0x3Fu;
    const unsigned code2 = (buffer[2] & 0xC0u) / 64u + (buffer[4] & 0x0Fu) * 4u;
    const unsigned code3 = (buffer[4] & 0xF0u) / 16u + (buffer[6] & 0x03u) * 16u;
    const unsigned code4 = (buffer[6] & 0xFCu) / 4u;

    out += "WPN 82: ";
    out += WaypointCharacter(code1);
    out += WaypointCharacter(code2);
    out += WaypointCharacter(code3);
    out += WaypointCharacter(code4);
}

}  // namespace skerrow
