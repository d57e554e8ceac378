#pragma once

// What skerrow-log writes: the log text, or sentences for other programs
// (NMEA 0183 or $STALK) to standard output and to the network.

#include <memory>
#include <string>

#include "seatalk/framing/log_text_writer.h"
#include "seatalk/output/nmea0183_sentences.h"
#include "tools/skerrow_log/cli_options.h"
#include "tools/skerrow_log/tcp_server.h"
#include "tools/skerrow_log/udp_sender.h"

namespace skerrow {

class OutputSink final : public PieceSink {
public:
    explicit OutputSink(const CliOptions& options);

    // Starts the TCP server and the UDP sender the options ask for; false with
    // a message for the user when one cannot be had.
    bool OpenNetwork(std::string& error);

    // The text for standard output since the last call, to be taken and cleared.
    std::string& Text() { return format_ == OutputFormat::Log ? log_.Text() : sentences_; }

    void OnTrace(std::string_view entries) override;
    void OnLineBreak() override;
    void OnDatagramLine(const DatagramLine& line) override;
    void OnDatagram(std::span<const std::uint8_t> bytes) override;

private:
    void Emit(const std::string& sentence);

    const CliOptions& options_;
    OutputFormat format_;
    LogTextWriter log_;
    Nmea0183Translator nmea_;
    std::string sentences_;
    std::unique_ptr<TcpLineServer> server_;
    std::unique_ptr<UdpLineSender> udp_;
};

}  // namespace skerrow
