#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "seatalk/framing/bus_event.h"
#include "seatalk/framing/marked_stream.h"

namespace skerrow {

// How received bytes are cut into receive events.
enum class EventGrouping {
    // Every byte its own receive event: how a port at bus pace delivers the
    // line when each byte is read as it arrives.
    Byte,
    // As if the whole stream were read at once: a run of bytes ends only at
    // the next flagged byte or at the end of the stream, whatever the chunks.
    Burst,
    // As a port delivers what one read() returned: like Burst, but the run
    // also ends with each chunk.
    PerRead,
};

// Cuts received bytes into events. A flagged byte is announced by a
// parity-error event and always opens a new receive event as its first byte,
// so the bytes of one receive event run up to, and not including, the next
// flagged byte. Holds at most the run in progress; hands each event to the
// handler as soon as its end is known. A run also ends when it reaches
// kMaxRunBytes, so that a stream without a flagged byte (an adapter that never
// reports parity errors) is held in bounded memory.
class EventFramer {
public:
    static constexpr std::size_t kMaxRunBytes = 4096;

    // What hears the events. Any type with this member will do: the receive
    // pipeline passes itself, so that a byte's event is handled inline.
    class Handler {
    public:
        virtual void OnBusEvent(const BusEvent& event) = 0;

    protected:
        ~Handler() = default;
    };

    explicit EventFramer(EventGrouping grouping) : grouping_(grouping) {}

    template <typename EventHandler>
    void Push(std::span<const ReceivedByte> bytes, EventHandler& handler) {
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

    // The end of one read: ends the run in progress when grouping per read.
    template <typename EventHandler>
    void EndOfChunk(EventHandler& handler) {
        if (grouping_ == EventGrouping::PerRead) EndRun(handler);
    }

    // The end of the stream: ends the run in progress whatever the grouping.
    template <typename EventHandler>
    void Finish(EventHandler& handler) {
        EndRun(handler);
    }

private:
    template <typename EventHandler>
    void EndRun(EventHandler& handler) {
        if (run_.empty()) return;
        handler.OnBusEvent({BusEventKind::Received, run_});
        run_.clear();
    }

    EventGrouping grouping_;
    std::vector<std::uint8_t> run_;
};

}  // namespace skerrow
