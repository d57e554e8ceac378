#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace skerrow {

// A datagram as one line of InfluxDB's line protocol:
//   seatalk,command=0x00,datagram=Depth\ below\ transducer depth=12.2,depth_m=3.71856,
//   anchor_alarm=false 1781258400250000000
// Measurement "seatalk"; tags "command" (the command byte) and "datagram"
// (its name); a field per decoded field: numbers as floats, flags as
// booleans, texts as strings; the time in nanoseconds since 1970. Empty for
// a damaged datagram (never passed on) and for one without fields (unknown,
// or an event that carries nothing), which the protocol cannot write.
std::string InfluxLine(std::span<const std::uint8_t> bytes,
                       std::chrono::system_clock::time_point time);

// The protocol's escapes: a tag key, tag value or field key escapes commas,
// equals signs and spaces; a measurement commas and spaces; a string field
// value (written in double quotes) its double quotes and backslashes.
void AppendInfluxKey(std::string& out, std::string_view text);
void AppendInfluxMeasurement(std::string& out, std::string_view text);
void AppendInfluxString(std::string& out, std::string_view text);

}  // namespace skerrow
