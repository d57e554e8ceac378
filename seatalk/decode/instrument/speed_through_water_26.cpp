#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Speed through water, two values, 26 04 XX XX YY YY DE:
//   byte 2, 3   first speed in hundredths of a knot, little-endian (byte 3 high)
//   byte 4, 5   second speed in hundredths of a knot, little-endian (byte 5 high)
//   byte 6      bit 6 (0x40): first speed valid; bit 7 (0x80): second speed valid
// Each flag alone chooses between its speed and "N/A". Both stay in double precision.
void DecodeSpeedThroughWater26(const DatagramBytes& buffer, DecodeContext& context,
                               std::string& out) {
    const std::string& separator = context.locale.decimalSeparator;
    const auto speedOrNotAvailable = [&](std::size_t low, std::uint8_t flag) {
        if ((buffer[6] & flag) == 0) {
            out += "N/A";
            return;
        }
        const double hundredths = buffer[low + 1] * 256.0 + buffer[low];
        AppendDoubleText(out, hundredths / 100.0, separator);
    };
    out += "WS  26:";
    speedOrNotAvailable(2, 0x40);
    out += ' ';
    speedOrNotAvailable(4, 0x80);
    out += " knots";
}

}  // namespace skerrow
