#pragma once

#include <chrono>

namespace skerrow {

// A point on a steady clock, as time since an arbitrary origin. The caller
// chooses the clock: the port's steady clock, a recording's times, or a test's.
using BusTime = std::chrono::nanoseconds;

inline double Seconds(BusTime t) {
    return std::chrono::duration<double>(t).count();
}

}  // namespace skerrow
