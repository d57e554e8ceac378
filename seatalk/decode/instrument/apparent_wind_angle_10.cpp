#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Apparent wind angle, 10 01 XX YY:
//   byte 2, 3   angle in half degrees right of the bow, big-endian (byte 2 high)
void DecodeApparentWindAngle10(const DatagramBytes& buffer, DecodeContext& context,
                               std::string& out) {
    const double halfDegrees = buffer[2] * 256.0 + buffer[3];
    const auto degrees = static_cast<float>(halfDegrees / 2.0);
    out += "AWA 10: ";
    AppendSingleText(out, degrees, context.locale.decimalSeparator);
    out += " degrees right of bow";
}

}  // namespace skerrow
