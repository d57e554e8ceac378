// Placeholders until the position, time and route readings land.
#include "seatalk/decode/decoders.h"

namespace skerrow {

// The arguments are unnamed because the body reads neither, so busDateTime stays as it was. With
// two parameters instead of three, these overloads do not match the Decoder type that the dispatch
// table holds.
#define SKERROW_PENDING(name)                                \
    std::string name(const DatagramBytes&, DecodeContext&) { \
        return {};                                           \
    }
SKERROW_PENDING(DecodeLatitude50)
SKERROW_PENDING(DecodeLongitude51)
SKERROW_PENDING(DecodeSpeedOverGround52)
SKERROW_PENDING(DecodeCourseOverGround53)
SKERROW_PENDING(DecodeTime54)
SKERROW_PENDING(DecodeDate56)
SKERROW_PENDING(DecodePosition58)
SKERROW_PENDING(DecodeWaypointName82)
SKERROW_PENDING(DecodeHeading84)
SKERROW_PENDING(DecodeNavigationToWaypoint85)
#undef SKERROW_PENDING

}  // namespace skerrow
