#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace skerrow {

// The date and time the bus last reported. Time datagrams replace the time of
// day, date datagrams the date; it lives for the whole run and starts at
// 1899-12-30 00:00:00. A day count and whole seconds hold every date a date
// datagram can reach (1999-11-30 to 2256) and every time exactly.
struct BusDateTime {
    std::chrono::sys_days date{std::chrono::year{1899} / std::chrono::December / 30};
    std::chrono::seconds timeOfDay{0};
};

// The calendar date for a year, month and day as the bus sends them, carrying
// over fields that lie outside the calendar: month 0 is December of the year
// before and months 13 to 15 are January to March of the year after; day 0 is
// the last day of the month before and days past the month's end run on into
// the following months.
std::chrono::sys_days CarriedOverDate(int year, unsigned month, unsigned day);

// Whether hours, minutes and seconds form a time of day (00:00:00 to 23:59:59).
bool IsTimeOfDay(unsigned hours, unsigned minutes, unsigned seconds);

// The date as four-digit year, two-digit month and two-digit day, no separators.
std::string DateDigits(std::chrono::sys_days date);

// Hours, minutes and seconds, each at least two digits, joined by the
// separator.
std::string ClockText(unsigned hours, unsigned minutes, unsigned seconds,
                      std::string_view separator);

}  // namespace skerrow
