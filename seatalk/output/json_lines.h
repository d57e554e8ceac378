#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace skerrow {

// One datagram as one JSON object on a line of its own, ending in a line feed:
//   {"time":"2026-05-01T12:00:00.250Z","bytes":"00 02 00 10 00","command":0,
//    "name":"Depth below transducer","fields":{"depth":{"value":1.6,"unit":"ft"}}}
// plus "damaged":"reason" only when the datagram is damaged. The caller gives
// the time (the moment a chunk was read, or a recording's time).
std::string JsonLine(std::span<const std::uint8_t> bytes,
                     std::chrono::system_clock::time_point time);

// "2026-05-01T12:00:00.250Z": UTC, milliseconds, always the same width.
std::string Iso8601Utc(std::chrono::system_clock::time_point time);

}  // namespace skerrow
