#pragma once

// What skerrow-log writes for other programs: NMEA 0183 or $STALK sentences,
// or JSON lines, to standard output and to the network.

#include <chrono>
#include <memory>
#include <string>

#include "network/tcp_server.h"
#include "network/udp_sender.h"
#include "seatalk/output/line_formatter.h"
#include "tools/skerrow_log/cli_options.h"

namespace skerrow {

class OutputSink final : public PieceSink {
public:
    // `options.output` is one of the line formats, not the log.
    explicit OutputSink(const CliOptions& options);

    // Starts the TCP server and the UDP sender the options ask for; false with
    // a message for the user when one cannot be had.
    bool OpenNetwork(std::string& error);

    // The time that JSON lines carry from now on.
    void SetTime(std::chrono::system_clock::time_point time) { lines_.SetTime(time); }
    // The text for standard output since the last call, to be taken and cleared.
    std::string& Text() { return text_; }

    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine&) override {}
    void OnDatagram(std::span<const std::uint8_t> bytes) override { lines_.OnDatagram(bytes); }

private:
    void Emit(const std::string& line);

    const CliOptions& options_;
    LineFormatter lines_;
    std::string text_;
    std::unique_ptr<TcpLineServer> server_;
    std::unique_ptr<UdpLineSender> udp_;
};

// The line format of an --output other than the log.
LineFormat LineFormatOf(OutputFormat output);

}  // namespace skerrow
