/*
 * Turns datagrams into lines and hands each line to the standard output text, a TCP server and a
 * UDP sender. The formatter receives the datagrams and has Emit as its callback. The network
 * targets exist only after OpenNetwork, so earlier lines reach the text alone. The options are
 * held by reference and must outlive the sink.
 */
#include "tools/skerrow_log/output_sink.h"

#include "tools/skerrow_log/network_report.h"

namespace skerrow {

LineFormat LineFormatOf(OutputFormat output) {
    switch (output) {
        case OutputFormat::Stalk:
            return LineFormat::Stalk;
        case OutputFormat::Json:
            return LineFormat::Json;
        case OutputFormat::Influx:
            return LineFormat::Influx;
        case OutputFormat::Log:
        case OutputFormat::Csv:
        case OutputFormat::Gpx:
        case OutputFormat::Nmea0183:
            break;
    }
    // Log, Csv and Gpx are no line formats and end here too.
    return LineFormat::Nmea0183;
}

OutputSink::OutputSink(const CliOptions& options)
    : options_(options),
      lines_(LineFormatOf(options.output), [this](const std::string& line) { Emit(line); }) {}

bool OutputSink::OpenNetwork(std::string& error) {
    if (options_.servePort) {
        server_ = TcpLineServer::Start(*options_.servePort, error, ReportNetwork);
        if (!server_) return false;
    }
    if (options_.udpTarget) {
        udp_ = UdpLineSender::Open(*options_.udpTarget, error, ReportNetwork);
        if (!udp_) return false;
    }
    return true;
}

void OutputSink::Emit(const std::string& line) {
    // Quiet silences standard output only; the network still gets the line.
    if (!options_.quiet) text_ += line;
    if (server_) server_->Send(line);
    if (udp_) udp_->Send(line);
}

}  // namespace skerrow
