#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "network/tcp_server.h"
#include "seatalk/framing/log_pieces.h"
#include "seatalk/output/line_formatter.h"

namespace skerrow {

// The window's run shared on the network: while on, every complete datagram
// becomes lines in the chosen format for the TCP clients, the same lines
// skerrow-log serves; while off, it does nothing. The server writes on its
// own thread with a bounded queue per client, so the window never waits for
// the network.
class NetworkShare final : public PieceSink {
public:
    // Listens on `port` on every interface; false with a message for the user
    // when the port cannot be had, and then nothing changes.
    bool Start(LineFormat format, std::uint16_t port, std::string& error);
    // Closes the clients and the port.
    void Stop();

    bool Sharing() const { return server_ != nullptr; }
    LineFormat Format() const { return formatter_ ? formatter_->Format() : LineFormat::Nmea0183; }
    std::uint16_t Port() const { return port_; }
    std::size_t Clients() const { return server_ ? server_->ClientCount() : 0; }
    std::uint64_t DroppedLines() const { return server_ ? server_->DroppedLines() : 0; }

    // The time that JSON lines carry from now on.
    void SetTime(std::chrono::system_clock::time_point time);

    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine&) override {}
    void OnDatagram(std::span<const std::uint8_t> bytes) override;

private:
    std::unique_ptr<TcpLineServer> server_;
    std::optional<LineFormatter> formatter_;
    std::uint16_t port_ = 0;
};

}  // namespace skerrow
