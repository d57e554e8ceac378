#include "seatalk/decode/decoders.h"

namespace skerrow {

// Display units, 24 02 00 00 XX:
//   byte 4   unit code: 0x00 nm/knots, 0x06 sm/mph, 0x86 km/kmh
// The byte is matched whole against the three codes; any other gives no reading.
std::string DecodeDisplayUnits24(const DatagramBytes& buffer, DecodeContext&) {
    switch (buffer[4]) {
        case 0x00:
            return "Display Units = nm/knots";
        case 0x06:
            return "Display Units = sm/mph";
        case 0x86:
            return "Display Units = km/kmh";
        default:
            return {};
    }
}

}  // namespace skerrow
