#include "tools/skerrow_log/output_sink.h"

#include "seatalk/output/stalk_sentences.h"

namespace skerrow {

OutputSink::OutputSink(const CliOptions& options)
    : options_(options), format_(options.output), log_(options.lineFeedOnly) {}

bool OutputSink::OpenNetwork(std::string& error) {
    if (options_.servePort) {
        server_ = TcpLineServer::Start(*options_.servePort, error);
        if (!server_) return false;
    }
    if (options_.udpTarget) {
        udp_ = UdpLineSender::Open(*options_.udpTarget, error);
        if (!udp_) return false;
    }
    return true;
}

void OutputSink::OnTrace(std::string_view entries) {
    if (format_ == OutputFormat::Log) log_.OnTrace(entries);
}

void OutputSink::OnLineBreak() {
    if (format_ == OutputFormat::Log) log_.OnLineBreak();
}

void OutputSink::OnDatagramLine(const DatagramLine& line) {
    if (format_ == OutputFormat::Log) log_.OnDatagramLine(line);
}

void OutputSink::OnDatagram(std::span<const std::uint8_t> bytes) {
    switch (format_) {
        case OutputFormat::Log:
        case OutputFormat::Json:  // written by the JSON lines writer, not here
            log_.OnDatagram(bytes);
            break;
        case OutputFormat::Stalk:
            Emit(StalkSentence(bytes));
            break;
        case OutputFormat::Nmea0183:
            for (const auto& sentence : nmea_.Translate(bytes)) Emit(sentence);
            break;
    }
}

void OutputSink::Emit(const std::string& sentence) {
    if (!options_.quiet) sentences_ += sentence;
    if (server_) server_->Send(sentence);
    if (udp_) udp_->Send(sentence);
}

}  // namespace skerrow
