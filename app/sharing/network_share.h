#pragma once

#include <cstdint>
#include <string>

#include "monitor/line_output.h"

namespace skerrow {

// The window's run shared on the network: while on, every complete datagram
// becomes lines in the chosen format for the TCP clients, the same lines
// skerrow-log serves (the run's LineOutput); while off, it does nothing. The
// server writes on its own thread with a bounded queue per client, so the
// window never waits for the network.
class NetworkShare {
public:
    // `lines` must outlive the share.
    explicit NetworkShare(LineOutput& lines) : lines_(lines) {}

    // Listens on `port` on every interface; false with a message for the user
    // when the port cannot be had, and then nothing changes.
    bool Start(LineFormat format, std::uint16_t port, std::string& error) {
        LineTargets targets;
        targets.tcpPort = port;
        return lines_.Start(format, std::move(targets), error);
    }
    // Closes the clients and the port.
    void Stop() { lines_.Stop(); }

    bool Sharing() const { return lines_.Serving(); }
    LineFormat Format() const { return lines_.Format(); }
    std::uint16_t Port() const { return lines_.Port(); }
    std::size_t Clients() const { return lines_.Clients(); }
    std::uint64_t DroppedLines() const { return lines_.DroppedLines(); }

private:
    LineOutput& lines_;
};

}  // namespace skerrow
