#pragma once

// Lines sent as UDP datagrams, one line each, to a host or a broadcast
// address. Non-blocking: a line the kernel cannot take at once is dropped and
// counted, so the bus reader never waits.

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace skerrow {

class UdpLineSender {
public:
    // Told when lines cannot be sent.
    using Reporter = std::function<void(const std::string& message)>;

    // target is HOST:PORT ([v6 address]:PORT for IPv6). nullptr and a message
    // when the host cannot be resolved or no socket is to be had.
    static std::unique_ptr<UdpLineSender> Open(const std::string& target, std::string& error,
                                               Reporter report = {});
    ~UdpLineSender();  // reports the lines that could not be sent
    UdpLineSender(const UdpLineSender&) = delete;
    UdpLineSender& operator=(const UdpLineSender&) = delete;

    void Send(const std::string& line);

private:
    UdpLineSender(int fd, const sockaddr_storage& address, socklen_t length, std::string target,
                  Reporter report);
    void Report(const std::string& message) const;

    int fd_;
    sockaddr_storage address_;
    socklen_t length_;
    std::string target_;
    Reporter report_;
    std::uint64_t sent_ = 0;
    std::uint64_t failed_ = 0;
    int lastError_ = 0;
};

}  // namespace skerrow
