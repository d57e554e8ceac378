#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Depth below transducer, 00 X2 YY XX XX:
//   byte 1      attribute, shown at the end of the reading
//   byte 3, 4   depth in tenths of a foot, little-endian (byte 4 high)
std::string DecodeDepth00(const DatagramBytes& buffer, DecodeContext& context) {
    const double tenthsOfFoot = buffer[4] * 256.0 + buffer[3];
    const auto feet = static_cast<float>(tenthsOfFoot / 10.0);
    return "DBT 00: " + SingleText(feet, context.locale.decimalSeparator) + " feet " +
           ByteText(buffer[1]);
}

}  // namespace skerrow
