#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// 53 U0 VW  course over ground: high nibble U of byte 1 in half degrees plus
// byte 2 in steps of 8 degrees. Unlike heading (0x84) there is no quarter
// circle in it.
std::string DecodeCourseOverGround53(const DatagramBytes& buffer, DecodeContext& context) {
    const auto cog = static_cast<float>((buffer[1] / 16) / 2.0 + buffer[2] * 8);
    return "COG 53: " + SingleText(cog, context.locale.decimalSeparator) +
           " degrees - check if this is really COG";
}

}  // namespace skerrow
