#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// 52 01 XX XX  speed over ground: XXXX knots x 10, low byte first.
std::string DecodeSpeedOverGround52(const DatagramBytes& buffer, DecodeContext& context) {
    const auto sog = static_cast<float>((buffer[3] * 256 + buffer[2]) / 10.0);
    return "SOG 52: " + SingleText(sog, context.locale.decimalSeparator) + " knots";
}

}  // namespace skerrow
