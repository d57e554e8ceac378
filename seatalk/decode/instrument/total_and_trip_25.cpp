#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Total and trip log, 25 Z4 XX YY UU VV AW:
//   byte 1 bits 4-7   total, highest part, in units of 4096 tenths of a mile
//                     (the low bits are the attribute's length field)
//   byte 2, 3         total, lower part, in tenths of a mile, little-endian
//   byte 4, 5, 6      trip in hundredths of a mile, little-endian (byte 6 highest,
//                     all eight of its bits count)
// A highest part of 8 to 15 is taken at its plain value: its product with 4096
// (32768 and more) is not squeezed into 16 bits, so the total never wraps negative.
void DecodeTotalAndTrip25(const DatagramBytes& buffer, DecodeContext& context, std::string& out) {
    const double totalTenths = buffer[3] * 256.0 + buffer[2] + (buffer[1] >> 4) * 4096.0;
    const double tripHundredths = buffer[6] * 65536.0 + buffer[5] * 256.0 + buffer[4];
    const std::string& separator = context.locale.decimalSeparator;
    out += "Total & Trip 25: ";
    AppendSingleText(out, static_cast<float>(totalTenths / 10.0), separator);
    out += "   ";
    AppendSingleText(out, static_cast<float>(tripHundredths / 100.0), separator);
    out += " NM";
}

}  // namespace skerrow
