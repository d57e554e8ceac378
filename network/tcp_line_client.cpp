/*
 * Keeps one TCP connection to a target alive from the caller's own loop. NextWait says which
 * descriptor or time to wait for, and Service then does what is due: start an attempt, complete or
 * time out a connect, or read. An attempt looks the name up on the caller's thread and tries the
 * addresses found in turn. Every failure that ends an attempt or a connection goes through Fail,
 * which sets the time of the next attempt with a growing delay.
 */
#include "network/tcp_line_client.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace skerrow {
namespace {

// Together with the limit below, one Service call takes in at most 16 times 64 KiB, which is 1
// MiB.
constexpr std::size_t kReadSize = 64 * 1024;
// Reads a call at most, so that a fast server cannot keep the loop to itself.
constexpr int kReadsPerService = 16;

// HOST and PORT of HOST:PORT or [IPv6]:PORT; false when the form is wrong.
bool SplitTarget(const std::string& target, std::string& host, std::string& port) {
    // The last colon separates the port: [::1]:4000 gives [::1] and 4000, while ::1:4000 leaves
    // ::1 as the host and is refused below for lacking brackets.
    const std::size_t colon = target.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = target.substr(0, colon);
    port = target.substr(colon + 1);
    if (host.front() == '[') {
        // Fewer than three characters would be empty brackets.
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return false;  // an IPv6 address needs its brackets
    }
    // Five digits at most keep std::stoi within the range of int.
    if (port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int number = std::stoi(port);
    return number >= 1 && number <= 65535;
}

// A peer that vanishes without closing (a gateway whose Wi-Fi dropped) is
// noticed within about 25 s instead of never: a quiet bus sends nothing.
void KeepAlive(int fd) {
    const int yes = 1;
    // The first probe goes out after 10 s of silence and three unanswered ones 5 s apart end the
    // connection: 10 + 3 * 5 = 25 s.
    const int idle = 10;
    const int interval = 5;
    const int count = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &yes, sizeof yes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

std::string LocalClockTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace

// The first retry time is the clock's epoch, already past, so the first Service call starts an
// attempt without delay.
TcpLineClient::TcpLineClient(std::string target, Reporter report, BackOff backOff)
    : target_(std::move(target)),
      report_(std::move(report)),
      backOff_(backOff),
      retryAt_(Clock::time_point{}),
      nextDelay_(backOff.first) {
    SplitTarget(target_, host_, port_);
}

TcpLineClient::~TcpLineClient() {
    CloseSocket();
}

bool TcpLineClient::CheckTarget(const std::string& target, std::string& error) {
    std::string host;
    std::string port;
    if (SplitTarget(target, host, port)) return true;
    error = "\"" + target +
            "\" is not HOST:PORT (a host name or address, [address] for IPv6, and a port from 1 "
            "to 65535)";
    return false;
}

// True only when a read found the connection ended; a failed attempt to connect gives false.
bool TcpLineClient::Service(const OnBytes& onBytes) {
    if (fd_ < 0 && retryAt_ && Clock::now() >= *retryAt_) StartAttempt();
    if (fd_ >= 0 && connecting_) {
        pollfd watch{fd_, POLLOUT, 0};
        // The zero timeout makes this a mere look. An error also wakes the poll, so a result says
        // only that the connect is over; FinishAttempt finds out how it went.
        if (::poll(&watch, 1, 0) > 0) {
            FinishAttempt();
        } else if (Clock::now() >= deadline_) {
            std::string reason = "no answer";
            if (!TryNextAddress(reason)) Fail(reason);
        }
    }
    // Tested afresh rather than in an else, so a connect completed just above is read from in the
    // same call.
    if (fd_ >= 0 && !connecting_) return !ReadAll(onBytes);
    return false;
}

TcpLineClient::Wait TcpLineClient::NextWait() const {
    if (fd_ >= 0) {
        // A pending connect is reported by writability and needs the deadline as well, or a silent
        // peer would never be given up.
        if (connecting_) return {fd_, true, deadline_};
        return {fd_, false, std::nullopt};
    }
    return {-1, false, retryAt_};
}

std::string TcpLineClient::StateText() const {
    switch (state_) {
        case State::Connecting:
            return "connecting";
        case State::Connected:
            return "connected";
        case State::Lost:
            return "lost at " + LocalClockTime(lostAt_) + ", retrying";
    }
    return {};
}

void TcpLineClient::StartAttempt() {
    // Stays empty while an attempt or connection lasts; Fail sets it again.
    retryAt_.reset();
    // Only the first attempt is announced. Later ones leave the state at Lost, so the text goes on
    // saying since when.
    if (!reported_) ChangeState(State::Connecting, "");
    addresses_.clear();
    nextAddress_ = 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int status = ::getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found);
        status != 0) {
        Fail(::gai_strerror(status));
        return;
    }
    for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(at->ai_addr);
        // Copied because the list is freed below, while later addresses may be needed in a later
        // Service call.
        addresses_.emplace_back(bytes, bytes + at->ai_addrlen);
    }
    ::freeaddrinfo(found);
    std::string reason = "no address";
    if (!TryNextAddress(reason)) Fail(reason);
}

