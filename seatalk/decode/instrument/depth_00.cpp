#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Depth below transducer, 00 X2 YY XX XX:
//   byte 1      attribute, shown at the end of the reading
//   byte 3, 4   depth in tenths of a foot, little-endian (byte 4 high)
void DecodeDepth00(const DatagramBytes& buffer, DecodeContext& context, std::string& out) {
    const double tenthsOfFoot = buffer[4] * 256.0 + buffer[3];
    const auto feet = static_cast<float>(tenthsOfFoot / 10.0);
    out += "DBT 00: ";
    AppendSingleText(out, feet, context.locale.decimalSeparator);
    out += " feet ";
    AppendByteText(out, buffer[1]);
}

}  // namespace skerrow
