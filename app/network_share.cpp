/*
 * While sharing is on, formats each datagram into lines and sends them to the TCP clients; server_
 * and formatter_ are set and cleared together.
 */
#include "app/network_share.h"

namespace skerrow {

bool NetworkShare::Start(LineFormat format, std::uint16_t port, std::string& error) {
    auto server = TcpLineServer::Start(port, error);
    if (!server) return false;
    Stop();
    server_ = std::move(server);
    port_ = port;
    formatter_.emplace(format,
                       [server = server_.get()](const std::string& line) { server->Send(line); });
    formatter_->SetTime(std::chrono::system_clock::now());
    return true;
}

void NetworkShare::Stop() {
    // The formatter goes first, because its callback holds a bare pointer to the server.
    formatter_.reset();
    server_.reset();
}

void NetworkShare::SetTime(std::chrono::system_clock::time_point time) {
    if (formatter_) formatter_->SetTime(time);
}

void NetworkShare::OnDatagram(std::span<const std::uint8_t> bytes) {
    if (formatter_) formatter_->OnDatagram(bytes);
}

}  // namespace skerrow
