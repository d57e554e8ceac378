#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Water temperature in two units, 23 01 XX YY:
//   byte 2   whole degrees Celsius
//   byte 3   whole degrees Fahrenheit
void DecodeWaterTemperature23(const DatagramBytes& buffer, DecodeContext&, std::string& out) {
    out += "Temp : ";
    AppendByteText(out, buffer[2]);
    out += " C, ";
    AppendByteText(out, buffer[3]);
    out += " F";
}

}  // namespace skerrow
