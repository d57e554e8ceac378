/*
 * Cuts log text into numbered lines and publishes them with the statistics as snapshots.
 * AddLogText() gathers lines between snapshots; Update() lets a call through only when the
 * interval has passed and leaves the work to Flush(), which takes the lines, rebuilds the overview
 * and picks new plot points. Nothing here locks, so all calls belong on one thread.
 */
#include "web/web_feed.h"

#include <cstdio>

namespace skerrow {

void WebFeed::AddLogText(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view piece = text.substr(0, end);
        // Past the limit the rest of the line is dropped, but its end is still looked for, so the
        // next line starts clean.
        if (partial_.size() < kMaxLineLength) {
            partial_.append(piece.substr(0, kMaxLineLength - partial_.size()));
        }
        // An unfinished line stays in partial_ and the next call goes on with it.
        if (end == std::string_view::npos) return;
        if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
        lines_.push_back({++lineNumber_, std::move(partial_)});
        partial_.clear();
        // The oldest line goes, yet numbers keep counting, so dropped lines leave a gap in them.
        if (lines_.size() > kMaxLinesPerUpdate) lines_.pop_front();
        text.remove_prefix(end + 1);
    }
}

void WebFeed::Update(BusStatistics& statistics, BusTime now, Clock::time_point wall) {
    if (updated_ && wall - lastUpdate_ < kUpdateInterval) return;
    updated_ = true;
    lastUpdate_ = wall;
    Flush(statistics, now);
}

void WebFeed::Flush(BusStatistics& statistics, BusTime now) {
    WebSnapshot snapshot;
    snapshot.busSeconds = Seconds(now - origin_);
    snapshot.rows = WebRows(statistics.Commands(now));
    snapshot.health = WebHealthLines(statistics.Health(now));
    if (figures_) {
        const std::string figures = figures_();
        std::string_view rest = figures;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            if (const std::string_view line = rest.substr(0, end); !line.empty()) {
                snapshot.wire.emplace_back(line);
            }
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }
    snapshot.newLines.assign(std::make_move_iterator(lines_.begin()),
                             std::make_move_iterator(lines_.end()));
    lines_.clear();
    for (const WebRow& row : snapshot.rows) {
        Plotted& plotted = plotted_[row.command];
        // A point for each new datagram's value, at the time it came.
        if (row.count == plotted.count) continue;
        const double at = snapshot.busSeconds - row.ageSeconds;
        // The count is left alone here, so the row is looked at again next time. After a point at
        // 10.0 s, a datagram at 10.4 gives none and one at 11.1 does.
        if (at - plotted.lastPointSeconds < kPointSeconds) continue;
        plotted.count = row.count;
        plotted.lastPointSeconds = at;
        if (!row.damaged.empty()) continue;
        char prefix[8];
        // The command goes before the key, so fields of the same key in two commands stay separate
        // series.
        std::snprintf(prefix, sizeof prefix, "0x%02X ", row.command);
        for (const WebField& field : row.fields) {
            if (field.numeric) snapshot.newPoints.push_back({prefix + field.key, at, field.number});
        }
    }
    publish_(std::move(snapshot));
}

}  // namespace skerrow
