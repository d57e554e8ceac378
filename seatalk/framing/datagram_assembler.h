#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "seatalk/decode/datagram_bytes.h"
#include "seatalk/framing/receive_state.h"

namespace skerrow {

// Input modes: how the first byte of a receive event is judged as a start.
inline constexpr std::int16_t kModeInstrumentBus = 1;  // parity error, or odd bit count
inline constexpr std::int16_t kModeSimulation = 2;     // parity error alone

// What the assembler notices beside complete datagrams.
enum class AssemblyNote : std::uint8_t { DatagramCut, StrayByte };

// Collects datagrams from receive events. Only the first byte of an event is
// judged as a possible start (by the mode and whether a parity error came
// just before it); every later byte of the event is marked "x". Every byte is
// stored by the length rule: byte 1's low nibble plus 3 gives the length, and
// a datagram that runs past it is dropped. The state carries over from event
// to event for the whole run.
class DatagramAssembler {
public:
    // A parity-error event: the next receive event's first byte carried it.
    void NoteParityError() { state_.ParityErrorSeen = true; }

    // Handles one receive event: appends one trace entry per byte to `trace`
    // and calls complete(buffer, length) for each datagram the bytes complete,
    // while the buffer still holds it.
    // note(AssemblyNote) hears of every datagram cut short and every stray byte.
    template <typename OnComplete, typename OnNote>
    void Receive(std::span<const std::uint8_t> bytes, std::int16_t mode, std::string& trace,
                 OnComplete&& complete, OnNote&& note) {
        if (bytes.empty()) return;  // a receive event with nothing waiting
        if (StartEvent(bytes.front(), mode, trace)) note(AssemblyNote::DatagramCut);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) AppendTraceEntry(bytes[i], 'x', trace);
            if (IsIdle()) note(AssemblyNote::StrayByte);
            if (Store(bytes[i])) {
                const auto length = static_cast<std::size_t>(state_.ExpectedLength);
                Reset();
                complete(state_.DatagramBuffer, length);
            }
        }
    }

    template <typename OnComplete>
    void Receive(std::span<const std::uint8_t> bytes, std::int16_t mode, std::string& trace,
                 OnComplete&& complete) {
        Receive(bytes, mode, trace, complete, [](AssemblyNote) {});
    }

    const ReceiveState& State() const { return state_; }

    // Trace entry of one byte: CR LF when the marker is 'P', then the two hex
    // digits, then the marker.
    static void AppendTraceEntry(std::uint8_t value, char marker, std::string& trace);

private:
    // True when the start cut short a datagram in progress.
    bool StartEvent(std::uint8_t first, std::int16_t mode, std::string& trace);
    // No datagram in progress: the next byte stored is dropped.
    bool IsIdle() const { return state_.ExpectedLength <= 0; }
    // Stores one byte; true when it completes the datagram.
    bool Store(std::uint8_t value);
    void Reset();

    ReceiveState state_;
};

}  // namespace skerrow
