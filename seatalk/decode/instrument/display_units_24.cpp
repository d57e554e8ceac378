#include "seatalk/decode/decoders.h"

namespace skerrow {

// Display units, 24 02 00 00 XX:
//   byte 4   unit code: 0x00 nm/knots, 0x06 sm/mph, 0x86 km/kmh
// The byte is matched whole against the three codes; any other gives no reading.
void DecodeDisplayUnits24(const DatagramBytes& buffer, DecodeContext&, std::string& out) {
    switch (buffer[4]) {
        case 0x00:
            out += "Display Units = nm/knots";
            break;
        case 0x06:
            out += "Display Units = sm/mph";
            break;
        case 0x86:
            out += "Display Units = km/kmh";
            break;
        default:
            break;
    }
}

}  // namespace skerrow
