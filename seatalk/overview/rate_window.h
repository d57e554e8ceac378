#pragma once

#include <cstdint>
#include <deque>
#include <utility>

#include "seatalk/overview/bus_time.h"

namespace skerrow {

// How many things per second happened over the recent window. Keeps one entry
// per Add, and drops entries older than the window, so its size is bounded by
// the rate times the window.
class RateWindow {
public:
    static constexpr BusTime kWindow = std::chrono::seconds(10);

    void Add(BusTime at, std::uint64_t count = 1);
    // Things per second over the window ending at now. Until a whole window has
    // passed since the first Add, over the time since then, but at least a
    // second, so that the first few do not read as a burst.
    double PerSecond(BusTime now);

private:
    void Prune(BusTime now);

    std::deque<std::pair<BusTime, std::uint64_t>> entries_;
    std::uint64_t inWindow_ = 0;
    BusTime first_{};
    bool any_ = false;
};

}  // namespace skerrow
