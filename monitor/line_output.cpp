/*
 * Formats datagrams into lines and hands each to whichever targets are set: the pending text, the
 * TCP server, the UDP sender. Emit runs only through the formatter, so its presence decides
 * whether anything goes out.
 */
#include "monitor/line_output.h"

namespace skerrow {

bool LineOutput::Start(LineFormat format, LineTargets targets, std::string& error) {
    std::unique_ptr<TcpLineServer> server;
    std::unique_ptr<UdpLineSender> udp;
    if (targets.tcpPort) {
        server = TcpLineServer::Start(*targets.tcpPort, error, targets.report);
        if (!server) return false;
    }
    if (targets.udpTarget) {
        udp = UdpLineSender::Open(*targets.udpTarget, error, targets.report);
        if (!udp) return false;
    }
    // Old outputs end only after the new ones are open, so an earlier failure leaves them running.
    Stop();
    server_ = std::move(server);
    udp_ = std::move(udp);
    port_ = targets.tcpPort.value_or(0);
    toText_ = targets.text;
    formatter_.emplace(format, [this](const std::string& line) { Emit(line); });
    formatter_->SetTime(std::chrono::system_clock::now());
    return true;
}

void LineOutput::Stop() {
    formatter_.reset();
    server_.reset();
    udp_.reset();
    toText_ = false;
}

void LineOutput::Emit(const std::string& line) {
    if (toText_) text_ += line;
    if (server_) server_->Send(line);
    if (udp_) udp_->Send(line);
}

}  // namespace skerrow
