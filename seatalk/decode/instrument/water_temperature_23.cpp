#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Water temperature in two units, 23 01 XX YY:
//   byte 2   whole degrees Celsius
//   byte 3   whole degrees Fahrenheit
std::string DecodeWaterTemperature23(const DatagramBytes& buffer, DecodeContext&) {
    return "Temp : " + ByteText(buffer[2]) + " C, " + ByteText(buffer[3]) + " F";
}

}  // namespace skerrow
