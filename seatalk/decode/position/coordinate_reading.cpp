/*
 * Builds the degrees, hemisphere and minutes text for one coordinate from bytes 2 to 4.
 */
#include "seatalk/decode/position/coordinate_reading.h"

#include "seatalk/decode/number_text.h"

namespace skerrow {

// byte 2: degrees; bytes 3 (low) and 4 bits 6-0 (high): minutes x 100;
// byte 4 bit 7: hemisphere.
void AppendCoordinateReading(std::string& out, const DatagramBytes& buffer, std::string_view label,
                             std::string_view letterWhenSet, std::string_view letterWhenClear,
                             std::string_view decimalSeparator) {
    const std::string_view letter = (buffer[4] & 0x80) != 0 ? letterWhenSet : letterWhenClear;
    // Without the mask the hemisphere bit would add 327.68 minutes. Byte 4 of 0x8C and byte 3 of
    // 0x45 give 3141, so 31.41.
    const double minutes = ((buffer[4] & 0x7F) * 256 + buffer[3]) / 100.0;
    out += label;
    AppendByteText(out, buffer[2]);
    out += letter;
    AppendDoubleText(out, minutes, decimalSeparator);
    out += "   ";
}

}  // namespace skerrow
