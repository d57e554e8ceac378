/*
 * Receives UDP datagrams on one non-blocking socket and hands each to a callback. Open() does the
 * work that can fail: it splits and checks the text, resolves the address, binds, joins an IPv4
 * group if one is named, and only then builds the object, which owns the socket until its
 * destructor closes it. ReadAll() afterwards empties the socket in limited portions.
 */
#include "network/udp_line_listener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace skerrow {
namespace {

// The largest UDP payload: no datagram is cut.
constexpr std::size_t kDatagramSize = 65536;
// Datagrams a call at most, so that a flood cannot keep the loop to itself.
constexpr int kDatagramsPerCall = 256;

// The checks before std::stoi keep it from throwing: the text is not empty, holds digits only, and
// with at most 5 of them cannot exceed 99999, which fits an int. Port 0 passes, while 65536 does
// not.
bool IsPort(const std::string& text) {
    if (text.empty() || text.size() > 5) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::stoi(text) <= 65535;
}

std::string FormError(const std::string& spec) {
    return "\"" + spec +
           "\" is not PORT or ADDRESS:PORT (a local or multicast address, [address] for IPv6, "
           "and a port from 0 to 65535)";
}

}  // namespace

std::unique_ptr<UdpLineListener> UdpLineListener::Open(const std::string& spec,
                                                       std::string& error) {
    std::string host;
    std::string port = spec;
    // Splitting at the last colon keeps an IPv6 address whole: [::1]:10110 gives host ::1 and port
    // 10110. Without brackets, ::1:10110 leaves the host ::1, whose colons make it ambiguous, so
    // it is refused, as is :10110 with its empty host. No colon at all means a bare port and an
    // empty host.
    if (const std::size_t colon = spec.rfind(':'); colon != std::string::npos) {
        host = spec.substr(0, colon);
        port = spec.substr(colon + 1);
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
            host = host.substr(1, host.size() - 2);
        } else if (host.empty() || host.find(':') != std::string::npos) {
            error = FormError(spec);
            return nullptr;
        }
    }
    if (!IsPort(port)) {
        error = FormError(spec);
        return nullptr;
    }

    addrinfo hints{};
    hints.ai_family = host.empty() ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    int status = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
    if (status != 0 && host.empty()) {  // no IPv6 here: every IPv4 interface
        hints.ai_family = AF_INET;
        status = ::getaddrinfo(nullptr, port.c_str(), &hints, &found);
    }
    if (status != 0) {
        error = "cannot listen for UDP on " + spec + ": " + ::gai_strerror(status);
        return nullptr;
    }
    const int family = found->ai_family;
    int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Words the message before close() can change errno, then releases the socket and the address
    // list. It may be used only until the list is freed further down.
    const auto fail = [&](const char* what) {
        error = "cannot listen for UDP on " + spec + ": " + what + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::freeaddrinfo(found);
        return nullptr;
    };
    if (fd < 0) return fail("");
    // Another program may listen for the same broadcast or group.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (family == AF_INET6 && host.empty()) {
        const int no = 0;  // IPv4 senders too
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    }

    // A multicast group is joined, and the socket bound to the group's port on
    // every interface so that it hears the group whatever the route.
    bool multicast = false;
    if (family == AF_INET) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        multicast = IN_MULTICAST(ntohl(address->sin_addr.s_addr));
        if (multicast) {
            sockaddr_in any = *address;
            any.sin_addr.s_addr = htonl(INADDR_ANY);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
                return fail("");
            ip_mreq group{};
            group.imr_multiaddr = address->sin_addr;
            group.imr_interface.s_addr = htonl(INADDR_ANY);
            if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0)
                return fail("joining the group: ");
        }
    }
    if (!multicast && ::bind(fd, found->ai_addr, found->ai_addrlen) != 0) return fail("");
    ::freeaddrinfo(found);

    // With port 0 the number is known only after bind(), so it is read back from the socket.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    const std::uint16_t boundPort =
        bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port)
                                    : ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port);
    return std::unique_ptr<UdpLineListener>(new UdpLineListener(fd, boundPort));
}

UdpLineListener::~UdpLineListener() {
    ::close(fd_);
}

bool UdpLineListener::ReadAll(const OnDatagram& onDatagram, std::string& error) {
    // The buffer is made at the first call and used again for each datagram, so the callback must
    // copy what it wants to keep.
    if (buffer_.size() < kDatagramSize) buffer_.resize(kDatagramSize);
    for (int i = 0; i < kDatagramsPerCall; ++i) {
        const ssize_t got = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        // Zero is an empty datagram here, not the end of a stream as with TCP; it is counted and
        // handed on as an empty span.
        if (got >= 0) {
            ++datagrams_;
            onDatagram({buffer_.data(), static_cast<std::size_t>(got)});
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        // A port unreachable report from an earlier send of ours cannot come:
        // we never send. Anything else is the socket failing.
        error = std::string("UDP: ") + std::strerror(errno);
        return false;
    }
    // The limit of 256 turns was reached: datagrams still waiting stay in the socket and keep it
    // readable for the next call.
    return true;
}

}  // namespace skerrow
