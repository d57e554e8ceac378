#pragma once

#include <string>
#include <string_view>

#include "seatalk/decode/datagram_bytes.h"

namespace skerrow {

// The shared reading of latitude (0x50) and longitude (0x51), which differ
// only in label and hemisphere letters: label, degrees, letter, minutes and
// three spaces.
void AppendCoordinateReading(std::string& out, const DatagramBytes& buffer, std::string_view label,
                             std::string_view letterWhenSet, std::string_view letterWhenClear,
                             std::string_view decimalSeparator);

}  // namespace skerrow
