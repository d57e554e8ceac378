#include "seatalk/output/value_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace skerrow {

namespace {

// A number of at most three decimals below 100000 in size (a depth of 12.4,
// an angle of 265, a speed of 6.25, minutes of 12.345: most of what
// instruments send), written from its digits as to_chars would write it, in
// a fraction of the time. False, and nothing written, for any other number.
//
// Why it is the same text: if n / 10^k (k = 0 to 3, the fewest that work) is
// the value, the value is the double nearest to the decimal n * 10^-k, so
// that decimal reads back as the value; below 100000 a double's spacing is far
// below 10^-k, so no decimal of fewer digits reads back as it; and in that
// range the fixed form is never longer than the exponent form, which to_chars
// would take only when shorter.
bool AppendFewDecimals(std::string& out, double value) {
    if (!(std::fabs(value) < 1e5)) return false;  // NaN too
    constexpr std::array<double, 4> kScales{1.0, 10.0, 100.0, 1000.0};
    for (std::size_t decimals = 0; decimals < kScales.size(); ++decimals) {
        const double scaled = std::nearbyint(value * kScales[decimals]);
        if (scaled / kScales[decimals] != value) continue;
        if (scaled == 0 && std::signbit(value)) return false;  // "-0"
        const auto whole = static_cast<std::int64_t>(std::fabs(scaled));
        std::array<char, 24> digits{};
        const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), whole).ptr;
        const std::string_view text(digits.data(), static_cast<std::size_t>(end - digits.data()));
        if (value < 0) out += '-';
        if (decimals == 0) {
            out += text;
        } else if (text.size() > decimals) {
            out += text.substr(0, text.size() - decimals);
            out += '.';
            out += text.substr(text.size() - decimals);
        } else {
            out += "0.";
            out.append(decimals - text.size(), '0');
            out += text;
        }
        return true;
    }
    return false;
}

}  // namespace

void AppendShortest(std::string& out, double value) {
    if (AppendFewDecimals(out, value)) return;
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), result.ptr);
}

bool SameValue(const FieldValue& a, const FieldValue& b) {
    if (a.index() != b.index()) return false;
    if (const double* number = std::get_if<double>(&a)) {
        return std::bit_cast<std::uint64_t>(*number) ==
               std::bit_cast<std::uint64_t>(std::get<double>(b));
    }
    return a == b;
}

}  // namespace skerrow
