#include "seatalk/decode/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace skerrow {
namespace {

// Writes `value` rounded to `digits` significant digits in plain notation.
// to_chars gives the rounded mantissa and exponent independently of the C
// locale; the digits are then placed around the locale's separator by hand.
std::string SignificantText(double value, int digits, std::string_view decimalSeparator) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::scientific, digits - 1);
    const std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));

    const bool negative = sci.front() == '-';
    const auto ePos = sci.find('e');
    std::string mantissa;
    for (char c : sci.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0))) {
        if (c != '.') mantissa += c;
    }
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());

    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    if (mantissa == "0") return "0";  // zero, including negative zero

    std::string intPart;
    std::string fracPart;
    const int pointPos = exponent + 1;  // digits before the separator
    if (pointPos <= 0) {
        intPart = "0";
        fracPart = std::string(static_cast<std::size_t>(-pointPos), '0') + mantissa;
    } else if (static_cast<std::size_t>(pointPos) >= mantissa.size()) {
        intPart = mantissa + std::string(static_cast<std::size_t>(pointPos) - mantissa.size(), '0');
    } else {
        intPart = mantissa.substr(0, static_cast<std::size_t>(pointPos));
        fracPart = mantissa.substr(static_cast<std::size_t>(pointPos));
    }

    std::string out = negative ? "-" : "";
    out += intPart;
    if (!fracPart.empty()) {
        out += decimalSeparator;
        out += fracPart;
    }
    return out;
}

}  // namespace

std::string SingleText(float value, std::string_view decimalSeparator) {
    // Every float is exactly a double, so rounding the widened value to 7
    // digits rounds the single-precision value itself.
    return SignificantText(static_cast<double>(value), 7, decimalSeparator);
}

std::string DoubleText(double value, std::string_view decimalSeparator) {
    return SignificantText(value, 15, decimalSeparator);
}

std::string ByteText(std::uint8_t value) {
    return std::to_string(value);
}

std::string Int16Text(std::int16_t value) {
    return std::to_string(value);
}

}  // namespace skerrow
