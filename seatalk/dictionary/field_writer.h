#pragma once

// What the family decoders share: adding fields to a decode, the small
// codings that recur across datagrams (quadrant angles, complements, hex).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "seatalk/dictionary/datagram_dictionary.h"

namespace skerrow::dictionary {

using Bytes = std::span<const std::uint8_t>;

void AddNumber(DatagramDecode& out, std::string_view key, std::string_view label, double value,
               std::string_view unit = {});
void AddText(DatagramDecode& out, std::string_view key, std::string_view label,
             std::string_view value);
void AddFlag(DatagramDecode& out, std::string_view key, std::string_view label, bool value);

// Marks the datagram damaged unless d[index] + d[complement] == 0xFF (by
// default the next byte). The first reason found is kept. Returns whether the
// pair holds.
bool CheckComplement(Bytes d, std::size_t index, DatagramDecode& out);
bool CheckComplement(Bytes d, std::size_t index, std::size_t complement, DatagramDecode& out);

// Marks the datagram damaged unless d[4] is the complement of d[1] ^ d[2] ^ d[3]
// (the converters' 0xA3 and 0xAC).
bool CheckXorComplement(Bytes d, DatagramDecode& out);

// `head` then `tail` as one name, in room of its own for the usual short
// names (a coordinate's or a satellite's parts): a decode makes them for every
// datagram.
class JoinedName {
public:
    JoinedName(std::string_view head, std::string_view tail) {
        if (head.size() + tail.size() > room_.size()) {
            long_.assign(head).append(tail);
            name_ = long_;
            return;
        }
        head.copy(room_.data(), head.size());
        tail.copy(room_.data() + head.size(), tail.size());
        name_ = std::string_view(room_.data(), head.size() + tail.size());
    }
    JoinedName(const JoinedName&) = delete;
    JoinedName& operator=(const JoinedName&) = delete;
    operator std::string_view() const { return name_; }

private:
    std::array<char, 96> room_;
    std::string long_;
    std::string_view name_;
};

// Two's complement readings.
double Signed8(std::uint8_t value);
double Signed16(unsigned value);

// "04 BA 20 28": bytes as upper-case hex, space-separated.
std::string HexText(Bytes bytes);
// Characters as sent: printable ASCII kept, trailing NULs dropped, anything
// else shown as '?', so that the text is always valid UTF-8.
std::string AsciiText(Bytes bytes);
// "unknown (0x40)".
std::string UnknownCode(unsigned code);

// The quadrant coding of headings and courses: (u & 3) quarter circles, plus
// (vw & 0x3F) steps of 2 degrees, plus (u & 0xC) / 8, that is 0, 0.5, 1 or 1.5
// degrees. u is the high nibble of byte 1.
double QuadrantAngle(unsigned u, std::uint8_t vw);

// A coordinate from degrees, minutes and hemisphere: "latitude" (signed
// decimal degrees, negative south or west) and its raw parts under
// "latitude_degrees", "latitude_minutes" and "latitude_hemisphere".
void AddCoordinate(DatagramDecode& out, std::string_view key, std::string_view label,
                   double degrees, double minutes, bool negative, char positiveLetter,
                   char negativeLetter);

}  // namespace skerrow::dictionary
