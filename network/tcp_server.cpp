/*
 * Serves one stream of lines to many TCP clients from a single thread that waits in poll().
 * Start() opens the listening socket and an eventfd, and the constructor starts Run(). Send() only
 * puts the line into each client's queue under mutex_ and wakes the poll; Run() then writes with
 * Flush(), takes in clients with Accept() and ends them with Close(). While that thread runs, it
 * alone adds and removes clients.
 */
#include "network/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace skerrow {

namespace {

// Gives a listening socket, or -1 with errno telling why: Start() reads errno both to choose the
// IPv4 fallback and to word its message. The socket is non-blocking because Accept() calls
// accept4() until nothing is waiting.
int ListenOn(int family, std::uint16_t port) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    int bound = -1;
    if (family == AF_INET6) {
        const int no = 0;  // IPv4 clients too, as ::ffff:a.b.c.d
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(port);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    // Room for every client to come back at once (after a network blip).
    if (bound != 0 || ::listen(fd, static_cast<int>(TcpLineServer::kMaxClients)) != 0) {
        // close() may overwrite errno, so the error of bind() or listen() is kept across it.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

std::string PeerName(const sockaddr_storage& address) {
    std::array<char, INET6_ADDRSTRLEN> host{};
    unsigned port = 0;
    if (address.ss_family == AF_INET6) {
        const auto& a6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &a6.sin6_addr, host.data(), host.size());
        port = ntohs(a6.sin6_port);
        std::string name(host.data());
        if (name.starts_with("::ffff:"))
            name.erase(0, 7);  // an IPv4 client
        else
            name = "[" + name + "]";
        return name + ":" + std::to_string(port);
    }
    const auto& a4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &a4.sin_addr, host.data(), host.size());
    port = ntohs(a4.sin_port);
    return std::string(host.data()) + ":" + std::to_string(port);
}

}  // namespace

std::unique_ptr<TcpLineServer> TcpLineServer::Start(std::uint16_t port, std::string& error,
                                                    Reporter report) {
    int fd = ListenOn(AF_INET6, port);
    // A kernel without IPv6 fails in socket() with EAFNOSUPPORT, one with IPv6 switched off in
    // bind() with EADDRNOTAVAIL. Other errors, such as a port already in use, are not tried again
    // over IPv4.
    if (fd < 0 && (errno == EAFNOSUPPORT || errno == EADDRNOTAVAIL)) fd = ListenOn(AF_INET, port);
    if (fd < 0) {
        const int reason = errno;
        error = "cannot serve on TCP port " + std::to_string(port) + ": " + std::strerror(reason);
        if (reason == EACCES && port < 1024)
            error += " (ports below 1024 need administrator rights)";
        return nullptr;
    }
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        error = std::string("cannot start the TCP server: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TcpLineServer>(new TcpLineServer(fd, wake, std::move(report)));
}

// thread_ is declared last in the class, so Run() starts when the other members are already built.
// Moving it up would let the thread use a mutex or client list that does not exist yet.
TcpLineServer::TcpLineServer(int listenFd, int wakeFd, Reporter report)
    : listenFd_(listenFd),
      wakeFd_(wakeFd),
      report_(std::move(report)),
      thread_([this] { Run(); }) {}

// stop_ is set before the wake-up, so that the loop finds it true at its next check. After join()
// the clients are handled without the lock, which requires that nobody calls Send() any more.
TcpLineServer::~TcpLineServer() {
    stop_ = true;
    Wake();
    thread_.join();
    // What is queued goes out if the socket takes it now; nobody waits.
    for (auto& client : clients_) {
        Flush(*client);
        Close(*client, "still connected at the end");
    }
    clients_.clear();
    clientCount_ = 0;
    ::close(listenFd_);
    ::close(wakeFd_);
}

void TcpLineServer::Report(const std::string& message) const {
    if (report_) report_(message);
}

// Push() may drop old lines, so the growth of the client's own count is added to the total: 5
// before and 7 after adds 2. The wake-up comes after the lock is released, so the server's thread
// does not wake only to wait for it.
void TcpLineServer::Send(const std::string& line) {
    {
        std::lock_guard lock(mutex_);
        if (clients_.empty()) return;
        for (auto& client : clients_) {
            const std::uint64_t before = client->queue.DroppedLines();
            client->queue.Push(line);
            dropped_ += client->queue.DroppedLines() - before;
        }
    }
    Wake();
}

void TcpLineServer::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void TcpLineServer::Run() {
    // SIGINT and SIGTERM belong to the reader, whose blocking read they end.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<pollfd> fds;
    while (!stop_) {
        const bool paused = AcceptPaused();
        fds.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        fds.push_back({paused ? -1 : listenFd_, POLLIN, 0});  // poll skips a negative fd
        {
            std::lock_guard lock(mutex_);
            for (const auto& client : clients_) {
                // At the end of input a socket stays readable for good, so POLLIN is left out
                // then, or poll() would return at once every time. POLLOUT is asked for only with
                // lines queued, since an idle socket is normally writable. POLLHUP and POLLERR are
                // reported even when events is 0.
                short events = client->sendingSideClosed ? 0 : POLLIN;
                if (!client->queue.Empty()) events |= POLLOUT;
                fds.push_back({client->fd, events, 0});
            }
        }
        // While the listener is not watched, no event marks the end of the pause, so the loop
        // looks at the clock every 100 ms.
        const int timeout = paused ? 100 : -1;
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            Report(std::string("TCP server stopped: ") + std::strerror(errno));
            return;
        }
        if (fds[0].revents != 0) {
            // Reading sets the eventfd's counter back to 0; left alone it would keep poll()
            // returning at once.
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(wakeFd_, &count, sizeof count);
        }
        // Runs before the lock is taken, since Accept() locks mutex_ itself and one thread cannot
        // lock a std::mutex twice.
        if (fds[1].revents != 0) Accept();

        std::lock_guard lock(mutex_);
        // Clients accepted just now are not in fds; they are handled next round.
        for (std::size_t i = 2; i < fds.size(); ++i) {
            auto it = clients_.begin();
            while (it != clients_.end() && (*it)->fd != fds[i].fd) ++it;
            if (it == clients_.end()) continue;
            Client& client = **it;
            bool alive = true;
            if ((fds[i].revents & POLLIN) != 0) {
                std::array<char, 512> discard{};
                const ssize_t got = ::recv(client.fd, discard.data(), discard.size(), 0);
                // The end of what it sends is not the end of what it reads.
                if (got == 0) client.sendingSideClosed = true;
                if (got < 0 && errno != EAGAIN && errno != EINTR) {
                    Close(client, "disconnected");
                    alive = false;
                }
            }
            if (alive && (fds[i].revents & (POLLHUP | POLLERR)) != 0) {
                Close(client, "disconnected");
                alive = false;
            }
            if (alive && !client.queue.Empty() && !Flush(client)) {
                Close(client, "connection lost");
                alive = false;
            }
            if (!alive) clients_.erase(it);
        }
        clientCount_ = clients_.size();
    }
}

