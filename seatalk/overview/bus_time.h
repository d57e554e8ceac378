#pragma once

#include <chrono>
#include <cstdint>

namespace skerrow {

// A point on a steady clock, as time since an arbitrary origin. The caller
// chooses the clock: the port's steady clock, a recording's times, or a test's.
using BusTime = std::chrono::nanoseconds;

// The time a stream without times of its own has reached after `characters`
// characters, taking the bus as busy throughout: eleven bits a character at
// 4800 baud. A lower bound on the real time. Whole seconds' worth (4800
// characters take 11 s) and the rest apart: characters times 11e9 would pass
// 64 bits after 838 million characters, about 22 days of a full bus.
inline BusTime WireTime(std::uint64_t characters) {
    constexpr std::int64_t kNanosPer4800 = 11'000'000'000LL;
    const auto blocks = static_cast<std::int64_t>(characters / 4800);
    const auto rest = static_cast<std::int64_t>(characters % 4800);
    return BusTime(blocks * kNanosPer4800 + rest * kNanosPer4800 / 4800);
}

inline double Seconds(BusTime t) {
    return std::chrono::duration<double>(t).count();
}

}  // namespace skerrow
