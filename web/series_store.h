#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "seatalk/series/field_series.h"
#include "web/web_snapshot.h"

namespace skerrow {

// The plotted fields' recent values, for a page that opens a plot, at most
// one point a second as the feed gives them. Kept as the window's plot keeps
// them (FieldSeries): the newest as they came, older ones as the minimum and
// maximum of equal stretches of time, so memory stays bounded and a spike is
// never lost from a plot, however long the span.
class SeriesStore {
public:
    // The longest span a page may ask for.
    static constexpr double kKeepSeconds = 3600;
    // A plot gets at most this many points, whatever its span: a minimum and
    // a maximum for each of half as many columns.
    static constexpr std::size_t kMaxPlotPoints = 600;
    // Buckets a series keeps: the last quarter of an hour as heard, and the
    // rest in merged buckets.
    static constexpr std::size_t kSeriesCapacity = 2048;
    // Series beyond this many are not kept (a bus has a few dozen).
    static constexpr std::size_t kMaxSeries = 256;

    using Point = std::pair<double, double>;  // seconds, value

    void Add(const std::vector<WebPoint>& points);
    // The points after `nowSeconds - spanSeconds`: at most kMaxPlotPoints,
    // a column's minimum and maximum where it holds more than one value.
    std::vector<Point> History(const std::string& series, double spanSeconds,
                               double nowSeconds) const;
    std::vector<std::string> Names() const;
    bool Has(const std::string& series) const { return series_.contains(series); }

private:
    std::map<std::string, FieldSeries> series_;
};

}  // namespace skerrow
