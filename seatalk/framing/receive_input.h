#pragma once

#include <cstdint>
#include <string>

#include "seatalk/decode/decode_context.h"
#include "seatalk/framing/comm_input.h"
#include "seatalk/framing/receive_state.h"

namespace skerrow {

// Input modes: how the first byte of a receive event is judged as a start.
inline constexpr std::int16_t kModeInstrumentBus = 1;  // parity error, or odd bit count
inline constexpr std::int16_t kModeSimulation = 2;     // parity error alone

// Handles one event of the serial control: notes a parity error, or reads every
// waiting byte, appends one trace entry per byte to `inputTrace` and collects
// the datagram in progress. Returns the datagram line of the datagram completed
// during this call (hex column of 30 characters, "m:", reading), or empty text.
std::string ReceiveInput(CommInput& comm, std::int16_t mode, std::string& inputTrace,
                         ReceiveState& state, DecodeContext& decodeContext);

}  // namespace skerrow
