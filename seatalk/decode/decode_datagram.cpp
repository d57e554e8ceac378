/*
 * Turns a datagram into its one-line reading by using byte 0 as an index into a table of function
 * pointers built at compile time. DecodeDatagram passes an empty string to AppendReading, which
 * calls the decoder it finds there.
 */
#include "seatalk/decode/decode_datagram.h"

#include <array>

namespace skerrow {
namespace {

// The size must match the number of rows: a missing row would become {0x00, nullptr} and, copied
// last, wipe out the depth decoder's slot.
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

// The table laid out by command byte, so a datagram finds its decoder in one step.
constexpr std::array<Decoder, 256> kByCommand = [] {
    // The braces set each slot to null, which AppendReading takes as "no decoder" and leaves both
    // `out` and the context untouched.
    std::array<Decoder, 256> byCommand{};
    for (const auto& entry : kTable) byCommand[entry.commandByte] = entry.decode;
    return byCommand;
}();

}  // namespace

std::span<const DecoderEntry> DecoderTable() {
    return kTable;
}

void AppendReading(const DatagramBytes& buffer, DecodeContext& context, std::string& out) {
    if (const Decoder decode = kByCommand[buffer[0]]) decode(buffer, context, out);
}

std::string DecodeDatagram(const DatagramBytes& buffer, DecodeContext& context) {
    std::string reading;
    AppendReading(buffer, context, reading);
    return reading;
}

}  // namespace skerrow
