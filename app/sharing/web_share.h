#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "seatalk/overview/bus_statistics.h"
#include "web/web_feed.h"

class QTimer;

namespace skerrow {

class WebService;

// The window's run as the read-only web page skerrow-log --web serves: while
// on, the log text the window gets and the run's statistics become the
// page's updates, four a second, for a server on a thread of its own (the
// window never waits for the network); while off, it does nothing.
class WebShare : public QObject {
    Q_OBJECT
public:
    // `statistics` must outlive the share; `now` is the statistics' time.
    WebShare(BusStatistics& statistics, std::function<BusTime()> now, QObject* parent = nullptr);
    ~WebShare() override;

    // Serves on `port` on every address; false with a message for the user
    // when the port cannot be had, and then nothing changes.
    bool Start(std::uint16_t port, std::string& error);
    // Closes the pages and the port.
    void Stop();

    bool Serving() const { return feed_ != nullptr; }
    std::uint16_t Port() const;
    int Pages() const;
    std::uint64_t DroppedUpdates() const;

    // Where the run's clock started: the page counts its time from there.
    void SetOrigin(BusTime origin) {
        origin_ = origin;
        if (feed_) feed_->SetOrigin(origin);
    }
    // The source's own figures for the page's wire panel (see WebFeed).
    void SetSourceFigures(std::function<std::string()> figures) { figures_ = std::move(figures); }

    // The log text the run gave since the last call (whole lines go on).
    void AddLogText(std::string_view text) {
        if (feed_) feed_->AddLogText(text);
    }

private:
    void Publish();

    BusStatistics& statistics_;
    std::function<BusTime()> now_;
    std::unique_ptr<WebService> service_;
    std::unique_ptr<WebFeed> feed_;
    std::function<std::string()> figures_;
    BusTime origin_{};
    QTimer* timer_ = nullptr;
};

}  // namespace skerrow
