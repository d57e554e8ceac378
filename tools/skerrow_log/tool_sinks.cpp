#include "tools/skerrow_log/tool_sinks.h"

#include "seatalk/overview/statistics_table.h"

namespace skerrow {

ToolSinks::ToolSinks(const CliOptions& options)
    : lines_(options.output != OutputFormat::Log ? std::make_unique<OutputSink>(options) : nullptr),
      log_(options.lineFeedOnly),
      fanOut_{lines_ ? static_cast<PieceSink*>(lines_.get()) : &log_,
              options.stats ? &statistics_ : nullptr} {}

void ToolSinks::SetTimes(BusTime steady, std::chrono::system_clock::time_point wall) {
    statistics_.SetNow(steady);
    if (lines_) lines_->SetTime(wall);
}

std::string ToolSinks::StatsText(BusTime now) {
    return StatisticsTable(statistics_, now);
}

BusTime SteadyNow() {
    return std::chrono::duration_cast<BusTime>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace skerrow
