#include "app/sharing/web_share.h"

#include <QTimer>

#include "web/web_service.h"

namespace skerrow {

WebShare::WebShare(BusStatistics& statistics, std::function<BusTime()> now, QObject* parent)
    : QObject(parent), statistics_(statistics), now_(std::move(now)) {
    // The page's pace, ages included while nothing comes; runs only while on.
    timer_ = new QTimer(this);
    timer_->setInterval(WebFeed::kUpdateInterval);
    connect(timer_, &QTimer::timeout, this, &WebShare::Publish);
}

WebShare::~WebShare() {
    Stop();
}

bool WebShare::Start(std::uint16_t port, std::string& error) {
    Stop();
    auto service = std::make_unique<WebService>();
    if (!service->Start("", port, error)) return false;
    service_ = std::move(service);
    feed_ = std::make_unique<WebFeed>([service = service_.get()](WebSnapshot snapshot) {
        service->Publish(std::move(snapshot));
    });
    feed_->SetSourceFigures(figures_);
    feed_->SetOrigin(origin_);
    // The overview is there for the first page at once.
    Publish();
    timer_->start();
    return true;
}

void WebShare::Stop() {
    timer_->stop();
    feed_.reset();
    service_.reset();
}

std::uint16_t WebShare::Port() const {
    return service_ ? service_->Port() : 0;
}

int WebShare::Pages() const {
    return service_ ? service_->Pages() : 0;
}

std::uint64_t WebShare::DroppedUpdates() const {
    return service_ ? service_->DroppedUpdates() : 0;
}

// The timer keeps the pace, so every tick is an update.
void WebShare::Publish() {
    if (feed_) feed_->Flush(statistics_, now_());
}

}  // namespace skerrow
