#pragma once

#include <string>

#include "seatalk/decode/decode_context.h"
#include "seatalk/decode/datagram_bytes.h"

namespace skerrow {

// One decoder per known command byte. Each reads fixed positions of the
// buffer (never past byte 7, never checking the datagram's length) and returns
// the one-line reading.
using Decoder = std::string (*)(const DatagramBytes& buffer, DecodeContext& context);

// Instruments: depth, wind, speed, log, water temperature, display units.
std::string DecodeDepth00(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeApparentWindAngle10(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeApparentWindSpeed11(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeSpeedThroughWater20(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeTripLog21(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeTotalLog22(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeWaterTemperature23(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeDisplayUnits24(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeTotalAndTrip25(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeSpeedThroughWater26(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeWaterTemperature27(const DatagramBytes& buffer, DecodeContext& context);

// Position, time and route.
std::string DecodeLatitude50(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeLongitude51(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeSpeedOverGround52(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeCourseOverGround53(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeTime54(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeDate56(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodePosition58(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeWaypointName82(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeHeading84(const DatagramBytes& buffer, DecodeContext& context);
std::string DecodeNavigationToWaypoint85(const DatagramBytes& buffer, DecodeContext& context);

}  // namespace skerrow
