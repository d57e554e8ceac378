#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "seatalk/dictionary/datagram_dictionary.h"

namespace skerrow {

// A datagram as one line of InfluxDB's line protocol:
//   seatalk,command=0x00,datagram=Depth\ below\ transducer depth=12.2,depth_m=3.71856,
//   anchor_alarm=false 1781258400250000000
// Measurement "seatalk"; tags "command" (the command byte) and "datagram"
// (its name); a field per decoded field: numbers as floats, flags as
// booleans, texts as strings; the time in nanoseconds since 1970. A field
// named "time" is left out: InfluxDB keeps that name for its own column (0x54
// gives the time as hour, minute and second as well). Empty for
// a damaged datagram (never passed on) and for one without fields (unknown,
// or an event that carries nothing), which the protocol cannot write.
std::string InfluxLine(std::span<const std::uint8_t> bytes,
                       std::chrono::system_clock::time_point time);

// InfluxLine for a stream of datagrams. A bus repeats most datagrams byte for
// byte (a steady depth, a held heading), so each command byte's last line is
// kept and a datagram equal to the one before it only gets a new time. Of one
// that changed, only the fields whose value changed are written anew (a
// depth's alarms, a position's degrees and hemisphere stay as they were).
class InfluxLineWriter {
public:
    // The line, or an empty text; valid until the next call.
    const std::string& Line(std::span<const std::uint8_t> bytes,
                            std::chrono::system_clock::time_point time);

private:
    // A field as the line has it: "key=value", and what it was made of.
    struct Piece {
        std::string key;
        FieldValue value;
        std::string text;
        std::size_t valueAt = 0;  // where the value starts in `text`
    };
    struct Last {
        std::vector<std::uint8_t> bytes;
        // The line up to the time (empty: nothing to write), then the time
        // of the newest one.
        std::string line;
        std::size_t headLength = 0;
        bool known = false;
        std::string measurementAndTags;  // "seatalk,command=0x00,datagram=Depth\ below..."
        std::vector<Piece> pieces;
    };
    void WriteHead(std::span<const std::uint8_t> bytes, Last& last);
    const std::string& TimeText(std::chrono::system_clock::time_point time);

    std::array<Last, 256> last_;
    std::array<DatagramDecode, 256> decodes_;  // a command byte's, its memory used again
    std::string none_;
    // " 1781258400250000000\n" of the newest time: the datagrams of one read
    // share it.
    std::chrono::system_clock::time_point time_{};
    std::string timeText_;
};

// The protocol's escapes: a tag key, tag value or field key escapes commas,
// equals signs and spaces; a measurement commas and spaces; a string field
// value (written in double quotes) its double quotes and backslashes.
void AppendInfluxKey(std::string& out, std::string_view text);
void AppendInfluxMeasurement(std::string& out, std::string_view text);
void AppendInfluxString(std::string& out, std::string_view text);

}  // namespace skerrow
