#include "web/series_store.h"

namespace skerrow {

void SeriesStore::Add(const std::vector<WebPoint>& points) {
    for (const WebPoint& point : points) {
        auto found = series_.find(point.series);
        if (found == series_.end()) {
            if (series_.size() >= kMaxSeries) continue;
            // A point a second from the overview: no staleness gaps.
            found = series_.emplace(point.series, FieldSeries(0, kSeriesCapacity)).first;
        }
        // A clock that went back (the window opened another source) starts
        // the series afresh: its times only go forward.
        if (!found->second.Empty() && point.seconds < found->second.LastTime()) {
            found->second = FieldSeries(0, kSeriesCapacity);
        }
        found->second.Add(point.seconds, point.value);
    }
}

std::vector<SeriesStore::Point> SeriesStore::History(const std::string& series, double spanSeconds,
                                                     double nowSeconds) const {
    std::vector<Point> out;
    const auto found = series_.find(series);
    if (found == series_.end() || spanSeconds <= 0) return out;
    // A value right at the span's end makes a column of its own.
    const std::size_t columns = kMaxPlotPoints / 2 - 1;
    for (const PlotPoint& point :
         found->second.Reduce(nowSeconds - spanSeconds, nowSeconds, columns)) {
        out.emplace_back(point.time, point.value);
    }
    return out;
}

std::vector<std::string> SeriesStore::Names() const {
    std::vector<std::string> names;
    names.reserve(series_.size());
    for (const auto& [name, kept] : series_) names.push_back(name);
    return names;
}

}  // namespace skerrow
