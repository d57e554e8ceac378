#include "seatalk/series/field_series.h"

#include <algorithm>
#include <cmath>

namespace skerrow {

FieldSeries::FieldSeries(double staleSeconds, std::size_t capacity)
    : staleSeconds_(staleSeconds), capacity_(std::max<std::size_t>(capacity, 16)) {}

void FieldSeries::Add(double time, double value) {
    if (!std::isfinite(value)) return;
    const bool gap =
        !buckets_.empty() && staleSeconds_ > 0 && time - buckets_.back().end > staleSeconds_;
    buckets_.push_back({time, time, value, value, value, value, gap});
    if (buckets_.size() > capacity_) Compact();
}

// The older half, merged on a grid of equal time cells, so that all of the
// past keeps one resolution however long the run (merging neighbours pair by
// pair would squeeze the oldest hours into a handful of buckets). The cells
// are as wide as the older half's time over a quarter of the capacity, which
// leaves at most about that many buckets of it. A bucket after a gap starts
// one of its own, so the gap stays where it was.
void FieldSeries::Compact() {
    const std::size_t older = buckets_.size() / 2;
    const double origin = buckets_.front().start;
    const double cell =
        std::max((buckets_[older - 1].end - origin) / static_cast<double>(capacity_ / 4), 1e-9);
    std::size_t out = 0;
    double outCell = -1;
    for (std::size_t i = 0; i < older; ++i) {
        const SeriesBucket& next = buckets_[i];
        const double nextCell = std::floor((next.start - origin) / cell);
        if (out > 0 && nextCell == outCell && !next.gapBefore) {
            SeriesBucket& merged = buckets_[out - 1];
            merged.end = next.end;
            merged.last = next.last;
            merged.min = std::min(merged.min, next.min);
            merged.max = std::max(merged.max, next.max);
            continue;
        }
        buckets_[out++] = next;
        outCell = nextCell;
    }
    const auto newer = buckets_.begin() + static_cast<std::ptrdiff_t>(older);
    std::move(newer, buckets_.end(), buckets_.begin() + static_cast<std::ptrdiff_t>(out));
    buckets_.resize(out + static_cast<std::size_t>(buckets_.end() - newer));
}

bool FieldSeries::ValueAt(double time, double& value) const {
    const auto after =
        std::upper_bound(buckets_.begin(), buckets_.end(), time,
                         [](double t, const SeriesBucket& bucket) { return t < bucket.start; });
    if (after == buckets_.begin()) return false;
    const SeriesBucket& bucket = *(after - 1);
    // Past the staleness limit the sender was silent: no value there.
    if (staleSeconds_ > 0 && time - bucket.end > staleSeconds_) return false;
    value = bucket.last;
    return true;
}

std::vector<PlotPoint> FieldSeries::Reduce(double from, double to, std::size_t intervals) const {
    std::vector<PlotPoint> points;
    if (buckets_.empty() || !(to > from) || intervals == 0) return points;
    const double width = (to - from) / static_cast<double>(intervals);
    auto bucket = std::lower_bound(buckets_.begin(), buckets_.end(), from,
                                   [](const SeriesBucket& b, double t) { return b.end < t; });
    while (bucket != buckets_.end() && bucket->start <= to) {
        // One column: every bucket that starts in it.
        const double column = std::floor((std::max(bucket->start, from) - from) / width);
        const double columnEnd = from + (column + 1) * width;
        SeriesBucket span = *bucket;
        bool gap = bucket->gapBefore;
        for (++bucket; bucket != buckets_.end() && bucket->start < columnEnd && bucket->start <= to;
             ++bucket) {
            gap = gap || bucket->gapBefore;
            span.end = bucket->end;
            span.last = bucket->last;
            span.min = std::min(span.min, bucket->min);
            span.max = std::max(span.max, bucket->max);
        }
        const double time = (span.start + span.end) / 2;
        if (span.min == span.max) {
            points.push_back({time, span.min, gap});
        } else if (span.first <= span.last) {
            points.push_back({time, span.min, gap});
            points.push_back({time, span.max, false});
        } else {
            points.push_back({time, span.max, gap});
            points.push_back({time, span.min, false});
        }
    }
    return points;
}

}  // namespace skerrow
