// Numbers as the exports write them: the shortest text that reads back as the
// same double, as std::to_chars gives it, whatever way it is made.
#include "seatalk/output/value_text.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace skerrow {
namespace {

std::string ToChars(double value) {
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

std::string Shortest(double value) {
    std::string out = "x";  // appended to, not replaced
    AppendShortest(out, value);
    return out.substr(1);
}

TEST(ValueText, ShortestIsWhatToCharsWritesForEveryKindOfNumber) {
    std::vector<double> values{0.0,
                               -0.0,
                               1e5,
                               -1e5,
                               99999.99,
                               -99999.99,
                               99999.995,
                               1e5 - 1,
                               0.01,
                               -0.01,
                               0.005,
                               0.001,
                               -0.001,
                               0.0005,
                               99999.999,
                               0.1 + 0.2,
                               1e-300,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               9007199254740993.0,
                               48.4 * 0.3048,
                               31.9 * 0.3048};
    // Whole numbers, tenths, hundredths, thousandths and ten-thousandths
    // across the range, both signs.
    for (int n = -30000; n <= 30000; ++n) {
        for (const double scale : {1.0, 10.0, 100.0, 1000.0, 10000.0}) values.push_back(n / scale);
    }
    std::mt19937_64 random(25);
    for (int i = 0; i < 20000; ++i) {
        // Large tenths and hundredths, scaled readings, and any bits at all.
        const auto n = static_cast<double>(random() % 20000000) - 10000000.0;
        values.push_back(n / 10.0);
        values.push_back(n / 100.0);
        values.push_back(n / 1000.0);
        values.push_back(n / 7.0);
        values.push_back(n * 0.3048 / 10.0);
        values.push_back(std::bit_cast<double>(random()));
    }
    for (const double value : values) {
        ASSERT_EQ(Shortest(value), ToChars(value)) << std::bit_cast<std::uint64_t>(value);
    }
}

}  // namespace
}  // namespace skerrow
