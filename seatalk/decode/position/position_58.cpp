#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// 58 Z5 LA XX YY LO QQ RR  position: LA latitude degrees, XXYY latitude
// minutes x 1000, LO longitude degrees, QQRR longitude minutes x 1000 (both
// high byte first). Z & 1 set for south, Z & 2 set for east.
void DecodePosition58(const DatagramBytes& buffer, DecodeContext& context, std::string& out) {
    const std::string_view decimalSeparator = context.locale.decimalSeparator;
    const char* latitudeLetter = (buffer[1] & 0x10) != 0 ? "S" : "N";
    const char* longitudeLetter = (buffer[1] & 0x20) != 0 ? "E" : "W";
    const double latitudeMinutes = (buffer[3] * 256 + buffer[4]) / 1000.0;
    const double longitudeMinutes = (buffer[6] * 256 + buffer[7]) / 1000.0;

    out += "POS: ";
    AppendByteText(out, buffer[2]);
    out += latitudeLetter;
    AppendDoubleText(out, latitudeMinutes, decimalSeparator);
    out += "   ";
    AppendByteText(out, buffer[5]);
    out += longitudeLetter;
    AppendDoubleText(out, longitudeMinutes, decimalSeparator);
}

}  // namespace skerrow
