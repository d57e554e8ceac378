/*
 * Formats bytes as upper-case hex text and fits text to a fixed column width.
 */
#include "seatalk/framing/hex_text.h"

#include <algorithm>
#include <bit>

namespace skerrow {
namespace {

void AppendHex(std::string& out, std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[value >> 4];
    out += kDigits[value & 0x0F];
}

}  // namespace

bool HasEvenBitCount(std::uint8_t value) {
    return std::popcount(value) % 2 == 0;
}

std::string HexBytes(std::span<const std::uint8_t> bytes, std::int16_t count,
                     std::string_view separator) {
    std::string out;
    if (count <= 0) return out;
    // A count larger than the span is cut to the span's size.
    const auto n = std::min(bytes.size(), static_cast<std::size_t>(count));
    out.reserve(n * (2 + separator.size()));
    for (std::size_t i = 0; i < n; ++i) {
        AppendHex(out, bytes[i]);
        // The separator follows the last byte too: 3 bytes with a one-character separator give 9
        // characters.
        out += separator;
    }
    return out;
}

std::string HexByteWithMarker(std::uint8_t value, std::string_view marker) {
    std::string out;
    if (marker == "P") out += "\r\n";
    AppendHex(out, value);
    out += marker;
    return out;
}

std::string PadToWidth(std::string_view text, std::int16_t width) {
    // Raised to 0 before the cast, since -1 would turn into a huge size.
    const auto w = static_cast<std::size_t>(std::max<std::int16_t>(width, 0));
    std::string out(text.substr(0, w));
    // Only pads: substr has already cut longer text.
    out.resize(w, ' ');
    return out;
}

}  // namespace skerrow
