#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// 52 01 XX XX  speed over ground: XXXX knots x 10, low byte first.
void DecodeSpeedOverGround52(const DatagramBytes& buffer, DecodeContext& context,
                             std::string& out) {
    const auto sog = static_cast<float>((buffer[3] * 256 + buffer[2]) / 10.0);
    out += "SOG 52: ";
    AppendSingleText(out, sog, context.locale.decimalSeparator);
    out += " knots";
}

}  // namespace skerrow
