#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "seatalk/decode/decode_context.h"
#include "seatalk/framing/bus_event.h"
#include "seatalk/framing/datagram_assembler.h"
#include "seatalk/framing/event_framer.h"
#include "seatalk/framing/log_pieces.h"
#include "seatalk/framing/marked_stream.h"
#include "seatalk/framing/trace_text.h"

namespace skerrow {

// The datagram line's hex column: the first ten bytes, cut at 30 characters.
inline constexpr std::size_t kHexColumnWidth = 30;

// The whole receive path from what read() returns to the pieces of the log:
// marked-stream decoding, cutting into events, datagram assembly, decoding and
// the display rules. The window, skerrow-log, the benchmarks and the fuzz
// targets all build it this way. Its state lives for the whole run: closing a
// port or changing the mode keeps a datagram in progress.
class ReceivePipeline {
public:
    ReceivePipeline(PieceSink& sink, TextLocale locale,
                    EventGrouping grouping = EventGrouping::PerRead);

    // The input mode and display options apply from the next event on.
    void SetMode(std::int16_t mode) { mode_ = mode; }
    void SetLogOptions(const LogOptions& options) { options_ = options; }
    // Off where the log is not made at all (skerrow-log's other outputs, a
    // plot read ahead): the datagrams are still handed on, without the
    // reading each would have had in the log.
    void SetReadingsWanted(bool wanted) { readingsWanted_ = wanted; }

    // One chunk of the marked stream, as one read() returned it.
    void Feed(std::span<const std::uint8_t> chunk);
    // The end of the stream: an unfinished mark counts as plain bytes.
    void Finish();
    // A freshly opened port: a mark left unfinished by the last one is dropped.
    void ForgetUnfinishedMark() { marks_.Reset(); }

    // One event formed elsewhere.
    void Deliver(const BusEvent& event);

    // Bytes received so far (each mark with its byte counts once): a stream
    // without times runs on their time on the wire.
    std::uint64_t BytesReceived() const { return bytesReceived_; }

    // Events whose trace reached the log since the last forced break or datagram line.
    std::int16_t TraceEventCount() const { return traceEventCount_; }
    const ReceiveState& AssemblerState() const { return assembler_.State(); }

private:
    friend class EventFramer;  // hands each event to OnBusEvent

    void OnBusEvent(const BusEvent& event);
    void Complete(const DatagramBytes& buffer, std::size_t length);
    void ApplyDisplayRules();
    // The line break after sixteen events, and the line of a datagram completed.
    void EndLines();
    // The trace entries of the events so far go on to the sink together:
    // before the next line of the log, and at the end of every call from
    // outside (so the caller has all of its input's pieces).
    void HandOnTrace();

    PieceSink& sink_;
    DecodeContext decodeContext_;
    bool readingsWanted_ = true;
    MarkedStreamDecoder marks_;
    EventFramer framer_;
    DatagramAssembler assembler_;
    std::int16_t mode_ = kModeSimulation;
    LogOptions options_;

    std::int16_t traceEventCount_ = 0;
    std::uint64_t bytesReceived_ = 0;
    // Reused for every chunk and event: the bytes decoded from the marks, the
    // trace not yet handed on, and the last datagram completed.
    std::vector<ReceivedByte> received_;
    TraceText trace_;
    std::array<std::uint8_t, 18> lineBytes_{};
    std::size_t lineLength_ = 0;
    std::array<char, kHexColumnWidth> hexColumn_{};
    std::string reading_;
    bool lineReady_ = false;
};

}  // namespace skerrow
