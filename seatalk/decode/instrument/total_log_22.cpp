#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Total log, 22 02 XX XX 00:
//   byte 2, 3, 4   total in tenths of a nautical mile, little-endian (byte 4 highest)
// The label "TLOG20" is the reading's own, command byte notwithstanding.
void DecodeTotalLog22(const DatagramBytes& buffer, DecodeContext& context, std::string& out) {
    const double tenths = buffer[4] * 65536.0 + buffer[3] * 256.0 + buffer[2];
    const auto miles = static_cast<float>(tenths / 10.0);
    out += "TLOG20: ";
    AppendSingleText(out, miles, context.locale.decimalSeparator);
    out += " NM";
}

}  // namespace skerrow
