#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "seatalk/framing/receive_handler.h"
#include "serial/comm_events.h"
#include "serial/marked_stream.h"
#include "tools/skerrow_log/log_output.h"
#include "serial/replay_input.h"

namespace skerrow {

// Runs a recorded marked stream, fed in chunks of any size, through the receive
// path into the output. Byte grouping delivers every byte as its own event; burst
// grouping delivers what the whole stream would give read at once, so a run of
// plain bytes is held until the next flagged byte or the end shows where it ends.
class StreamReplay {
public:
    StreamReplay(EventGrouping grouping, std::int16_t mode, LogOptions options,
                 ReceiveHandler& handler, LogOutput& output);

    void Feed(std::span<const std::uint8_t> chunk);
    // The end of the stream: an unfinished mark counts as plain bytes.
    void Finish();

private:
    void DeliverAll(std::vector<ReceivedByte>& received, bool final);
    void Deliver(CommEventRecord event);

    EventGrouping grouping_;
    std::int16_t mode_;
    LogOptions options_;
    ReceiveHandler& handler_;
    LogOutput& output_;
    MarkedStreamDecoder decoder_;
    ReplayInput input_;
    std::optional<CommEventRecord> heldReceive_;
};

}  // namespace skerrow
