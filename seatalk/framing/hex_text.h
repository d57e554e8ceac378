#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace skerrow {

// True when the byte holds an even number of one bits (zero counts as even).
bool HasEvenBitCount(std::uint8_t value);

// The first `count` bytes, each as two upper-case hex digits followed by the
// separator. A count of 0 or less gives empty text.
std::string HexBytes(std::span<const std::uint8_t> bytes, std::int16_t count,
                     std::string_view separator);

// Trace entry of one byte: CR LF when the marker is exactly "P", then the two
// hex digits, then the marker.
std::string HexByteWithMarker(std::uint8_t value, std::string_view marker);

// The text cut to, or padded with spaces on the right to, exactly `width`
// characters (a width below 0 counts as 0).
std::string PadToWidth(std::string_view text, std::int16_t width);

}  // namespace skerrow
