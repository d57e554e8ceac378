#include "web/web_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "web/web_service.h"

namespace skerrow {
namespace {

using namespace std::chrono_literals;

// A plain blocking client socket, so that the tests say byte for byte what
// the server gets: requests no browser would send, and clients that stop
// reading.
class Client {
public:
    explicit Client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { Close(); }
    Client(Client&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), connected_(other.connected_) {}
    Client(const Client&) = delete;

    bool Connected() const { return connected_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool Send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // What arrives until the server closes, `stopAt` is seen, or 5 s pass.
    std::string Read(const std::string& stopAt = "") {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
            if (!stopAt.empty() && got.find(stopAt) != std::string::npos) break;
        }
        return got;
    }
    // A WebSocket of the page: true once the server has switched.
    bool OpenLive(const std::string& path = "/live") {
        return Send("GET " + path +
                    " HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                    "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: "
                    "dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n") &&
               Read("\r\n\r\n").starts_with("HTTP/1.1 101");
    }

private:
    int fd_;
    bool connected_ = false;
};

std::string Get(std::uint16_t port, const std::string& target, const std::string& method = "GET") {
    Client client(port);
    client.Send(method + " " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    return client.Read();
}

std::string StatusLine(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

bool HasPolicy(const std::string& response) {
    return response.find(
               "\r\nContent-Security-Policy: " + WebServer::kContentSecurityPolicy.toStdString() +
               "\r\n") != std::string::npos;
}

// AddressSanitizer's shadow memory and quarantine, and valgrind's own memory
// and the freed blocks it holds back (20 MB by default), make the process's
// size say nothing of what the server keeps: the bound is checked without
// them. (bench/web_page_load measures skerrow-log's over ten minutes.)
bool MemoryMeasurable() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("vgpreload") != std::string::npos) return false;
    }
    return true;
#endif
}

std::size_t ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
    }
    return 0;
}

// An update of about `rowCount` rows of a few hundred bytes each.
WebSnapshot BigSnapshot(int rowCount, double seconds) {
    WebSnapshot snapshot;
    snapshot.busSeconds = seconds;
    for (int i = 0; i < rowCount; ++i) {
        WebRow& row = snapshot.rows.emplace_back();
        row.command = static_cast<std::uint8_t>(i);
        row.name = std::string(200, 'n');
        row.lastBytes.assign(18, 0xAB);
        row.changed.assign(18, true);
    }
    snapshot.newLines.push_back({static_cast<std::uint64_t>(seconds * 1000), "a line"});
    return snapshot;
}

class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(service_.Start("127.0.0.1", 0, error, 5ms)) << error;
        port_ = service_.Port();
    }
    // Until the server has counted `pages` open pages (it counts at each send).
    bool WaitForPages(int pages) {
        for (int i = 0; i < 500 && service_.Pages() != pages; ++i) {
            service_.Publish(WebSnapshot{});
            std::this_thread::sleep_for(10ms);
        }
        return service_.Pages() == pages;
    }

    WebService service_;
    std::uint16_t port_ = 0;
};

