#pragma once

#include <cstddef>

#include "seatalk/framing/comm_input.h"
#include "serial/comm_events.h"

namespace skerrow {

// Presents recorded events to the receive path, one at a time, as the serial
// control presents the events it raises.
class ReplayInput : public CommInput {
public:
    void Load(CommEventRecord event) {
        event_ = std::move(event);
        next_ = 0;
    }
    std::int16_t CommEvent() const override { return event_.kind; }
    std::vector<std::uint8_t> Input() override {
        if (next_ >= event_.bytes.size()) return {};
        return {event_.bytes[next_++]};
    }
    // Clamped as the serial control clamps it: a burst may hold more bytes
    // than the count can say.
    std::int16_t InBufferCount() const override {
        const std::size_t left = Remaining();
        return static_cast<std::int16_t>(left > 32767 ? 32767 : left);
    }
    std::size_t Remaining() const { return event_.bytes.size() - next_; }

private:
    CommEventRecord event_;
    std::size_t next_ = 0;
};

}  // namespace skerrow
