#include "tools/skerrow_log/tool_sinks.h"

#include "seatalk/overview/statistics_table.h"

namespace skerrow {

namespace {

bool SendsSentences(const CliOptions& options) {
    return options.output == OutputFormat::Nmea0183 || options.output == OutputFormat::Stalk;
}

}  // namespace

ToolSinks::ToolSinks(const CliOptions& options)
    : json_(options.json),
      sentences_(SendsSentences(options) ? std::make_unique<OutputSink>(options) : nullptr),
      log_(options.lineFeedOnly),
      fanOut_{OutputPiece(), options.stats ? &statistics_ : nullptr} {}

PieceSink* ToolSinks::OutputPiece() {
    if (sentences_) return sentences_.get();
    return json_ ? static_cast<PieceSink*>(&jsonLines_) : &log_;
}

void ToolSinks::SetTimes(BusTime steady, std::chrono::system_clock::time_point wall) {
    statistics_.SetNow(steady);
    jsonLines_.SetTime(wall);
}

std::string ToolSinks::StatsText(BusTime now) {
    return StatisticsTable(statistics_, now);
}

BusTime SteadyNow() {
    return std::chrono::duration_cast<BusTime>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace skerrow
