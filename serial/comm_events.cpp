/*
 * Turns a run of decoded bytes into the serial control's ordered events, in one pass over the
 * input.
 */
#include "serial/comm_events.h"

namespace skerrow {

std::vector<CommEventRecord> GroupIntoEvents(std::span<const ReceivedByte> bytes,
                                             EventGrouping grouping) {
    std::vector<CommEventRecord> events;
    bool receiveOpen = false;
    for (const ReceivedByte& received : bytes) {
        if (received.parityError) {
            events.push_back({kCommEventParityError, {}});
            receiveOpen = false;
        }
        // The first byte and any flagged byte enter here, so events.back() below is a receive
        // event.
        if (!receiveOpen || grouping == EventGrouping::Byte) {
            events.push_back({kCommEventReceive, {}});
            receiveOpen = true;
        }
        events.back().bytes.push_back(received.value);
    }
    return events;
}

}  // namespace skerrow