// Starts a connect to the next address that accepts one. False means none is left; the reason is
// then the last error met here, or the caller's own if there was no address to try.
bool TcpLineClient::TryNextAddress(std::string& reason) {
    CloseSocket();
    while (nextAddress_ < addresses_.size()) {
        // The index moves on before the attempt, so a failure cannot lead back to the same
        // address.
        const std::vector<std::uint8_t>& address = addresses_[nextAddress_++];
        const auto* socketAddress = reinterpret_cast<const sockaddr*>(address.data());
        fd_ = ::socket(socketAddress->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            reason = std::strerror(errno);
            continue;
        }
        const int result = ::connect(fd_, socketAddress, static_cast<socklen_t>(address.size()));
        if (result == 0 || errno == EINPROGRESS) {
            connecting_ = true;
            // Each address gets the full timeout of its own.
            deadline_ = Clock::now() + backOff_.connectTimeout;
            // A connect that succeeds at once takes the same path as one that completes later.
            if (result == 0) FinishAttempt();
            return true;
        }
        reason = std::strerror(errno);
        CloseSocket();
    }
    return false;
}

void TcpLineClient::FinishAttempt() {
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the outcome of a non-blocking connect, and reading it clears it.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        std::string reason = std::strerror(error);
        if (!TryNextAddress(reason)) Fail(reason);
        return;
    }
    connecting_ = false;
    KeepAlive(fd_);
    // Only a completed connection brings the delay back to its first value.
    nextDelay_ = backOff_.first;
    ChangeState(State::Connected, "");
}

void TcpLineClient::Fail(const std::string& reason) {
    CloseSocket();
    // Repeated failures within one outage are not reported again, and lostAt_ keeps the time of
    // the first. It is set before ChangeState, which puts it into the message.
    if (state_ != State::Lost) {
        lostAt_ = std::chrono::system_clock::now();
        ChangeState(State::Lost, reason);
    }
    retryAt_ = Clock::now() + nextDelay_;
    // Doubles up to the limit: a first delay of 1 s with a longest of 30 s would give 1, 2, 4, 8,
    // 16, 30 and then 30 each time.
    nextDelay_ = std::min(nextDelay_ * 2, backOff_.longest);
}

// False means Fail has already closed the socket and planned the retry.
bool TcpLineClient::ReadAll(const OnBytes& onBytes) {
    if (buffer_.size() < kReadSize) buffer_.resize(kReadSize);
    for (int i = 0; i < kReadsPerService; ++i) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got > 0) {
            bytesRead_ += static_cast<std::uint64_t>(got);
            onBytes({buffer_.data(), static_cast<std::size_t>(got)});
            continue;
        }
        if (got == 0) {
            Fail("closed by the other end");
            return false;
        }
        // An interrupted read still uses up one of the rounds.
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        Fail(std::strerror(errno));
        return false;
    }
    // Bytes may still be waiting; the socket then stays readable and the next Service call goes
    // on.
    return true;
}

void TcpLineClient::ChangeState(State state, const std::string& detail) {
    state_ = state;
    reported_ = true;
    if (!report_) return;
    std::string message = target_ + ": " + StateText();
    if (!detail.empty()) message += " (" + detail + ")";
    report_(message);
}

void TcpLineClient::CloseSocket() {
    if (fd_ >= 0) ::close(fd_);
    // Resetting the descriptor makes a repeated call harmless, which Fail relies on when
    // TryNextAddress has closed the socket before it.
    fd_ = -1;
    connecting_ = false;
}

}  // namespace skerrow
