/*
 * Keeps a running total beside the timed entries, so PerSecond only prunes and divides.
 */
#include "seatalk/overview/rate_window.h"

#include <algorithm>

namespace skerrow {

void RateWindow::Add(BusTime at, std::uint64_t count) {
    if (!any_) {
        first_ = at;
        any_ = true;
    }
    entries_.emplace_back(at, count);
    inWindow_ += count;
    Prune(at);
}

void RateWindow::Prune(BusTime now) {
    // Stops at the first recent entry, so times must not go backwards; an entry exactly ten
    // seconds old is dropped.
    while (!entries_.empty() && entries_.front().first <= now - kWindow) {
        inWindow_ -= entries_.front().second;
        entries_.pop_front();
    }
}

double RateWindow::PerSecond(BusTime now) {
    if (!any_) return 0;
    Prune(now);
    const BusTime span = std::clamp<BusTime>(now - first_, std::chrono::seconds(1), kWindow);
    return static_cast<double>(inWindow_) / Seconds(span);
}

}  // namespace skerrow
