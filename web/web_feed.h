#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "seatalk/overview/bus_statistics.h"
#include "web/web_snapshot.h"

namespace skerrow {

// Turns a run's log text and bus statistics into the web page's updates: at
// most four a second, each with the whole overview and what the log and the
// plots gained since the one before. Plain C++, called on the thread that
// feeds the pipeline; `publish` hands each snapshot on (to the server, which
// lives on a thread of its own).
class WebFeed {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kUpdateInterval = std::chrono::milliseconds(250);
    // The newest lines kept between two updates: the page shows no more.
    static constexpr std::size_t kMaxLinesPerUpdate = 500;
    // A line without its end yet (a long trace) is cut here.
    static constexpr std::size_t kMaxLineLength = 4096;
    // A plotted field takes at most one point a second.
    static constexpr double kPointSeconds = 1.0;

    explicit WebFeed(std::function<void(WebSnapshot)> publish) : publish_(std::move(publish)) {}

    // Log text as written (CR LF or LF line ends); only whole lines go on.
    void AddLogText(std::string_view text);
    // Publishes a snapshot when the last was at least kUpdateInterval before
    // `wall`; `now` is the statistics' time. The statistics are read only then.
    void Update(BusStatistics& statistics, BusTime now, Clock::time_point wall);
    // Publishes one now, whatever the time (at the end of a run).
    void Flush(BusStatistics& statistics, BusTime now);
    // The run's start on the statistics' clock: the page counts its time from
    // there (a port's steady clock counts from the computer's start).
    void SetOrigin(BusTime origin) { origin_ = origin; }
    // What the source says of itself (an edge decoder's wire figures, a
    // converter's sentence counts), a line each; asked at each update.
    void SetSourceFigures(std::function<std::string()> figures) { figures_ = std::move(figures); }

private:
    struct Plotted {
        std::uint64_t count = 0;
        double lastPointSeconds = -1e300;
    };

    std::function<void(WebSnapshot)> publish_;
    std::function<std::string()> figures_;
    BusTime origin_{};
    std::deque<WebLogLine> lines_;
    std::string partial_;
    std::uint64_t lineNumber_ = 0;
    std::map<std::uint8_t, Plotted> plotted_;
    Clock::time_point lastUpdate_{};
    bool updated_ = false;
};

}  // namespace skerrow
