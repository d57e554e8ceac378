#pragma once

// The run's lines for other programs: NMEA 0183 or $STALK sentences, or JSON
// objects, one a line, for every complete datagram, to standard output (the
// run's text), TCP clients and a UDP target. skerrow-log starts it from its
// options for the whole run; the window starts and stops it from its share
// panel. While stopped it does nothing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "network/tcp_server.h"
#include "network/udp_sender.h"
#include "seatalk/framing/log_pieces.h"
#include "seatalk/output/line_formatter.h"

namespace skerrow {

// Where the lines go.
struct LineTargets {
    bool text = false;                     // the run's text (skerrow-log's standard output)
    std::optional<std::uint16_t> tcpPort;  // served on every interface
    std::optional<std::string> udpTarget;  // HOST:PORT
    // Connections, disconnections and dropped lines, in words.
    std::function<void(const std::string& message)> report;
};

class LineOutput final : public PieceSink {
public:
    // Opens the TCP server and the UDP sender the targets name; false with a
    // message for the user when one cannot be had, and then nothing changes.
    // Replaces whatever ran before.
    bool Start(LineFormat format, LineTargets targets, std::string& error);
    // Closes the clients, the port and the sender.
    void Stop();

    bool Active() const { return formatter_.has_value(); }
    LineFormat Format() const { return formatter_ ? formatter_->Format() : LineFormat::Nmea0183; }
    std::uint16_t Port() const { return server_ ? port_ : 0; }
    bool Serving() const { return server_ != nullptr; }
    std::size_t Clients() const { return server_ ? server_->ClientCount() : 0; }
    std::uint64_t DroppedLines() const { return server_ ? server_->DroppedLines() : 0; }

    // The time that JSON lines carry from now on.
    void SetTime(std::chrono::system_clock::time_point time) {
        if (formatter_) formatter_->SetTime(time);
    }
    // The lines for the run's text since the last call, to be taken and cleared.
    std::string& Text() { return text_; }

    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine&) override {}
    void OnDatagram(std::span<const std::uint8_t> bytes) override {
        if (formatter_) formatter_->OnDatagram(bytes);
    }

private:
    void Emit(const std::string& line);

    std::optional<LineFormatter> formatter_;
    bool toText_ = false;
    std::string text_;
    std::unique_ptr<TcpLineServer> server_;
    std::unique_ptr<UdpLineSender> udp_;
    std::uint16_t port_ = 0;
};

}  // namespace skerrow
