#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace skerrow::encode {

// A value scaled to wire units, rounded and clamped to what the field holds.
inline std::uint32_t Scaled(double value, double unitsPerValue, std::uint32_t maximum) {
    const double raw = std::round(value * unitsPerValue);
    if (!(raw > 0)) return 0;
    return raw >= maximum ? maximum : static_cast<std::uint32_t>(raw);
}

inline std::uint8_t Low(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
inline std::uint8_t Mid(std::uint32_t value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
inline std::uint8_t High(std::uint32_t value) {
    return static_cast<std::uint8_t>((value >> 16) & 0xFF);
}
inline std::uint8_t Byte(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace skerrow::encode
