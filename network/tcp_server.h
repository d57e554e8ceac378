#pragma once

// A TCP server that hands every client the same stream of lines (NMEA 0183
// sentences, $STALK or JSON), as chart plotters and Signal K expect on port
// 10110. Clients only read: whatever they send is read and thrown away, and a
// client that closes its sending side (as nc does at the end of its input)
// goes on receiving. The bus reader never waits for the network: Send() queues
// the line per client and wakes the server's own thread, which writes with
// non-blocking sockets; a client that reads too slowly loses its oldest lines
// (counted and reported), one that vanishes is closed. At most kMaxClients are
// served; the next are refused. When the process runs out of file descriptors
// the server says so once and tries again a second later. What happens to
// clients is told to a reporter, and counted for whoever shows it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/line_queue.h"

namespace skerrow {

class TcpLineServer {
public:
    // Told, from the server's thread, when a client comes or goes.
    using Reporter = std::function<void(const std::string& message)>;

    // Listens on every interface (IPv6 and IPv4). nullptr and a message when
    // the port cannot be had.
    static std::unique_ptr<TcpLineServer> Start(std::uint16_t port, std::string& error,
                                                Reporter report = {});
    ~TcpLineServer();
    TcpLineServer(const TcpLineServer&) = delete;
    TcpLineServer& operator=(const TcpLineServer&) = delete;

    // Queues a whole line for every connected client; never blocks on a client.
    void Send(const std::string& line);

    // Clients connected now.
    std::size_t ClientCount() const { return clientCount_; }
    // Lines dropped for slow clients since the start, those gone included.
    std::uint64_t DroppedLines() const { return dropped_; }

    // All that a client that never reads may cost: its queued lines with their
    // bookkeeping (kClientLineBytes) and the blocks and record that hold them.
    static constexpr std::size_t kClientQueueBytes = 256 * 1024;
    static constexpr std::size_t kClientLineBytes = kClientQueueBytes / 8 * 7;
    static constexpr std::size_t kMaxClients = 64;

private:
    struct Client {
        int fd;
        std::string peer;
        BoundedLineQueue queue{kClientLineBytes};
        bool sendingSideClosed = false;  // it shut down its side: nothing more to read
    };

    TcpLineServer(int listenFd, int wakeFd, Reporter report);
    void Run();
    void Accept();
    bool AcceptPaused();
    bool Flush(Client& client);  // false when the connection is gone
    void Close(Client& client, const char* why);
    void Wake();
    void Report(const std::string& message) const;

    int listenFd_;
    int wakeFd_;
    Reporter report_;
    std::atomic<std::size_t> clientCount_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<bool> stop_{false};
    // Server thread only: out of descriptors until then; clients refused at
    // the limit since the last report.
    std::chrono::steady_clock::time_point acceptPausedUntil_{};
    bool acceptFailureReported_ = false;
    std::uint64_t refusedUnreported_ = 0;
    std::mutex mutex_;  // guards clients_
    std::vector<std::unique_ptr<Client>> clients_;
    std::thread thread_;
};

}  // namespace skerrow
