#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Apparent wind speed, 11 01 XX 0Y:
//   byte 2 bits 0-6   whole knots
//   byte 2 bit 7      display unit of the wind instrument: 0 knots, 1 m/s
//   byte 3            tenths of a knot; the whole byte counts, so 0x0F adds 1.5
// The unit bit picks only the last word; the speed is never converted.
void DecodeApparentWindSpeed11(const DatagramBytes& buffer, DecodeContext& context,
                               std::string& out) {
    const double knots = (buffer[2] & 0x7F) + buffer[3] / 10.0;
    const bool metersPerSecond = (buffer[2] & 0x80) != 0;
    out += "AWS 11: ";
    AppendSingleText(out, static_cast<float>(knots), context.locale.decimalSeparator);
    out += " knots, display ";
    out += metersPerSecond ? "meters/second" : "knots";
}

}  // namespace skerrow
