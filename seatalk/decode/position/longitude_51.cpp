#include "seatalk/decode/decoders.h"
#include "seatalk/decode/position/coordinate_reading.h"

namespace skerrow {

// 51 Z2 XX YY YY  longitude: XX degrees, YYYY & 0x7FFF minutes x 100 (low
// byte first), YYYY & 0x8000 set for east.
void DecodeLongitude51(const DatagramBytes& buffer, DecodeContext& context, std::string& out) {
    AppendCoordinateReading(out, buffer, "LON: ", "E", "W", context.locale.decimalSeparator);
}

}  // namespace skerrow
