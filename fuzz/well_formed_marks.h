#pragma once

#include <cstdint>
#include <span>

// True when every FF starts a complete mark: FF FF, or FF 00 and a byte.
inline bool WellFormedMarks(std::span<const std::uint8_t> stream) {
    for (std::size_t i = 0; i < stream.size(); ++i) {
        if (stream[i] != 0xFF) continue;
        if (i + 1 >= stream.size()) return false;
        if (stream[i + 1] == 0xFF) {
            ++i;
        } else if (stream[i + 1] == 0x00 && i + 2 < stream.size()) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}
