/*
 * Drives UdpLineListener over real loopback sockets. One test opens it on a port the system picks,
 * sends datagrams to that port and reads them back through ReadAll; the other gives Open specs it
 * must refuse and checks the error text. The kernel's socket buffer holds the datagrams between
 * SendTo and ReadDatagrams, so sending and receiving run one after the other on a single thread.
 */
#include "network/udp_line_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace skerrow {
namespace {

void SendTo(const char* address, std::uint16_t port, const std::string& datagram) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &to.sin_addr);
    to.sin_port = htons(port);
    EXPECT_EQ(::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to),
              static_cast<ssize_t>(datagram.size()));
    ::close(fd);
}

std::vector<std::string> ReadDatagrams(UdpLineListener& listener, std::size_t count) {
    std::vector<std::string> datagrams;
    std::string error;
    // At most 100 polls of 50 ms, about five seconds, so a lost datagram ends in a short vector
    // and a failed comparison, not a hang. The size is looked at only between ReadAll calls, so
    // the result can hold more than count.
    for (int wait = 0; wait < 100 && datagrams.size() < count; ++wait) {
        pollfd watch{listener.Fd(), POLLIN, 0};
        ::poll(&watch, 1, 50);
        EXPECT_TRUE(listener.ReadAll(
            [&](std::span<const std::uint8_t> d) { datagrams.emplace_back(d.begin(), d.end()); },
            error));
    }
    return datagrams;
}

TEST(UdpLineListener, HandsOnEachDatagramWhole) {
    // PORT listens on every interface, IPv4 senders included; ADDRESS:PORT on one.
    for (const std::string spec : {"0", "127.0.0.1:0"}) {
        std::string error;
        const auto listener = UdpLineListener::Open(spec, error);
        ASSERT_NE(listener, nullptr) << spec << ": " << error;
        // Port 0 in the spec leaves the choice to the system; without the number actually bound
        // the sends below would have no target.
        ASSERT_NE(listener->Port(), 0);
        const std::string two = "$STALK,00,02,60,3F,01*1D\r\n$STALK,20,01,AF,01\r\n";
        // Below the 65,507 bytes an IPv4 UDP datagram can carry, so sendto takes it in one piece,
        // yet long enough to show a receive buffer that cuts.
        const std::string big(60000, 'x');
        SendTo("127.0.0.1", listener->Port(), two);
        SendTo("127.0.0.1", listener->Port(), "$STALK,10,01,00,20");
        SendTo("127.0.0.1", listener->Port(), big);
        const auto datagrams = ReadDatagrams(*listener, 3);
        EXPECT_EQ(datagrams, (std::vector<std::string>{two, "$STALK,10,01,00,20", big})) << spec;
        EXPECT_EQ(listener->DatagramsRead(), 3u);
    }
}

TEST(UdpLineListener, RefusesWhatIsNotAPortOrAnAddressAndPort) {
    for (const char* spec :
         {"", "x", "70000", "127.0.0.1:", ":10110", "::1:10110", "no.such.host.invalid:10110"}) {
        std::string error;
        EXPECT_EQ(UdpLineListener::Open(spec, error), nullptr) << spec;
        EXPECT_FALSE(error.empty()) << spec;
    }
    // A port another socket holds without sharing it.
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The zeroed sin_port lets bind pick a free port; getsockname then reads it back for the spec.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    std::string error;
    const std::string taken = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    EXPECT_EQ(UdpLineListener::Open(taken, error), nullptr);
    EXPECT_NE(error.find("cannot listen for UDP on " + taken), std::string::npos) << error;
    ::close(holder);
}

}  // namespace
}  // namespace skerrow
