/*
 * Turns flagged bytes into bus events. Push ends the gathered run before it announces a parity
 * error, so the flagged byte opens the next run; EndOfChunk and Finish flush what run_ still
 * holds.
 */
#include "seatalk/framing/event_framer.h"

namespace skerrow {

void EventFramer::Push(std::span<const ReceivedByte> bytes, Handler& handler) {
    for (const ReceivedByte& received : bytes) {
        if (received.parityError) {
            EndRun(handler);
            handler.OnBusEvent({BusEventKind::ParityError, {}});
        }
        if (grouping_ == EventGrouping::Byte) {
            handler.OnBusEvent({BusEventKind::Received, {&received.value, 1}});
        } else {
            run_.push_back(received.value);
            if (run_.size() >= kMaxRunBytes) EndRun(handler);
        }
    }
}

void EventFramer::EndOfChunk(Handler& handler) {
    if (grouping_ == EventGrouping::PerRead) EndRun(handler);
}

void EventFramer::Finish(Handler& handler) {
    EndRun(handler);
}

void EventFramer::EndRun(Handler& handler) {
    if (run_.empty()) return;
    // The event borrows run_, so clearing has to wait until the handler returns.
    handler.OnBusEvent({BusEventKind::Received, run_});
    run_.clear();
}

}  // namespace skerrow
