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

    class Handler {
    public:
        virtual void OnBusEvent(const BusEvent& event) = 0;

    protected:
        ~Handler() = default;
    };

    explicit EventFramer(EventGrouping grouping) : grouping_(grouping) {}

    void Push(std::span<const ReceivedByte> bytes, Handler& handler);
    // The end of one read: ends the run in progress when grouping per read.
    void EndOfChunk(Handler& handler);
    // The end of the stream: ends the run in progress whatever the grouping.
    void Finish(Handler& handler);

private:
    void EndRun(Handler& handler);

    EventGrouping grouping_;
    std::vector<std::uint8_t> run_;
};

}  // namespace skerrow
