/*
 * Gives the decoders one shared signature, so a dispatch table can hold them as plain function
 * pointers and call them all alike. A decoder adds to the caller's string, so readings can be
 * gathered in one buffer, while ReadingOf wraps a call for callers that want a separate string.
 * The context brings in the decimal separator and carries the bus date and time from one call to
 * the next, so a run should keep using the same one.
 */
#pragma once

#include <string>

#include "seatalk/decode/datagram_bytes.h"
#include "seatalk/decode/decode_context.h"

namespace skerrow {

// One decoder per known command byte. Each reads fixed positions of the
// buffer (never past byte 7, never checking the datagram's length) and appends
// the one-line reading to `out`.
using Decoder = void (*)(const DatagramBytes& buffer, DecodeContext& context, std::string& out);

// The reading a decoder gives, as a string of its own.
inline std::string ReadingOf(Decoder decoder, const DatagramBytes& buffer, DecodeContext& context) {
    // Neither a null decoder nor a mismatch with byte 0 is checked here; the caller must pass the
    // decoder that fits the datagram.
    std::string out;
    decoder(buffer, context, out);
    return out;
}

// Instruments: depth, wind, speed, log, water temperature, display units.
void DecodeDepth00(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
void DecodeApparentWindAngle10(const DatagramBytes& buffer, DecodeContext& context,
                               std::string& out);
void DecodeApparentWindSpeed11(const DatagramBytes& buffer, DecodeContext& context,
                               std::string& out);
void DecodeSpeedThroughWater20(const DatagramBytes& buffer, DecodeContext& context,
                               std::string& out);
void DecodeTripLog21(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
void DecodeTotalLog22(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
void DecodeWaterTemperature23(const DatagramBytes& buffer, DecodeContext& context,
                              std::string& out);
// An unlisted unit code appends nothing, so an empty reading does not prove that the command byte
// is unknown.
void DecodeDisplayUnits24(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
void DecodeTotalAndTrip25(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
void DecodeSpeedThroughWater26(const DatagramBytes& buffer, DecodeContext& context,
                               std::string& out);
// Bytes 2 and 3 of 0x2C and 0x01 make 300, and (300 - 100) / 10 gives 20 degrees.
void DecodeWaterTemperature27(const DatagramBytes& buffer, DecodeContext& context,
                              std::string& out);

// Position, time and route.
void DecodeLatitude50(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
void DecodeLongitude51(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
void DecodeSpeedOverGround52(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
void DecodeCourseOverGround53(const DatagramBytes& buffer, DecodeContext& context,
                              std::string& out);
void DecodeTime54(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
// Stores the date in the context before writing it out and leaves timeOfDay alone.
void DecodeDate56(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
void DecodePosition58(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
void DecodeWaypointName82(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
// Byte 1 of 0x96 and byte 2 of 0x05 give 90 + 10 + 1 = 101 degrees.
void DecodeHeading84(const DatagramBytes& buffer, DecodeContext& context, std::string& out);
void DecodeNavigationToWaypoint85(const DatagramBytes& buffer, DecodeContext& context,
                                  std::string& out);

}  // namespace skerrow
