#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "seatalk/framing/comm_input.h"
#include "serial/marked_stream.h"

namespace skerrow {

// One event of the serial control as the receive path sees it: a parity-error
// event (kCommEventParityError, no bytes), or a receive event
// (kCommEventReceive) with the bytes that Input yields during it, in order.
struct CommEventRecord {
    std::int16_t kind = kCommEventReceive;
    std::vector<std::uint8_t> bytes;
    bool operator==(const CommEventRecord&) const = default;
};

// How received bytes are cut into receive events.
enum class EventGrouping {
    // Every byte its own receive event; a flagged byte is preceded by a
    // parity-error event. This is how a port at bus pace delivers the line
    // when each byte is read as it arrives.
    Byte,
    // As if all the bytes were read at once: every run of bytes becomes one
    // receive event. A byte with a parity error is announced by a parity-error
    // event and opens a new receive event as its first byte, so the bytes of
    // one receive event run up to, and not including, the next flagged byte.
    Burst,
};

// The events in which the bytes are delivered. The flagged byte always comes
// first in its receive event, right after its parity-error event.
std::vector<CommEventRecord> GroupIntoEvents(std::span<const ReceivedByte> bytes,
                                             EventGrouping grouping);

}  // namespace skerrow
