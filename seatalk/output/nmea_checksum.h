#pragma once

// The NMEA 0183 sentence frame shared by the standard sentences and $STALK.

#include <cstdint>
#include <string>
#include <string_view>

namespace skerrow {

// The XOR of every character of the body (what lies between '$' and '*').
std::uint8_t NmeaChecksum(std::string_view body);

// "$" + body + "*" + two upper-case hex digits of the checksum + CR LF.
std::string FramedSentence(std::string_view body);

}  // namespace skerrow
