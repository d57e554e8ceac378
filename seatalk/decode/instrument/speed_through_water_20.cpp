#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Speed through water, 20 01 XX XX:
//   byte 2, 3   speed in tenths of a knot, little-endian (byte 3 high)
std::string DecodeSpeedThroughWater20(const DatagramBytes& buffer, DecodeContext& context) {
    const double tenthsOfKnot = buffer[3] * 256.0 + buffer[2];
    const auto knots = static_cast<float>(tenthsOfKnot / 10.0);
    return "WS  20: " + SingleText(knots, context.locale.decimalSeparator) + " knots";
}

}  // namespace skerrow
