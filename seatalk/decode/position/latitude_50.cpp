#include "seatalk/decode/decoders.h"
#include "seatalk/decode/position/coordinate_reading.h"

namespace skerrow {

// 50 Z2 XX YY YY  latitude: XX degrees, YYYY & 0x7FFF minutes x 100 (low byte
// first), YYYY & 0x8000 set for south.
void DecodeLatitude50(const DatagramBytes& buffer, DecodeContext& context, std::string& out) {
    AppendCoordinateReading(out, buffer, "LAT: ", "S", "N", context.locale.decimalSeparator);
}

}  // namespace skerrow
