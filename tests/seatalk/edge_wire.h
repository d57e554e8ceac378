#pragma once

// Puts characters on a simulated wire as a sender would, then distorts the
// line as real wiring does, for the edge decoder's tests and benchmark.

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "seatalk/edges/edge_event.h"

namespace skerrow::test {

// One level change of the bus line (high = idle), at a time in nanoseconds.
struct LineChange {
    double timeNs = 0;
    std::uint8_t level = 1;
};

class WireWriter {
public:
    explicit WireWriter(double baud = 4800.0) : bitNs_(1e9 / baud) {}

    void SetBaud(double baud) { bitNs_ = 1e9 / baud; }
    // Each bit after this one is longer by `share` of the one before
    // (negative: shorter): a clock drifting within a datagram.
    void SetDriftPerBit(double share) { driftPerBit_ = share; }

    void Idle(double bits) { Level(1, bits); }
    // Start bit, 8 data bits least significant first, the command bit, stop.
    void Character(std::uint8_t value, bool command, bool stopBit = true) {
        Bit(0);
        for (int i = 0; i < 8; ++i) Bit(static_cast<std::uint8_t>(value >> i & 1));
        Bit(command ? 1 : 0);
        Bit(stopBit ? 1 : 0);
    }
    // The first byte with its command bit, the rest as data.
    void Datagram(std::span<const std::uint8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) Character(bytes[i], i == 0);
    }

    double NowNs() const { return nowNs_; }
    const std::vector<LineChange>& Changes() const { return changes_; }

private:
    void Bit(std::uint8_t level) {
        Level(level, 1.0);
        bitNs_ *= 1.0 + driftPerBit_;
    }
    void Level(std::uint8_t level, double bits) {
        if (level != level_) changes_.push_back({nowNs_, level});
        level_ = level;
        nowNs_ += bits * bitNs_;
    }

    double bitNs_;
    double driftPerBit_ = 0;
    double nowNs_ = 0;
    std::uint8_t level_ = 1;
    std::vector<LineChange> changes_;
};

// The pin reads the line turned over (an optocoupler pulling it down).
inline std::vector<LineChange> Inverted(std::vector<LineChange> changes) {
    for (auto& change : changes) change.level ^= 1;
    return changes;
}

// Changes to `level` arrive `delayNs` late (a slow optocoupler).
inline std::vector<LineChange> Delayed(std::vector<LineChange> changes, std::uint8_t level,
                                       double delayNs) {
    for (auto& change : changes) {
        if (change.level == level) change.timeNs += delayNs;
    }
    return changes;
}

// `count` pulses of `widthNs` against the line's level at random places, each
// at least `clearNs` away from the line's own changes and from each other.
inline std::vector<LineChange> WithGlitches(const std::vector<LineChange>& changes, double endNs,
                                            int count, double widthNs, std::uint32_t seed,
                                            double clearNs = 40000) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(changes.front().timeNs, endNs - clearNs);
    std::vector<double> starts;
    auto clear = [&](double start) {
        for (const auto& change : changes) {
            if (change.timeNs > start - clearNs && change.timeNs < start + widthNs + clearNs) {
                return false;
            }
        }
        for (const double other : starts) {
            if (other > start - widthNs - clearNs && other < start + widthNs + clearNs) {
                return false;
            }
        }
        return true;
    };
    while (static_cast<int>(starts.size()) < count) {
        const double start = at(random);
        if (clear(start)) starts.push_back(start);
    }
    std::vector<LineChange> out = changes;
    for (const double start : starts) {
        // The level at the glitch: that of the last change before it.
        std::uint8_t level = 1;
        for (const auto& change : changes) {
            if (change.timeNs > start) break;
            level = change.level;
        }
        out.push_back({start, static_cast<std::uint8_t>(level ^ 1)});
        out.push_back({start + widthNs, level});
    }
    std::sort(out.begin(), out.end(),
              [](const LineChange& a, const LineChange& b) { return a.timeNs < b.timeNs; });
    return out;
}

// The events a pin reader hands on: the level at `startNs`, then every change.
inline std::vector<EdgeEvent> ToEvents(const std::vector<LineChange>& changes,
                                       std::uint8_t startLevel, double startNs = 0) {
    std::vector<EdgeEvent> events{{static_cast<std::int64_t>(startNs), startLevel}};
    for (const auto& change : changes) {
        events.push_back({static_cast<std::int64_t>(change.timeNs), change.level});
    }
    return events;
}

}  // namespace skerrow::test
