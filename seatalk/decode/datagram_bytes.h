#pragma once

#include <array>
#include <cstdint>

namespace skerrow {

// The assembler's datagram buffer. Decoders read fixed positions in it, so it
// is always the full 256 cells, whatever the current datagram's length.
using DatagramBytes = std::array<std::uint8_t, 256>;

}  // namespace skerrow
