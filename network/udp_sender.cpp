/*
 * Sends each line as one UDP datagram to an address resolved once, in Open(). Send() tries the
 * line a single time and counts the outcome; the reporter hears of a new kind of error at once and
 * of the totals from the destructor, if lines failed.
 */
#include "network/udp_sender.h"

#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skerrow {

std::unique_ptr<UdpLineSender> UdpLineSender::Open(const std::string& target, std::string& error,
                                                   Reporter report) {
    // The last colon divides host and port, so the colons inside [::1]:10110 stay with the host,
    // which then loses its brackets because getaddrinfo() does not take them.
    const auto colon = target.rfind(':');
    std::string host = target.substr(0, colon);
    const std::string port = target.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); status != 0) {
        error = "cannot send UDP to " + target + ": " + ::gai_strerror(status);
        return nullptr;
    }
    const int fd = ::socket(found->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "cannot send UDP to " + target + ": " + std::strerror(errno);
        ::freeaddrinfo(found);
        return nullptr;
    }
    const int yes = 1;  // a broadcast address such as 192.168.1.255 is allowed
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    sockaddr_storage address{};
    // The address is copied because freeaddrinfo() releases the list it lies in, while Send()
    // needs it for the life of the object.
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    const socklen_t length = found->ai_addrlen;
    ::freeaddrinfo(found);
    return std::unique_ptr<UdpLineSender>(
        new UdpLineSender(fd, address, length, target, std::move(report)));
}

UdpLineSender::UdpLineSender(int fd, const sockaddr_storage& address, socklen_t length,
                             std::string target, Reporter report)
    : fd_(fd),
      address_(address),
      length_(length),
      target_(std::move(target)),
      report_(std::move(report)) {}

void UdpLineSender::Report(const std::string& message) const {
    if (report_) report_(message);
}

UdpLineSender::~UdpLineSender() {
    ::close(fd_);
    if (failed_ > 0) {
        Report("UDP to " + target_ + ": " + std::to_string(sent_) + " lines sent, " +
               std::to_string(failed_) + " not sent (last error: " + std::strerror(lastError_) +
               ")");
    }
}

void UdpLineSender::Send(const std::string& line) {
    const ssize_t sent = ::sendto(fd_, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address_), length_);
    if (sent == static_cast<ssize_t>(line.size())) {
        ++sent_;
        return;
    }
    // Kept in a variable because the reporter may change errno before it is stored.
    const int error = errno;
    // If 100 lines in a row fail with the same error, one message goes out and failed_ reaches
    // 100. failed_ is not reset by a success, so the same error coming back later stays silent
    // too.
    if (failed_ == 0 || error != lastError_) {
        Report("UDP to " + target_ + ": " + std::strerror(error));
    }
    ++failed_;
    lastError_ = error;
}

}  // namespace skerrow
