#pragma once

#include <string>

#include "seatalk/overview/bus_statistics.h"

namespace skerrow {

// The overview as plain text: a header row, one row per command byte (first
// column "0xNN"), "total datagrams N", then the bus health figures.
std::string StatisticsTable(BusStatistics& statistics, BusTime now);

}  // namespace skerrow
