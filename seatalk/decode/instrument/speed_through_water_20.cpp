#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Speed through water, 20 01 XX XX:
//   byte 2, 3   speed in tenths of a knot, little-endian (byte 3 high)
void DecodeSpeedThroughWater20(const DatagramBytes& buffer, DecodeContext& context,
                               std::string& out) {
    const double tenthsOfKnot = buffer[3] * 256.0 + buffer[2];
    const auto knots = static_cast<float>(tenthsOfKnot / 10.0);
    out += "WS  20: ";
    AppendSingleText(out, knots, context.locale.decimalSeparator);
    out += " knots";
}

}  // namespace skerrow
