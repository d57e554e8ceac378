/*
 * Builds the sinks the options call for and joins them in one fan-out, so a piece fed once reaches
 * the output, the statistics and the web page's log. SetTimes() comes before each chunk and Text()
 * after it, which also feeds the page. webFeed_ exists only once OpenWeb() has started the server,
 * and the feeding code takes it as the sign that there is a page.
 */
#include "tools/skerrow_log/tool_sinks.h"

#include "seatalk/overview/statistics_table.h"
#include "web/web_service.h"

namespace skerrow {

// fanOut_ reads lines_ and points at the other sinks, so it must stay declared after them. The web
// page needs the statistics even without --stats.
ToolSinks::ToolSinks(const CliOptions& options)
    : lines_(options.output != OutputFormat::Log ? std::make_unique<OutputSink>(options) : nullptr),
      log_(options.lineFeedOnly),
      web_(options.webPort ? std::make_unique<WebService>() : nullptr),
      fanOut_{lines_ ? static_cast<PieceSink*>(lines_.get()) : &log_,
              options.stats || options.webPort ? &statistics_ : nullptr,
              options.webPort ? &webLog_ : nullptr},
      webAddress_(options.webAddress),
      webPort_(options.webPort.value_or(0)) {}

ToolSinks::~ToolSinks() {
    // The page gets the run's last state before the server stops.
    if (webFeed_) {
        webFeed_->AddLogText(webLog_.Text());
        webFeed_->Flush(statistics_, statistics_.Now());
    }
    if (web_) web_->Stop();
}

bool ToolSinks::OpenWeb(std::string& error) {
    if (!web_) return true;
    if (!web_->Start(webAddress_, webPort_, error)) return false;
    // The lambda keeps a bare pointer to the service; web_ is declared before webFeed_ and so
    // outlives it.
    webFeed_ = std::make_unique<WebFeed>(
        [web = web_.get()](WebSnapshot snapshot) { web->Publish(std::move(snapshot)); });
    return true;
}

// Needs webFeed_ set, which Text() checks. The log text is cleared once handed over, or the next
// call would add it twice.
void ToolSinks::FeedWeb(std::chrono::steady_clock::time_point wall) {
    webFeed_->AddLogText(webLog_.Text());
    webLog_.Text().clear();
    webFeed_->Update(statistics_, statistics_.Now(), wall);
}

void ToolSinks::TickWeb(BusTime now) {
    if (!webFeed_) return;
    webFeed_->AddLogText(webLog_.Text());
    webLog_.Text().clear();
    webFeed_->Update(statistics_, now, std::chrono::steady_clock::now());
}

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
