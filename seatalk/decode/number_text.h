#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skerrow {

// How numbers appear in readings: plain decimal notation, no exponent, no
// padding, no plus sign, trailing zeros dropped, a 0 before the separator for
// magnitudes below 1, and negative zero written "0".

// A single-precision value rounded to 7 significant digits.
std::string SingleText(float value, std::string_view decimalSeparator);
// A double-precision value rounded to 15 significant digits.
std::string DoubleText(double value, std::string_view decimalSeparator);
// An unsigned 8-bit value, 0 to 255.
std::string ByteText(std::uint8_t value);

// The same, appended to `out`.
void AppendSingleText(std::string& out, float value, std::string_view decimalSeparator);
void AppendDoubleText(std::string& out, double value, std::string_view decimalSeparator);
void AppendByteText(std::string& out, std::uint8_t value);
// A signed 16-bit value.
std::string Int16Text(std::int16_t value);

}  // namespace skerrow
