#pragma once

#include <chrono>

namespace skerrow {

// The date and time the bus last reported. Time datagrams replace the time of
// day, date datagrams the date; it lives for the whole run.
struct BusDateTime {
    std::chrono::sys_days date{std::chrono::year{1899} / std::chrono::December / 30};
    std::chrono::seconds timeOfDay{0};
};

}  // namespace skerrow
