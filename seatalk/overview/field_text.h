#pragma once

#include <span>
#include <string>

#include "seatalk/dictionary/datagram_dictionary.h"

namespace skerrow {

// A value for people: numbers with up to ten significant digits and no
// trailing zeros, texts as they are, flags as "yes"/"no".
std::string FieldValueText(const FieldValue& value);
// "key=value unit, key=value, ..."
std::string FieldsText(const std::vector<DatagramField>& fields);
// "85 01 23"
std::string HexBytesText(std::span<const std::uint8_t> bytes);

}  // namespace skerrow
