// Placeholders until the instrument readings land; each returns no reading.
#include "seatalk/decode/decoders.h"

namespace skerrow {

// Each use defines a function that ignores both arguments and returns an empty string. Its
// two-parameter list differs from Decoder's, so it is an overload of its own beside the
// three-parameter function of the same name.
#define SKERROW_PENDING(name)                                \
    std::string name(const DatagramBytes&, DecodeContext&) { \
        return {};                                           \
    }
SKERROW_PENDING(DecodeDepth00)
SKERROW_PENDING(DecodeApparentWindAngle10)
SKERROW_PENDING(DecodeApparentWindSpeed11)
SKERROW_PENDING(DecodeSpeedThroughWater20)
SKERROW_PENDING(DecodeTripLog21)
SKERROW_PENDING(DecodeTotalLog22)
SKERROW_PENDING(DecodeWaterTemperature23)
SKERROW_PENDING(DecodeDisplayUnits24)
SKERROW_PENDING(DecodeTotalAndTrip25)
SKERROW_PENDING(DecodeSpeedThroughWater26)
SKERROW_PENDING(DecodeWaterTemperature27)
#undef SKERROW_PENDING

}  // namespace skerrow
