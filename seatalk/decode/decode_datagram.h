#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "seatalk/decode/decoders.h"

namespace skerrow {

struct DecoderEntry {
    std::uint8_t commandByte;
    Decoder decode;
};

// The dispatch table: every known command byte with its decoder, once each.
std::span<const DecoderEntry> DecoderTable();

// The reading of the complete datagram in the buffer, chosen by byte 0; the
// empty text for a command byte without a decoder.
std::string DecodeDatagram(const DatagramBytes& buffer, DecodeContext& context);
// The same, appended to `out`.
void AppendReading(const DatagramBytes& buffer, DecodeContext& context, std::string& out);

}  // namespace skerrow
