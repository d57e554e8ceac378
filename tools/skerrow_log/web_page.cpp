/*
 * Passes the run's log text and statistics to a WebFeed, whose snapshots go to the web service.
 * feed_ exists only after Start() succeeds, and until then Update(), Finish() and SetOrigin() do
 * nothing.
 */
#include "tools/skerrow_log/web_page.h"

#include "web/web_service.h"

namespace skerrow {

WebPage::WebPage(const CliOptions& options)
    : address_(options.webAddress),
      port_(options.webPort.value_or(0)),
      log_(options.lineFeedOnly),
      service_(std::make_unique<WebService>()) {}

// Defined here because deleting the service needs WebService complete, and the header only
// declares it.
WebPage::~WebPage() = default;

bool WebPage::Start(std::string& error) {
    if (!service_->Start(address_, port_, error)) return false;
    feed_ = std::make_unique<WebFeed>([service = service_.get()](WebSnapshot snapshot) {
        service->Publish(std::move(snapshot));
    });
    // Hands over the figures as set by now, so SetSourceFigures() must come before Start().
    feed_->SetSourceFigures(figures_);
    return true;
}

void WebPage::Update(BusStatistics& statistics, BusTime now) {
    if (!feed_) return;
    feed_->AddLogText(log_.Text());
    log_.Text().clear();
    feed_->Update(statistics, now, WebFeed::Clock::now());
}

void WebPage::Finish(BusStatistics& statistics, BusTime now) {
    if (!feed_) return;
    feed_->AddLogText(log_.Text());
    log_.Text().clear();
    feed_->Flush(statistics, now);
}

}  // namespace skerrow
