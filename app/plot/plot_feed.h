#pragma once

#include <span>

#include "seatalk/framing/log_pieces.h"
#include "seatalk/series/series_set.h"

namespace skerrow {

// The run's sink for a live plot: every datagram goes into the series set
// plotted, at the time of the read that brought it. Without a set (no plot
// open, or a recording plotted from its file) it does nothing.
class PlotFeed final : public PieceSink {
public:
    void SetTarget(SeriesSet* series) { series_ = series; }
    // Seconds since 1970 of what comes next.
    void SetTime(double seconds) { time_ = seconds; }

    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine&) override {}
    void OnDatagram(std::span<const std::uint8_t> bytes) override {
        if (series_ && series_->Size() > 0) series_->Add(bytes, time_);
    }

private:
    SeriesSet* series_ = nullptr;
    double time_ = 0;
};

}  // namespace skerrow
