#include "seatalk/decode/bus_date_time.h"

namespace skerrow {
namespace {

// The decimal digits of `value`, filled with leading zeros to `width`.
std::string ZeroPadded(unsigned value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

}  // namespace

std::chrono::sys_days CarriedOverDate(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    // Counting months from January lets month 0 fall back a year and months
    // 13 to 15 run into the next one.
    const year_month firstMonth = std::chrono::year{year} / January;
    const year_month resultMonth = firstMonth + months{static_cast<int>(month) - 1};
    return sys_days{resultMonth / 1} + days{static_cast<int>(day) - 1};
}

bool IsTimeOfDay(unsigned hours, unsigned minutes, unsigned seconds) {
    return hours <= 23 && minutes <= 59 && seconds <= 59;
}

std::string DateDigits(std::chrono::sys_days date) {
    const std::chrono::year_month_day ymd{date};
    return ZeroPadded(static_cast<unsigned>(static_cast<int>(ymd.year())), 4) +
           ZeroPadded(static_cast<unsigned>(ymd.month()), 2) +
           ZeroPadded(static_cast<unsigned>(ymd.day()), 2);
}

std::string ClockText(unsigned hours, unsigned minutes, unsigned seconds,
                      std::string_view separator) {
    std::string text = ZeroPadded(hours, 2);
    text += separator;
    text += ZeroPadded(minutes, 2);
    text += separator;
    text += ZeroPadded(seconds, 2);
    return text;
}

}  // namespace skerrow
