/*
 * Decodes each chunk into marked bytes, groups them into events and hands these to the receive
 * handler, whose text goes to the output. With burst grouping, a chunk's last receive event waits
 * in heldReceive_ for what follows, so Finish() must come last or that event is never delivered.
 */
#include "tools/skerrow_log/stream_replay.h"

namespace skerrow {

StreamReplay::StreamReplay(EventGrouping grouping, std::int16_t mode, LogOptions options,
                           ReceiveHandler& handler, LogOutput& output)
    : grouping_(grouping), mode_(mode), options_(options), handler_(handler), output_(output) {}

void StreamReplay::Feed(std::span<const std::uint8_t> chunk) {
    std::vector<ReceivedByte> received;
    decoder_.Feed(chunk, received);
    DeliverAll(received, false);
}

void StreamReplay::Finish() {
    std::vector<ReceivedByte> received;
    decoder_.Finish(received);
    DeliverAll(received, true);
}

void StreamReplay::DeliverAll(std::vector<ReceivedByte>& received, bool final) {
    std::vector<CommEventRecord> events = GroupIntoEvents(received, grouping_);
    if (grouping_ == EventGrouping::Burst) {
        // A receive event held from the last chunk goes on with this chunk's
        // leading plain bytes; a flagged byte ends it.
        if (heldReceive_) {
            // The held bytes came first, so the new ones are appended: 01 02 held and a chunk
            // starting with 03 give one event, 01 02 03.
            if (!events.empty() && events.front().kind == kCommEventReceive) {
                heldReceive_->bytes.insert(heldReceive_->bytes.end(), events.front().bytes.begin(),
                                           events.front().bytes.end());
                events.front() = std::move(*heldReceive_);
            } else {
                // No plain bytes lead this chunk, so the held event is complete and goes first;
                // with no events at all it is simply held again below.
                events.insert(events.begin(), std::move(*heldReceive_));
            }
            heldReceive_.reset();
        }
        if (!final && !events.empty() && events.back().kind == kCommEventReceive) {
            heldReceive_ = std::move(events.back());
            events.pop_back();
        }
    }
    for (auto& event : events) Deliver(std::move(event));
}

void StreamReplay::Deliver(CommEventRecord event) {
    input_.Load(std::move(event));
    handler_.OnComm(input_, mode_, options_,
                    [this](const std::string& text, const std::string& prefix) {
                        output_.AddText(text, prefix);
                    });
}

}  // namespace skerrow
