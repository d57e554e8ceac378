#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Trip log, 21 02 XX XX 0X:
//   byte 2, 3, 4   trip in hundredths of a nautical mile, little-endian
//                  (byte 4 highest, all eight of its bits count)
void DecodeTripLog21(const DatagramBytes& buffer, DecodeContext& context, std::string& out) {
    const double hundredths = buffer[4] * 65536.0 + buffer[3] * 256.0 + buffer[2];
    const auto miles = static_cast<float>(hundredths / 100.0);
    out += "Trip21: ";
    AppendSingleText(out, miles, context.locale.decimalSeparator);
    out += " NM";
}

}  // namespace skerrow
