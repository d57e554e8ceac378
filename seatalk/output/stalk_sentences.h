#pragma once

// $STALK: a whole SeaTalk datagram passed through as an NMEA-style sentence,
// as multiplexers and Signal K read it: "$STALK,00,02,60,3F,01*1D" + CR LF.
// Every byte, command and attribute included, as two upper-case hex digits.

#include <cstdint>
#include <span>
#include <string>

namespace skerrow {

std::string StalkSentence(std::span<const std::uint8_t> datagram);

}  // namespace skerrow
