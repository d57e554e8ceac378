#include "tools/skerrow_log/tool_sinks.h"

#include "seatalk/overview/statistics_table.h"

namespace skerrow {

ToolSinks::ToolSinks(const CliOptions& options, std::unique_ptr<ExportSink> exportSink)
    : lines_(IsLineOutput(options.output) ? std::make_unique<OutputSink>(options) : nullptr),
      export_(std::move(exportSink)),
      log_(options.lineFeedOnly),
      fanOut_{export_  ? static_cast<PieceSink*>(export_.get())
              : lines_ ? static_cast<PieceSink*>(lines_.get())
                       : &log_,
              options.stats ? &statistics_ : nullptr} {}

void ToolSinks::SetTimes(BusTime steady, std::chrono::system_clock::time_point wall) {
    statistics_.SetNow(steady);
    if (lines_) lines_->SetTime(wall);
    if (export_) export_->SetTime(wall);
}

std::string ToolSinks::StatsText(BusTime now) {
    return StatisticsTable(statistics_, now);
}

BusTime SteadyNow() {
    return std::chrono::duration_cast<BusTime>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace skerrow
