#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "seatalk/decode/datagram_bytes.h"
#include "seatalk/framing/receive_state.h"
#include "seatalk/framing/trace_text.h"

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
    void Receive(std::span<const std::uint8_t> bytes, std::int16_t mode, TraceText& trace,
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

    const ReceiveState& State() const { return state_; }

    // Trace entry of one byte: CR LF when the marker is 'P', then the two hex
    // digits, then the marker.
    static void AppendTraceEntry(std::uint8_t value, char marker, TraceText& trace) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        if (marker == 'P') {
            char* at = trace.Extend(2);
            at[0] = '\r';
            at[1] = '\n';
        }
        char* at = trace.Extend(3);
        at[0] = kDigits[value >> 4];
        at[1] = kDigits[value & 0x0F];
        at[2] = marker;
    }

private:
    static constexpr std::int16_t kAwaitingLength = 255;
    static constexpr std::int16_t kIdle = -1;

    struct Judgement {
        char marker;
        bool startsDatagram;
    };

    // Marker and start decision for the first byte of a receive event.
    static Judgement JudgeFirstByte(std::uint8_t value, std::int16_t mode, bool parityErrorSeen) {
        if (mode == kModeInstrumentBus) {
            const bool even = std::popcount(value) % 2 == 0;
            if (parityErrorSeen) return {even ? 'P' : 'Q', true};
            return {even ? 'r' : 'S', !even};
        }
        if (mode == kModeSimulation) return {parityErrorSeen ? 'f' : ' ', parityErrorSeen};
        return {' ', false};
    }

    // True when the start cut short a datagram in progress.
    bool StartEvent(std::uint8_t first, std::int16_t mode, TraceText& trace) {
        const Judgement judgement = JudgeFirstByte(first, mode, state_.ParityErrorSeen);
        AppendTraceEntry(first, judgement.marker, trace);
        state_.ParityErrorSeen = false;
        if (!judgement.startsDatagram) return false;
        const bool cut = !IsIdle() && state_.ReceivedLength > 0;
        state_.ReceivedLength = 0;
        state_.ExpectedLength = kAwaitingLength;
        return cut;
    }

    // No datagram in progress: the next byte stored is dropped.
    bool IsIdle() const { return state_.ExpectedLength <= 0; }

    // Stores one byte; true when it completes the datagram.
    bool Store(std::uint8_t value) {
        // ReceivedLength stays within 0..17 here: it is reset on completion, on
        // a drop and on every start, and a datagram is at most 18 bytes.
        state_.DatagramBuffer[static_cast<std::size_t>(state_.ReceivedLength)] = value;
        ++state_.ReceivedLength;
        if (state_.ReceivedLength == 2) {
            state_.ExpectedLength =
                static_cast<std::int16_t>((state_.DatagramBuffer[1] & 0x0F) + 3);
        }
        if (state_.ExpectedLength == state_.ReceivedLength) return true;
        if (state_.ExpectedLength < state_.ReceivedLength) Reset();
        return false;
    }

    void Reset() {
        state_.ReceivedLength = 0;
        state_.ExpectedLength = kIdle;
    }

    ReceiveState state_;
};

}  // namespace skerrow
