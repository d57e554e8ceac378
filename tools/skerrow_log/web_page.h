#pragma once

#include <functional>
#include <memory>
#include <string>

#include "seatalk/framing/log_text_writer.h"
#include "seatalk/overview/bus_statistics.h"
#include "tools/skerrow_log/cli_options.h"
#include "web/web_feed.h"

namespace skerrow {

class WebService;

// --web: the read-only page of the run. Its log text comes from a sink of
// its own in the run's fan-out (whatever goes to standard output), its
// overview from the run's statistics; the server runs on a thread of its
// own, as skerrow-log's loop is a poll loop and Qt's is not run.
class WebPage {
public:
    explicit WebPage(const CliOptions& options);
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    // Starts serving; false with a message for the user when it cannot.
    bool Start(std::string& error);
    // The sink the run feeds its pieces to.
    PieceSink* Sink() { return &log_; }
    // After each chunk and whenever the loop wakes: at most four updates a
    // second reach the pages, with the statistics at `now`.
    void Update(BusStatistics& statistics, BusTime now);
    // The run's end: the pages get its last state.
    void Finish(BusStatistics& statistics, BusTime now);
    // Where the run's clock started (see WebFeed::SetOrigin).
    void SetOrigin(BusTime origin) {
        if (feed_) feed_->SetOrigin(origin);
    }
    // The source's own figures for the page's wire panel (see WebFeed).
    void SetSourceFigures(std::function<std::string()> figures) { figures_ = std::move(figures); }

private:
    std::string address_;
    std::uint16_t port_;
    LogTextWriter log_;
    std::unique_ptr<WebService> service_;
    std::unique_ptr<WebFeed> feed_;
    std::function<std::string()> figures_;
};

}  // namespace skerrow
