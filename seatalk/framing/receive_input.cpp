#include "seatalk/framing/receive_input.h"

#include <string_view>

#include "seatalk/decode/decode_datagram.h"
#include "seatalk/framing/hex_text.h"

namespace skerrow {
namespace {

constexpr std::int16_t kAwaitingLength = 255;
constexpr std::int16_t kIdle = -1;
constexpr std::int16_t kHexColumnWidth = 30;

struct Judgement {
    std::string_view marker;
    bool startsDatagram;
};

// Marker and start decision for the first byte of a receive event.
Judgement JudgeFirstByte(std::uint8_t value, std::int16_t mode, bool parityErrorSeen) {
    if (mode == kModeInstrumentBus) {
        const bool even = HasEvenBitCount(value);
        if (parityErrorSeen) return {even ? "P" : "Q", true};
        return {even ? "r" : "S", !even};
    }
    if (mode == kModeSimulation) return {parityErrorSeen ? "f" : " ", parityErrorSeen};
    return {" ", false};
}

// Stores one byte by the length rule; returns the datagram line when the byte
// completes a datagram.
std::string StoreByte(std::uint8_t value, ReceiveState& state, DecodeContext& decodeContext) {
    // ReceivedLength stays within 0..17 here: it is reset on completion, on a
    // drop and on every start, and a datagram is at most 18 bytes.
    state.DatagramBuffer[static_cast<std::size_t>(state.ReceivedLength)] = value;
    ++state.ReceivedLength;
    if (state.ReceivedLength == 2) {
        state.ExpectedLength = static_cast<std::int16_t>((state.DatagramBuffer[1] & 0x0F) + 3);
    }
    if (state.ExpectedLength == state.ReceivedLength) {
        std::string line =
            PadToWidth(HexBytes(state.DatagramBuffer, state.ExpectedLength, " "), kHexColumnWidth);
        line += "m:";
        line += DecodeDatagram(state.DatagramBuffer, decodeContext);
        state.ReceivedLength = 0;
        state.ExpectedLength = kIdle;
        return line;
    }
    if (state.ExpectedLength < state.ReceivedLength) {
        state.ExpectedLength = kIdle;
        state.ReceivedLength = 0;
    }
    return {};
}

}  // namespace

std::string ReceiveInput(CommInput& comm, std::int16_t mode, std::string& inputTrace,
                         ReceiveState& state, DecodeContext& decodeContext) {
    std::string result;
    const std::int16_t event = comm.CommEvent();
    if (event == kCommEventParityError) {
        state.ParityErrorSeen = true;
        return result;
    }
    if (event != kCommEventReceive) return result;

    std::vector<std::uint8_t> input = comm.Input();
    if (input.empty()) return result;  // a receive event with nothing waiting
    std::uint8_t value = input[0];

    const Judgement judgement = JudgeFirstByte(value, mode, state.ParityErrorSeen);
    inputTrace += HexByteWithMarker(value, judgement.marker);
    state.ParityErrorSeen = false;
    if (judgement.startsDatagram) {
        state.ReceivedLength = 0;
        state.ExpectedLength = kAwaitingLength;
    }

    for (;;) {
        std::string line = StoreByte(value, state, decodeContext);
        if (!line.empty()) result = std::move(line);
        if (comm.InBufferCount() <= 0) return result;
        input = comm.Input();
        if (input.empty()) return result;
        value = input[0];
        inputTrace += HexByteWithMarker(value, "x");
    }
}

}  // namespace skerrow
