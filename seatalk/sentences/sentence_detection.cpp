/*
 * Settles the question on the first byte that is neither blank nor line end, leaving later bytes
 * unread.
 */
#include "seatalk/sentences/sentence_detection.h"

namespace skerrow {

std::optional<bool> LooksLikeSentences(std::span<const std::uint8_t> start) {
    for (const std::uint8_t byte : start) {
        if (byte == '\r' || byte == '\n' || byte == ' ' || byte == '\t') continue;
        return byte == '$' || byte == '!' || byte == '\\';
    }
    return std::nullopt;
}

}  // namespace skerrow
