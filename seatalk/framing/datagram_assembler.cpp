/*
 * Builds datagrams out of received bytes, one byte at a time. StartEvent judges the first byte of
 * an event and opens a datagram when that byte counts as a start; Store then takes each byte, that
 * first one included, and returns true once the length is reached. Both work on state_, which
 * outlives the event, so a datagram may span several events.
 */
#include "seatalk/framing/datagram_assembler.h"

#include "seatalk/framing/hex_text.h"

namespace skerrow {
namespace {

constexpr std::int16_t kAwaitingLength = 255;
constexpr std::int16_t kIdle = -1;

struct Judgement {
    char marker;
    bool startsDatagram;
};

// Marker and start decision for the first byte of a receive event.
Judgement JudgeFirstByte(std::uint8_t value, std::int16_t mode, bool parityErrorSeen) {
    if (mode == kModeInstrumentBus) {
        const bool even = HasEvenBitCount(value);
        if (parityErrorSeen) return {even ? 'P' : 'Q', true};
        return {even ? 'r' : 'S', !even};
    }
    if (mode == kModeSimulation) return {parityErrorSeen ? 'f' : ' ', parityErrorSeen};
    return {' ', false};
}

}  // namespace

void DatagramAssembler::AppendTraceEntry(std::uint8_t value, char marker, std::string& trace) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (marker == 'P') trace += "\r\n";
    const char entry[3] = {kDigits[value >> 4], kDigits[value & 0x0F], marker};
    trace.append(entry, 3);
}

bool DatagramAssembler::StartEvent(std::uint8_t first, std::int16_t mode, std::string& trace) {
    const Judgement judgement = JudgeFirstByte(first, mode, state_.ParityErrorSeen);
    AppendTraceEntry(first, judgement.marker, trace);
    // One parity error counts for one first byte only.
    state_.ParityErrorSeen = false;
    if (!judgement.startsDatagram) return false;
    // Read before the two fields are overwritten below.
    const bool cut = !IsIdle() && state_.ReceivedLength > 0;
    state_.ReceivedLength = 0;
    state_.ExpectedLength = kAwaitingLength;
    return cut;
}

bool DatagramAssembler::Store(std::uint8_t value) {
    // ReceivedLength stays within 0..17 here: it is reset on completion, on a
    // drop and on every start, and a datagram is at most 18 bytes.
    state_.DatagramBuffer[static_cast<std::size_t>(state_.ReceivedLength)] = value;
    ++state_.ReceivedLength;
    if (state_.ReceivedLength == 2) {
        // A second byte of 0x21 gives 1 + 3 = 4 bytes in all.
        state_.ExpectedLength = static_cast<std::int16_t>((state_.DatagramBuffer[1] & 0x0F) + 3);
    }
    if (state_.ExpectedLength == state_.ReceivedLength) return true;
    // While idle the expected length is -1, so a stray byte raises the count to 1 and is dropped
    // here.
    if (state_.ExpectedLength < state_.ReceivedLength) Reset();
    return false;
}

void DatagramAssembler::Reset() {
    state_.ReceivedLength = 0;
    state_.ExpectedLength = kIdle;
}

}  // namespace skerrow
