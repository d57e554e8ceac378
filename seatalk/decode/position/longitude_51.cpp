#include "seatalk/decode/decoders.h"
#include "seatalk/decode/position/coordinate_reading.h"

namespace skerrow {

// 51 Z2 XX YY YY  longitude: XX degrees, YYYY & 0x7FFF minutes x 100 (low
// byte first), YYYY & 0x8000 set for east.
std::string DecodeLongitude51(const DatagramBytes& buffer, DecodeContext& context) {
    return CoordinateReading(buffer, "LON: ", "E", "W", context.locale.decimalSeparator);
}

}  // namespace skerrow
