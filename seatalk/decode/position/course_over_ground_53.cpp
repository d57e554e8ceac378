#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// 53 U0 VW  course over ground: high nibble U of byte 1 in half degrees plus
// byte 2 in steps of 8 degrees. Unlike heading (0x84) there is no quarter
// circle in it.
void DecodeCourseOverGround53(const DatagramBytes& buffer, DecodeContext& context,
                              std::string& out) {
    const auto cog = static_cast<float>((buffer[1] / 16) / 2.0 + buffer[2] * 8);
    out += "COG 53: ";
    AppendSingleText(out, cog, context.locale.decimalSeparator);
    out += " degrees - check if this is really COG";
}

}  // namespace skerrow
