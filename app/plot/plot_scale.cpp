#include "app/plot/plot_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace skerrow {
namespace {

// Steps of a time axis, in seconds: each a whole number of the one below it
// or of the day, so that ticks fall on times a clock shows.
constexpr double kTimeSteps[] = {0.1,  0.2,   0.5,   1,     2,     5,      10,    15,
                                 30,   60,    120,   300,   600,   900,    1800,  3600,
                                 7200, 10800, 21600, 43200, 86400, 172800, 604800};

}  // namespace

TimeTicks ChooseTimeTicks(double from, double to, std::size_t most, double utcOffset) {
    TimeTicks ticks;
    if (!(to > from) || most == 0) return ticks;
    const double span = to - from;
    ticks.step = kTimeSteps[std::size(kTimeSteps) - 1];
    for (const double step : kTimeSteps) {
        if (span / step <= static_cast<double>(most)) {
            ticks.step = step;
            break;
        }
    }
    // Whole steps of local time: a day's step starts at local midnight.
    double tick = std::ceil((from + utcOffset) / ticks.step) * ticks.step - utcOffset;
    for (; tick <= to && ticks.times.size() < most; tick += ticks.step) {
        ticks.times.push_back(tick);
    }
    return ticks;
}

ValueTicks ChooseValueTicks(double low, double high, std::size_t most) {
    ValueTicks ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
        low = 0;
        high = 1;
    }
    if (high == low) {
        const double around = std::max(1.0, std::abs(low) * 0.1);
        low -= around;
        high += around;
    }
    most = std::max<std::size_t>(most, 2);
    const double rough = (high - low) / static_cast<double>(most - 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    ticks.step = 10 * power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough) {
            ticks.step = factor * power;
            break;
        }
    }
    ticks.low = std::floor(low / ticks.step) * ticks.step;
    ticks.high = std::ceil(high / ticks.step) * ticks.step;
    // Counted, not added up, so that no rounding adds or drops the last one.
    const auto count = static_cast<long>(std::lround((ticks.high - ticks.low) / ticks.step));
    for (long i = 0; i <= count; ++i) {
        const double value = ticks.low + static_cast<double>(i) * ticks.step;
        ticks.values.push_back(std::abs(value) < ticks.step * 1e-9 ? 0.0 : value);
    }
    return ticks;
}

std::string ValueTickText(double value, double step) {
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 9);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace skerrow
