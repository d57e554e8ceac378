#pragma once

#include <cstdint>

#include "seatalk/decode/datagram_bytes.h"

namespace skerrow {

// The assembler's state for the whole run. It is never reset: closing the
// port or changing the input mode keeps a datagram in progress.
//
// ExpectedLength: 255 while the length byte is awaited, 3..18 while collecting,
// -1 (0 at program start) when idle.
struct ReceiveState {
    DatagramBytes DatagramBuffer{};
    std::int16_t ReceivedLength = 0;
    std::int16_t ExpectedLength = 0;
    bool ParityErrorSeen = false;
};

}  // namespace skerrow
