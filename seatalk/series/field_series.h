#pragma once

// One field's values over time, in bounded memory. Values come in as they
// are heard; once more than `capacity` buckets are held, the older half is
// merged into buckets of equal time, each keeping the minimum and the maximum
// of what it covers, so that a single spike is never lost however long the
// run and every hour of it keeps as many buckets, while the newest values stay
// as heard. A silence longer than the
// datagram's staleness limit is a gap, which no merge closes.

#include <cstddef>
#include <vector>

namespace skerrow {

struct SeriesBucket {
    double start = 0;  // seconds since 1970, UTC: the first value's time
    double end = 0;    // the last value's time
    double first = 0;
    double last = 0;
    double min = 0;
    double max = 0;
    bool gapBefore = false;  // the sender was silent before this bucket
};

// A point to draw: a line runs from one point to the next unless the next
// starts after a gap.
struct PlotPoint {
    double time = 0;
    double value = 0;
    bool gapBefore = false;
    bool operator==(const PlotPoint&) const = default;
};

class FieldSeries {
public:
    // `staleSeconds`: the datagram's staleness limit; 0 for events, whose
    // silence is no gap.
    explicit FieldSeries(double staleSeconds, std::size_t capacity = 8192);

    // A value heard at `time` (seconds since 1970); times go forward.
    void Add(double time, double value);

    const std::vector<SeriesBucket>& Buckets() const { return buckets_; }
    bool Empty() const { return buckets_.empty(); }
    double FirstTime() const { return buckets_.empty() ? 0 : buckets_.front().start; }
    double LastTime() const { return buckets_.empty() ? 0 : buckets_.back().end; }
    // The newest value at or before `time`, if any (for a readout).
    bool ValueAt(double time, double& value) const;

    // What to draw of [from, to] across `intervals` columns: per column the
    // minimum and the maximum of the values in it (one point where they are
    // equal), in the order they came, each column at its values' time.
    std::vector<PlotPoint> Reduce(double from, double to, std::size_t intervals) const;

private:
    void Compact();

    double staleSeconds_;
    std::size_t capacity_;
    std::vector<SeriesBucket> buckets_;
};

}  // namespace skerrow
