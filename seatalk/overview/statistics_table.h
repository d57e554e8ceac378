#pragma once

#include <string>
#include <vector>

#include "seatalk/overview/bus_statistics.h"

namespace skerrow {

// The overview as plain text: a header row, one row per command byte (first
// column "0xNN"), "total datagrams N", then the bus health figures.
// The bus health figures after the rows, a line each without its line end.
std::vector<std::string> HealthLines(const BusHealth& health);

std::string StatisticsTable(BusStatistics& statistics, BusTime now);

}  // namespace skerrow
