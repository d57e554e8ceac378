// The TCP server under what clients and the system do to it: clients that
// half-close, more clients than it serves, and a process out of descriptors.
#include "network/tcp_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/free_port.h"

namespace skerrow {
namespace {

using namespace std::chrono_literals;

struct Messages {
    std::mutex mutex;
    std::vector<std::string> all;

    TcpLineServer::Reporter Reporter() {
        return [this](const std::string& m) {
            std::lock_guard lock(mutex);
            all.push_back(m);
        };
    }
    int Count(const std::string& part) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& m : all) n += m.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

int ConnectSocket(int fd, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

int Connect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ConnectSocket(fd, port) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// What arrives within `limit`; stops at the end of the connection.
std::string Receive(int fd, std::size_t want, std::chrono::milliseconds limit = 5s) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// True when the server ended the connection (EOF or reset) within `limit`.
bool ClosedByServer(int fd, std::chrono::milliseconds limit = 5s) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, 0) <= 0;
}

// A client that shuts down its sending side, as nc does when its input ends,
// still wants what the server sends.
TEST(TcpServer, AHalfClosedClientKeepsReceiving) {
    Messages messages;
    std::string error;
    const std::uint16_t port = testing::FreePort();
    auto server = TcpLineServer::Start(port, error, messages.Reporter());
    ASSERT_TRUE(server) << error;
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(Eventually([&] { return server->ClientCount() == 1; }));
    ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
    std::this_thread::sleep_for(100ms);  // the server sees the end of its input
    server->Send("$IIMTW,16.5,C*11\r\n");
    server->Send("$IIMTW,16.6,C*12\r\n");
    EXPECT_EQ(Receive(fd, 36), "$IIMTW,16.5,C*11\r\n$IIMTW,16.6,C*12\r\n");
    EXPECT_EQ(server->ClientCount(), 1u);
    EXPECT_EQ(messages.Count("disconnected"), 0);
    ::close(fd);
}

// Past the limit a client is refused at once and reported once; when one
// leaves, the next is served and the refusals in between are counted.
TEST(TcpServer, ClientsPastTheLimitAreRefusedAndReported) {
    Messages messages;
    std::string error;
    const std::uint16_t port = testing::FreePort();
    auto server = TcpLineServer::Start(port, error, messages.Reporter());
    ASSERT_TRUE(server) << error;
    std::vector<int> clients;
    for (std::size_t i = 0; i < TcpLineServer::kMaxClients; ++i) {
        clients.push_back(Connect(port));
        ASSERT_GE(clients.back(), 0);
    }
    ASSERT_TRUE(Eventually([&] { return server->ClientCount() == TcpLineServer::kMaxClients; }));
    for (int i = 0; i < 3; ++i) {
        const int refused = Connect(port);
        ASSERT_GE(refused, 0);  // the kernel completes it; the server closes it
        EXPECT_TRUE(ClosedByServer(refused));
        ::close(refused);
    }
    EXPECT_EQ(messages.Count("refused: 64 clients are connected"), 1);
    EXPECT_EQ(server->ClientCount(), TcpLineServer::kMaxClients);

    // A client gone looks like one that half-closed until the next line fails.
    ::close(clients.back());
    clients.pop_back();
    server->Send("$IIMTW,16.4,C*16\r\n");
    ASSERT_TRUE(Eventually([&] { return server->ClientCount() < TcpLineServer::kMaxClients; }));
    clients.push_back(Connect(port));
    ASSERT_TRUE(Eventually([&] { return server->ClientCount() == TcpLineServer::kMaxClients; }));
    EXPECT_EQ(messages.Count("2 more TCP clients refused"), 1);
    server->Send("$IIMTW,16.5,C*11\r\n");
    EXPECT_EQ(Receive(clients.back(), 18), "$IIMTW,16.5,C*11\r\n");
    EXPECT_EQ(Receive(clients.front(), 36), "$IIMTW,16.4,C*16\r\n$IIMTW,16.5,C*11\r\n");
    for (const int fd : clients) ::close(fd);
}

// Out of file descriptors, accept fails for as long as the client waits:
// said once, tried again a second later, not in a loop; served once there
// are descriptors again.
TEST(TcpServer, OutOfDescriptorsIsSaidOnceAndTriedAgainLater) {
    Messages messages;
    std::string error;
    const std::uint16_t port = testing::FreePort();
    auto server = TcpLineServer::Start(port, error, messages.Reporter());
    ASSERT_TRUE(server) << error;
    const int waiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(waiting, 0);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // No descriptor above the ones open now: the server's accept must fail.
    const int probe = ::dup(0);
    ASSERT_GE(probe, 0);
    ::close(probe);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const int connected = ConnectSocket(waiting, port);
    std::this_thread::sleep_for(1500ms);
    const int failures = messages.Count("cannot accept a TCP client");
    const std::size_t served = server->ClientCount();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_EQ(connected, 0);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(served, 0u);
    EXPECT_TRUE(Eventually([&] { return server->ClientCount() == 1; }, 3s));
    EXPECT_EQ(messages.Count("accepting TCP clients again"), 1);
    ::close(waiting);
}

}  // namespace
}  // namespace skerrow