TEST_F(WebServerTest, ServesOnlyItsOwnFilesEveryAnswerWithThePolicy) {
    const struct {
        std::string method;
        std::string target;
        std::string status;
        std::string type;
    } cases[] = {
        {"GET", "/", "HTTP/1.1 200 OK", "text/html; charset=utf-8"},
        {"GET", "/app.js", "HTTP/1.1 200 OK", "text/javascript; charset=utf-8"},
        {"GET", "/chart.js", "HTTP/1.1 200 OK", "text/javascript; charset=utf-8"},
        {"GET", "/style.css", "HTTP/1.1 200 OK", "text/css; charset=utf-8"},
        {"GET", "/index.html", "HTTP/1.1 404 Not Found", ""},
        {"GET", "/live", "HTTP/1.1 404 Not Found", ""},
        {"GET", "/etc/passwd", "HTTP/1.1 404 Not Found", ""},
        {"GET", "/../../../../etc/passwd", "HTTP/1.1 404 Not Found", ""},
        {"GET", "/%2e%2e/%2e%2e/etc/passwd", "HTTP/1.1 404 Not Found", ""},
        {"GET", "/..%2f..%2fetc%2fpasswd", "HTTP/1.1 404 Not Found", ""},
        {"GET", "//etc/passwd", "HTTP/1.1 404 Not Found", ""},
        {"GET", "/CMakeLists.txt", "HTTP/1.1 404 Not Found", ""},
        {"GET", "http://elsewhere/../etc/passwd", "HTTP/1.1 404 Not Found", ""},
        {"POST", "/", "HTTP/1.1 405 Method Not Allowed", ""},
        {"PUT", "/app.js", "HTTP/1.1 405 Method Not Allowed", ""},
        {"DELETE", "/", "HTTP/1.1 405 Method Not Allowed", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        const std::string response = Get(port_, c.target, c.method);
        EXPECT_EQ(StatusLine(response), c.status);
        EXPECT_TRUE(HasPolicy(response));
        if (!c.type.empty()) {
            EXPECT_NE(response.find("\r\nContent-Type: " + c.type + "\r\n"), std::string::npos);
        }
        EXPECT_EQ(response.find("root:"), std::string::npos);
    }
    // A WebSocket elsewhere than /live is refused too.
    Client other(port_);
    EXPECT_FALSE(other.OpenLive("/../live"));
}

TEST_F(WebServerTest, AHugeRequestHeaderIsRefusedAndTheServerGoesOn) {
    {
        Client client(port_);
        client.Send("GET / HTTP/1.1\r\nHost: x\r\nX-Big: ");
        // Sending stops when the server has closed the connection.
        const std::string chunk(64 * 1024, 'a');
        for (int i = 0; i < 64 && client.Send(chunk); ++i) {
        }
        const auto start = std::chrono::steady_clock::now();
        const std::string response = client.Read();
        EXPECT_FALSE(response.starts_with("HTTP/1.1 200")) << StatusLine(response);
        // Closed by the server, not left holding one of the pages' places.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 9s);
    }
    EXPECT_EQ(StatusLine(Get(port_, "/")), "HTTP/1.1 200 OK");
}

TEST_F(WebServerTest, TheThirtyThirdClientGets503UntilOneLeaves) {
    std::vector<Client> pages;
    for (int i = 0; i < WebServer::kMaxClients; ++i) {
        pages.emplace_back(port_);
        ASSERT_TRUE(pages.back().OpenLive()) << "page " << i;
    }
    ASSERT_TRUE(WaitForPages(WebServer::kMaxClients));
    const std::string refused = Get(port_, "/");
    EXPECT_EQ(StatusLine(refused), "HTTP/1.1 503 Service Unavailable");
    EXPECT_TRUE(HasPolicy(refused));
    Client oneMore(port_);
    EXPECT_FALSE(oneMore.OpenLive());

    pages.front().Close();
    ASSERT_TRUE(WaitForPages(WebServer::kMaxClients - 1));
    EXPECT_EQ(StatusLine(Get(port_, "/")), "HTTP/1.1 200 OK");
}

TEST_F(WebServerTest, APageThatStopsReadingLosesItsOldestUpdatesNotTheServersMemory) {
    Client slow(port_);
    ASSERT_TRUE(slow.OpenLive());
    ASSERT_TRUE(WaitForPages(1));
    const std::size_t before = ResidentKilobytes();
    // 2000 updates of about 60 KB (120 MB if they were all kept), and more
    // until a hundred were dropped, however slow the build.
    for (int i = 0; i < 20000 && (i < 2000 || service_.DroppedUpdates() < 100); ++i) {
        service_.Publish(BigSnapshot(200, i));
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_GE(service_.DroppedUpdates(), 100u);
    if (MemoryMeasurable()) {
        EXPECT_LT(ResidentKilobytes(), before + 20 * 1024);
    }
    // Another page is served as usual meanwhile.
    Client fresh(port_);
    ASSERT_TRUE(fresh.OpenLive());
    EXPECT_NE(fresh.Read("\"type\":\"update\"").find("\"type\":\"update\""), std::string::npos);
}

TEST_F(WebServerTest, AThousandConnectionsOpenedAndDroppedLeaveNothingBehind) {
    const std::size_t before = ResidentKilobytes();
    for (int i = 0; i < 1000; ++i) {
        Client client(port_);
        ASSERT_TRUE(client.Connected());
        if (i % 2 == 0) {
            ASSERT_TRUE(client.OpenLive());
        }
    }
    ASSERT_TRUE(WaitForPages(0));
    if (MemoryMeasurable()) {
        EXPECT_LT(ResidentKilobytes(), before + 20 * 1024);
    }
    // Every slot is free again.
    std::vector<Client> pages;
    for (int i = 0; i < WebServer::kMaxClients; ++i) {
        pages.emplace_back(port_);
        ASSERT_TRUE(pages.back().OpenLive()) << "page " << i;
    }
}

}  // namespace
}  // namespace skerrow
