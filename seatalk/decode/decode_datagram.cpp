#include "seatalk/decode/decode_datagram.h"

#include <array>

namespace skerrow {
namespace {

constexpr std::array<DecoderEntry, 21> kTable{{
    {0x00, DecodeDepth00},
    {0x10, DecodeApparentWindAngle10},
    {0x11, DecodeApparentWindSpeed11},
    {0x20, DecodeSpeedThroughWater20},
    {0x21, DecodeTripLog21},
    {0x22, DecodeTotalLog22},
    {0x23, DecodeWaterTemperature23},
    {0x24, DecodeDisplayUnits24},
    {0x25, DecodeTotalAndTrip25},
    {0x26, DecodeSpeedThroughWater26},
    {0x27, DecodeWaterTemperature27},
    {0x50, DecodeLatitude50},
    {0x51, DecodeLongitude51},
    {0x52, DecodeSpeedOverGround52},
    {0x53, DecodeCourseOverGround53},
    {0x54, DecodeTime54},
    {0x56, DecodeDate56},
    {0x58, DecodePosition58},
    {0x82, DecodeWaypointName82},
    {0x84, DecodeHeading84},
    {0x85, DecodeNavigationToWaypoint85},
}};

}  // namespace

std::span<const DecoderEntry> DecoderTable() {
    return kTable;
}

std::string DecodeDatagram(const DatagramBytes& buffer, DecodeContext& context) {
    for (const auto& entry : kTable) {
        if (entry.commandByte == buffer[0]) return entry.decode(buffer, context);
    }
    return {};
}

}  // namespace skerrow
