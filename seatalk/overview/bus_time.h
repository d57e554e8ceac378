#pragma once

#include <chrono>
#include <cstdint>

namespace skerrow {

// A point on a steady clock, as time since an arbitrary origin. The caller
// chooses the clock: the port's steady clock, a recording's times, or a test's.
using BusTime = std::chrono::nanoseconds;

// The time a stream without times of its own has reached after `characters`
// characters, taking the bus as busy throughout: eleven bits a character at
// 4800 baud. A lower bound on the real time.
inline BusTime WireTime(std::uint64_t characters) {
    return BusTime(static_cast<std::int64_t>(characters) * 11'000'000'000LL / 4800);
}

inline double Seconds(BusTime t) {
    return std::chrono::duration<double>(t).count();
}

}  // namespace skerrow
