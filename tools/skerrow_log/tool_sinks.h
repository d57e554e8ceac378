#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "seatalk/framing/fan_out_sink.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/overview/bus_statistics.h"
#include "tools/skerrow_log/cli_options.h"
#include "tools/skerrow_log/export_sink.h"
#include "tools/skerrow_log/output_sink.h"

namespace skerrow {

// Where the pipeline's pieces go in skerrow-log: the log's text, lines for
// other programs (sentences, JSON or InfluxDB lines) to standard output and
// the network, or a table or track (`exportSink`, for --output csv and gpx),
// and the bus statistics for --stats.
class ToolSinks {
public:
    explicit ToolSinks(const CliOptions& options, std::unique_ptr<ExportSink> exportSink = nullptr);

    PieceSink& Sink() { return fanOut_; }
    // The times of the chunk fed next: a steady time for rates and ages, and
    // the wall-clock time that JSON lines carry. Every source sets both here.
    void SetTimes(BusTime steady, std::chrono::system_clock::time_point wall);
    // What to write to standard output; the caller takes and clears it.
    std::string& Text() {
        if (export_) return export_->Text();
        return lines_ ? lines_->Text() : log_.Text();
    }
    // At the end of the run: the table's last row or the track's closing tags
    // to Text().
    void FinishExport() {
        if (export_) export_->Finish();
    }
    ExportSink* Export() { return export_.get(); }
    // Starts the TCP server and UDP sender the options ask for; false with a
    // message for the user when one cannot be had.
    bool OpenNetwork(std::string& error) { return !lines_ || lines_->OpenNetwork(error); }
    // The --stats table at the given steady time.
    std::string StatsText(BusTime now);
    // A capture without times: statistics on the wire time of its characters.
    void UseWireClock() { statistics_.UseWireClock(); }
    BusTime StatisticsNow() const { return statistics_.Now(); }

private:
    // NMEA 0183 or $STALK sentences or JSON lines, to standard output and the
    // network; none when the output is the log.
    std::unique_ptr<OutputSink> lines_;
    std::unique_ptr<ExportSink> export_;
    LogTextWriter log_;
    // Fed only when --stats asks for the table: describing every datagram
    // costs more than the rest of the replay.
    BusStatistics statistics_;
    FanOutSink fanOut_;
};

// The steady clock, as a BusTime.
BusTime SteadyNow();

}  // namespace skerrow
