#include "seatalk/decode/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace skerrow {
namespace {

// Appends `value` rounded to `digits` significant digits in plain notation.
// to_chars gives the rounded mantissa and exponent independently of the C
// locale; the digits are then placed around the locale's separator by hand.
// Works in fixed buffers: a reading's numbers cost no allocation.
void AppendSignificantText(std::string& out, double value, int digits,
                           std::string_view decimalSeparator) {
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
        return;
    }
    std::array<char, 64> sci{};
    const auto res = std::to_chars(sci.data(), sci.data() + sci.size(), value,
                                   std::chars_format::scientific, digits - 1);
    const char* const end = res.ptr;
    const char* p = sci.data();
    const bool negative = *p == '-';
    if (negative) ++p;

    // The mantissa's digits without the point, trailing zeros dropped.
    std::array<char, 32> mantissa{};
    std::size_t length = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') mantissa[length++] = *p;
    }
    int exponent = 0;
    if (p < end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    while (length > 1 && mantissa[length - 1] == '0') --length;
    if (length == 1 && mantissa[0] == '0') {  // zero, including negative zero
        out += '0';
        return;
    }

    if (negative) out += '-';
    const int pointPos = exponent + 1;  // digits before the separator
    const std::string_view digitsText(mantissa.data(), length);
    if (pointPos <= 0) {
        out += '0';
        out += decimalSeparator;
        out.append(static_cast<std::size_t>(-pointPos), '0');
        out += digitsText;
    } else if (static_cast<std::size_t>(pointPos) >= length) {
        out += digitsText;
        out.append(static_cast<std::size_t>(pointPos) - length, '0');
    } else {
        out += digitsText.substr(0, static_cast<std::size_t>(pointPos));
        out += decimalSeparator;
        out += digitsText.substr(static_cast<std::size_t>(pointPos));
    }
}

// Bus values change slowly and repeat often, and rounding to significant
// digits is the costly part of a reading: the last texts are remembered, by
// the value's bits, with the separator left out so any locale can use them.
class RecentNumberTexts {
public:
    void Append(std::string& out, double value, int digits, std::string_view separator) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        const std::uint64_t key = bits ^ static_cast<std::uint64_t>(digits);
        // The top kBits bits of the product: an index below entries_.size()
        // that fits a size_t of any width.
        Entry& entry =
            entries_[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kBits))];
        if (!entry.used || entry.key != key || entry.digits != digits) {
            std::string text;
            AppendSignificantText(text, value, digits, ".");
            const auto point = text.find('.');
            entry.used = text.size() < entry.text.size();
            if (!entry.used) {  // too long to keep (never for bus values)
                AppendSignificantText(out, value, digits, separator);
                return;
            }
            entry.key = key;
            entry.digits = digits;
            entry.length = static_cast<std::uint8_t>(text.size());
            entry.point =
                static_cast<std::uint8_t>(point == std::string::npos ? text.size() : point);
            std::memcpy(entry.text.data(), text.data(), text.size());
        }
        out.append(entry.text.data(), entry.point);
        if (entry.point < entry.length) {
            out += separator;
            out.append(entry.text.data() + entry.point + 1,
                       static_cast<std::size_t>(entry.length - entry.point - 1));
        }
    }

private:
    struct Entry {
        std::uint64_t key = 0;
        int digits = 0;
        bool used = false;
        std::uint8_t length = 0;
        std::uint8_t point = 0;
        std::array<char, 40> text{};
    };
    static constexpr int kBits = 12;
    std::array<Entry, std::size_t{1} << kBits> entries_{};
};

RecentNumberTexts& RecentTexts() {
    thread_local RecentNumberTexts texts;
    return texts;
}

}  // namespace

void AppendSingleText(std::string& out, float value, std::string_view decimalSeparator) {
    // Every float is exactly a double, so rounding the widened value to 7
    // digits rounds the single-precision value itself.
    RecentTexts().Append(out, static_cast<double>(value), 7, decimalSeparator);
}

void AppendDoubleText(std::string& out, double value, std::string_view decimalSeparator) {
    RecentTexts().Append(out, value, 15, decimalSeparator);
}

void AppendByteText(std::string& out, std::uint8_t value) {
    std::array<char, 4> digits{};
    const auto res = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), res.ptr);
}

std::string SingleText(float value, std::string_view decimalSeparator) {
    std::string out;
    AppendSingleText(out, value, decimalSeparator);
    return out;
}

std::string DoubleText(double value, std::string_view decimalSeparator) {
    std::string out;
    AppendDoubleText(out, value, decimalSeparator);
    return out;
}

std::string ByteText(std::uint8_t value) {
    std::string out;
    AppendByteText(out, value);
    return out;
}

std::string Int16Text(std::int16_t value) {
    return std::to_string(value);
}

}  // namespace skerrow
