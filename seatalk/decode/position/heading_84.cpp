#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// 84 U6 VW ...  heading: (U & 0x3) quarter circles of 90 degrees, plus
// (VW & 0x3F) steps of 2 degrees, plus (U & 0xC) / 8 as 0, 0.5, 1 or 1.5
// degrees. Bytes past byte 2 are not read.
void DecodeHeading84(const DatagramBytes& buffer, DecodeContext& context, std::string& out) {
    const unsigned u = buffer[1] / 16u;
    const auto heading =
        static_cast<float>((u & 0x3u) * 90u + (buffer[2] & 0x3Fu) * 2u + (u & 0xCu) / 8.0);
    out += "HDG 84: ";
    AppendSingleText(out, heading, context.locale.decimalSeparator);
    out += " degrees - check if this is really HDG";
}

}  // namespace skerrow