// After running out of file descriptors, accept waits a second: the waiting
// connection would otherwise fail again at once, as fast as the loop can turn.
bool TcpLineServer::AcceptPaused() {
    return std::chrono::steady_clock::now() < acceptPausedUntil_;
}

void TcpLineServer::Accept() {
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if (!acceptFailureReported_) {
                Report(std::string("cannot accept a TCP client: ") + std::strerror(errno) +
                       "; trying again every second");
                acceptFailureReported_ = true;
            }
            acceptPausedUntil_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            return;
        }
        if (acceptFailureReported_) {
            Report("accepting TCP clients again");
            acceptFailureReported_ = false;
        }
        const std::string peer = PeerName(address);
        std::unique_lock lock(mutex_);
        if (clients_.size() >= kMaxClients) {
            lock.unlock();
            ::close(fd);
            if (refusedUnreported_++ == 0) {
                Report("TCP client " + peer + " refused: " + std::to_string(kMaxClients) +
                       " clients are connected, the most served");
            }
            continue;
        }
        // Lines wait in the client's bounded queue, not in a kernel buffer that
        // grows to megabytes: a slow reader gets fresh lines, not old ones.
        const int sendBuffer = 64 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        clients_.push_back(std::make_unique<Client>(Client{fd, peer}));
        clientCount_ = clients_.size();
        lock.unlock();
        // Of 5 clients refused in a row the first is reported at once; the counter then stands at
        // 5, and the next client admitted brings the message that 4 more were refused.
        if (refusedUnreported_ > 1) {
            Report(std::to_string(refusedUnreported_ - 1) + " more TCP clients refused while " +
                   std::to_string(kMaxClients) + " were connected");
        }
        refusedUnreported_ = 0;
        Report("TCP client " + peer + " connected");
    }
}

// Sends until the queue is empty or the socket takes no more. If 25 of 40 pending bytes go out,
// Consume() is told 25 and the loop goes on. A full socket is no failure: the result is true, and
// Run() waits for POLLOUT.
bool TcpLineServer::Flush(Client& client) {
    while (!client.queue.Empty()) {
        const std::string_view pending = client.queue.Pending();
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
        // would by default end the process.
        const ssize_t sent =
            ::send(client.fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            client.queue.Consume(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// Leaves the Client in clients_ with fd -1, so the caller must remove it. Run() calls this with
// mutex_ held, so the reporter must not call Send(), which would wait for the same lock.
void TcpLineServer::Close(Client& client, const char* why) {
    ::close(client.fd);
    client.fd = -1;
    Report("TCP client " + client.peer + " " + why + "; " +
           std::to_string(client.queue.DroppedLines()) +
           " lines dropped because it read too slowly");
}

}  // namespace skerrow
