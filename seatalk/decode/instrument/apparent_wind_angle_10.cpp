#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Apparent wind angle, 10 01 XX YY:
//   byte 2, 3   angle in half degrees right of the bow, big-endian (byte 2 high)
std::string DecodeApparentWindAngle10(const DatagramBytes& buffer, DecodeContext& context) {
    const double halfDegrees = buffer[2] * 256.0 + buffer[3];
    const auto degrees = static_cast<float>(halfDegrees / 2.0);
    return "AWA 10: " + SingleText(degrees, context.locale.decimalSeparator) +
           " degrees right of bow";
}

}  // namespace skerrow
