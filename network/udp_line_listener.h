#pragma once

// Lines received as UDP datagrams, as gateways and Raspberry Pi scripts send
// $STALK to a port (often broadcast): each datagram holds one or more whole
// lines. Listens on PORT (every interface) or ADDRESS:PORT (one local
// address, or a multicast group, which it joins). Non-blocking: the owner's
// loop waits for Fd() to be readable, then calls ReadAll().

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace skerrow {

class UdpLineListener {
public:
    // Takes one datagram's bytes.
    using OnDatagram = std::function<void(std::span<const std::uint8_t> datagram)>;

    // spec is PORT or ADDRESS:PORT ([IPv6]:PORT). nullptr and a message when
    // the form is wrong or the port cannot be had.
    static std::unique_ptr<UdpLineListener> Open(const std::string& spec, std::string& error);
    ~UdpLineListener();
    UdpLineListener(const UdpLineListener&) = delete;
    UdpLineListener& operator=(const UdpLineListener&) = delete;

    int Fd() const { return fd_; }
    // The port listened on (the kernel's pick when asked for port 0).
    std::uint16_t Port() const { return port_; }
    // Hands on every datagram waiting. False with `error` set when the socket
    // failed.
    bool ReadAll(const OnDatagram& onDatagram, std::string& error);
    std::uint64_t DatagramsRead() const { return datagrams_; }

private:
    UdpLineListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}

    int fd_;
    std::uint16_t port_;
    std::uint64_t datagrams_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace skerrow
