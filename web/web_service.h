#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "web/web_snapshot.h"

class QThread;
class QCoreApplication;

namespace skerrow {

class WebServer;

// The web page for a program whose own loop is not Qt's (skerrow-log polls
// its source): the server and its event loop run on a thread of their own,
// and snapshots are handed over under a lock, merged while they wait, so that
// the feeding thread never blocks on the network and the waiting data stays
// bounded however slow the server thread is.
class WebService {
public:
    // Merged snapshots keep at most this many new lines and points.
    static constexpr std::size_t kMaxWaitingLines = 500;
    static constexpr std::size_t kMaxWaitingPoints = 4096;

    WebService();
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // On `address` (every one when empty); port 0 takes a free one. Blocks
    // until the server listens or has failed; false with a message for the
    // user then. Call from the main thread. `sendInterval` is how often the
    // pages get what waits (tests shorten it).
    bool Start(const std::string& address, std::uint16_t port, std::string& error,
               std::chrono::milliseconds sendInterval = std::chrono::milliseconds(250));
    // The pages open now, and the updates dropped for pages that read slowly.
    int Pages() const { return pages_; }
    std::uint64_t DroppedUpdates() const { return dropped_; }
    std::uint16_t Port() const { return port_; }
    // From any thread; the pages get it at their next update.
    void Publish(WebSnapshot snapshot);
    // Stops the server and joins its thread; also done on destruction.
    void Stop();

private:
    void SendWaiting(WebServer& server);

    std::unique_ptr<QCoreApplication> application_;
    std::unique_ptr<QThread> thread_;
    std::uint16_t port_ = 0;
    std::atomic<int> pages_ = 0;
    std::atomic<std::uint64_t> dropped_ = 0;
    std::mutex mutex_;
    std::unique_ptr<WebSnapshot> waiting_;
};

}  // namespace skerrow
