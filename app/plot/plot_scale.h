#pragma once

// Where a plot's axes put their ticks: time at steps a sailor reads easily
// (10 s, 5 min, 1 h …) on whole steps of local time, values at 1, 2 or 5
// times a power of ten. Plain C++, no Qt.

#include <cstddef>
#include <string>
#include <vector>

namespace skerrow {

struct TimeTicks {
    double step = 0;            // seconds between ticks
    std::vector<double> times;  // seconds since 1970, UTC
};

// Ticks for [from, to] (seconds since 1970), at most `most` of them, on whole
// steps of local time: `utcOffset` seconds ahead of UTC.
TimeTicks ChooseTimeTicks(double from, double to, std::size_t most, double utcOffset);

// A value axis: the range widened to whole ticks, and the ticks on it.
struct ValueTicks {
    double low = 0;
    double high = 1;
    double step = 1;
    std::vector<double> values;
};

// Ticks for values from `low` to `high`, at most `most` of them (at least
// two); a flat or empty range is widened around its value.
ValueTicks ChooseValueTicks(double low, double high, std::size_t most);

// A tick's value as text with as many decimals as the step needs: "0.25",
// "1500", "-2".
std::string ValueTickText(double value, double step);

}  // namespace skerrow
