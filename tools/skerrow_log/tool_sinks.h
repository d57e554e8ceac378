#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "seatalk/framing/fan_out_sink.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/overview/bus_statistics.h"
#include "tools/skerrow_log/cli_options.h"
#include "tools/skerrow_log/output_sink.h"
#include "web/web_feed.h"

namespace skerrow {

class WebService;

// Where the pipeline's pieces go in skerrow-log: the log's text, or lines for
// other programs (sentences or JSON) to standard output and the network, and
// the bus statistics for --stats.
class ToolSinks {
public:
    explicit ToolSinks(const CliOptions& options);
    ~ToolSinks();

    PieceSink& Sink() { return fanOut_; }
    // The times of the chunk fed next: a steady time for rates and ages, and
    // the wall-clock time that JSON lines carry. Every source sets both here.
    void SetTimes(BusTime steady, std::chrono::system_clock::time_point wall);
    // What to write to standard output; the caller takes and clears it.
    // Every source asks for it after each chunk fed, so the web page is fed
    // here too.
    std::string& Text() {
        if (webFeed_) FeedWeb(SystemClockNow());
        return lines_ ? lines_->Text() : log_.Text();
    }
    // Starts the web page --web asks for; false with a message for the user
    // when it cannot be had.
    bool OpenWeb(std::string& error);
    // For a source that may fall silent (a device): the page's ages and rates
    // go on at `now` on the statistics' clock.
    void TickWeb(BusTime now);
    // Starts the TCP server and UDP sender the options ask for; false with a
    // message for the user when one cannot be had.
    bool OpenNetwork(std::string& error) { return !lines_ || lines_->OpenNetwork(error); }
    // The --stats table at the given steady time.
    std::string StatsText(BusTime now);
    // A capture without times: statistics on the wire time of its characters.
    void UseWireClock() { statistics_.UseWireClock(); }
    BusTime StatisticsNow() const { return statistics_.Now(); }

private:
    static std::chrono::steady_clock::time_point SystemClockNow() {
        return std::chrono::steady_clock::now();
    }
    void FeedWeb(std::chrono::steady_clock::time_point wall);

    // NMEA 0183 or $STALK sentences or JSON lines, to standard output and the
    // network; none when the output is the log.
    std::unique_ptr<OutputSink> lines_;
    LogTextWriter log_;
    // Fed only when --stats asks for the table: describing every datagram
    // costs more than the rest of the replay.
    BusStatistics statistics_;
    // The web page's own copy of the log text, whatever goes to standard
    // output; fed only with --web.
    LogTextWriter webLog_;
    std::unique_ptr<WebService> web_;
    std::unique_ptr<WebFeed> webFeed_;
    FanOutSink fanOut_;
    std::string webAddress_;
    std::uint16_t webPort_;
};

// The steady clock, as a BusTime.
BusTime SteadyNow();

}  // namespace skerrow
