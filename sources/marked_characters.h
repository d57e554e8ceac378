#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace skerrow {

// The first byte of every character in a marked stream: FF 00 X and FF FF
// are one character each.
inline void MarkedCharacterStarts(std::span<const std::uint8_t> marked, std::size_t from,
                                  std::vector<std::size_t>& firstBytes) {
    for (std::size_t at = from; at < marked.size();) {
        firstBytes.push_back(at);
        if (marked[at] != 0xFF) {
            ++at;
        } else {
            at += at + 1 < marked.size() && marked[at + 1] == 0x00 ? 3u : 2u;
        }
    }
}

}  // namespace skerrow
