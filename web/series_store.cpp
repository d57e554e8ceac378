#include "web/series_store.h"

#include <cmath>

namespace skerrow {

void SeriesStore::Add(const std::vector<WebPoint>& points, double nowSeconds) {
    for (const WebPoint& point : points) {
        auto found = series_.find(point.series);
        if (found == series_.end()) {
            if (series_.size() >= kMaxSeries) continue;
            found = series_.emplace(point.series, std::deque<Point>{}).first;
        }
        found->second.emplace_back(point.seconds, point.value);
    }
    for (auto& [name, kept] : series_) {
        while (!kept.empty() && kept.front().first < nowSeconds - kKeepSeconds) kept.pop_front();
    }
}

std::vector<SeriesStore::Point> SeriesStore::History(const std::string& series, double spanSeconds,
                                                     double nowSeconds) const {
    std::vector<Point> out;
    const auto found = series_.find(series);
    if (found == series_.end() || spanSeconds <= 0) return out;
    const double from = nowSeconds - spanSeconds;
    const double slice = spanSeconds / static_cast<double>(kMaxPlotPoints);
    double lastSlice = -1;
    for (const Point& point : found->second) {
        if (point.first <= from) continue;
        const double at = std::floor((point.first - from) / slice);
        if (!out.empty() && at == lastSlice) {
            out.back() = point;
        } else {
            out.push_back(point);
        }
        lastSlice = at;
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
