#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "web/web_snapshot.h"

namespace skerrow {

// The plotted fields' recent values, for a page that opens a plot: the last
// hour of each series, at most one point a second as the feed gives them.
class SeriesStore {
public:
    static constexpr double kKeepSeconds = 3600;
    // A plot gets at most this many points, whatever its span.
    static constexpr std::size_t kMaxPlotPoints = 600;
    // Series beyond this many are not kept (a bus has a few dozen).
    static constexpr std::size_t kMaxSeries = 256;

    using Point = std::pair<double, double>;  // seconds, value

    void Add(const std::vector<WebPoint>& points, double nowSeconds);
    // The points after `nowSeconds - spanSeconds`, thinned to at
    // most kMaxPlotPoints (the last of each equal slice of the span).
    std::vector<Point> History(const std::string& series, double spanSeconds,
                               double nowSeconds) const;
    std::vector<std::string> Names() const;
    bool Has(const std::string& series) const { return series_.contains(series); }

private:
    std::map<std::string, std::deque<Point>> series_;
};

}  // namespace skerrow
