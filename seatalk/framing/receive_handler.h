#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "seatalk/decode/decode_context.h"
#include "seatalk/framing/comm_input.h"
#include "seatalk/framing/receive_state.h"

namespace skerrow {

// Values of the three display check boxes: 0 cleared, 1 checked, 2 grayed.
struct LogOptions {
    std::int16_t showInputHex = 1;   // "Show all input in Hex"
    std::int16_t showDecoded = 1;    // "Show decoded info"
    std::int16_t showDatagrams = 1;  // "Show recognised datagrams"
};

// What one event of the serial control adds to the log: runs the assembler and
// applies the display rules. The window and the command-line monitor share it,
// so both write exactly the same text for the same events. All of its state
// lives for the whole run.
class ReceiveHandler {
public:
    // Appends the prefix, then the text, to the log.
    using AddTextFn = std::function<void(const std::string& text, const std::string& prefix)>;

    void OnComm(CommInput& comm, std::int16_t mode, const LogOptions& options,
                const AddTextFn& addText);

    // The trace of the current event, empty between events.
    std::string InputTrace;
    // Events whose trace reached the log since the last forced break or datagram line.
    std::int16_t TraceEventCount = 0;
    ReceiveState receiveState;
    DecodeContext decodeContext;
};

}  // namespace skerrow
