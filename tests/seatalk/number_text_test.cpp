/*
 * Checks the text that numbers are shown as: rounded to seven significant digits for single
 * precision and fifteen for double, without trailing zeros or an exponent, and with the caller's
 * decimal separator.
 */
#include "seatalk/decode/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace skerrow {
namespace {

struct SingleCase {
    // The nearest single to 0.1 is about 0.1000000015, and seven digits hide that error.
    double value;  // rounded once to single precision before writing
    const char* text;
};

// The digits are counted from the first that is not zero, so 0.0012345678 keeps nine decimals
// while 1677721.5 keeps none and rounds up to 1677722.
TEST(NumberText, SingleRoundsToSevenSignificantDigits) {
    const SingleCase cases[] = {
        {0.1, "0.1"},
        {152.5, "152.5"},
        {167772.15, "167772.2"},
        {1677721.5, "1677722"},
        {-10, "-10"},
        {0, "0"},
        {-0.1, "-0.1"},
        {6.0, "6"},
        {5.12, "5.12"},
        {0.001, "0.001"},
        {6553.5, "6553.5"},
        {32767.5, "32767.5"},
        {0.5, "0.5"},
        {1234.5, "1234.5"},
        {12.34, "12.34"},
        {325.27, "325.27"},
        {-325.27, "-325.27"},
        {9420.7, "9420.7"},
        {1000000, "1000000"},
        {0.0012345678, "0.001234568"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SingleText(static_cast<float>(c.value), "."), c.text) << c.value;
    }
}

TEST(NumberText, DoubleRoundsToFifteenSignificantDigits) {
    EXPECT_EQ(DoubleText(6, "."), "6");
    EXPECT_EQ(DoubleText(655.35, "."), "655.35");
    EXPECT_EQ(DoubleText(12.34, "."), "12.34");
    EXPECT_EQ(DoubleText(327.67, "."), "327.67");
    EXPECT_EQ(DoubleText(65.535, "."), "65.535");
    // The sum is stored as about 0.30000000000000004; the difference lies beyond the fifteenth
    // digit.
    EXPECT_EQ(DoubleText(0.1 + 0.2, "."), "0.3");
    EXPECT_EQ(DoubleText(1.0 / 3.0, "."), "0.333333333333333");
    EXPECT_EQ(DoubleText(123456.789012345678, "."), "123456.789012346");
}

// Negative zero compares equal to zero but keeps its sign bit, which would otherwise print as
// "-0".
TEST(NumberText, NegativeZeroIsZero) {
    EXPECT_EQ(SingleText(-0.0f, "."), "0");
    EXPECT_EQ(DoubleText(-0.0, "."), "0");
}

TEST(NumberText, UsesTheLocaleSeparator) {
    EXPECT_EQ(SingleText(5.3f, ","), "5,3");
    EXPECT_EQ(DoubleText(655.35, ","), "655,35");
    // The separator is a string because it can take several bytes, two here. The expected text is
    // split so that the 5 is not read as part of the hex escape.
    EXPECT_EQ(SingleText(0.5f, "\xD9\xAB"),
              "0\xD9\xAB"
              "5");  // Arabic decimal separator
    EXPECT_EQ(SingleText(20.0f, ","), "20");
}

TEST(NumberText, NoExponentAcrossTheShownRange) {
    // Growing by a factor instead of a step gives each power of ten about seven values.
    for (double v = 0.001; v < 1677722; v *= 1.37) {
        const std::string single = SingleText(static_cast<float>(v), ".");
        const std::string dbl = DoubleText(v, ".");
        EXPECT_EQ(single.find_first_of("eE"), std::string::npos) << single;
        EXPECT_EQ(dbl.find_first_of("eE"), std::string::npos) << dbl;
        // Rounding to seven digits moves a value by at most 5 parts in ten million, so this
        // tolerance leaves room for the conversion to single as well.
        EXPECT_NEAR(std::stod(single), v, v * 1e-6);
        EXPECT_NEAR(std::stod(dbl), v, v * 1e-14);
    }
}

TEST(NumberText, Integers) {
    EXPECT_EQ(ByteText(0x86), "134");
    EXPECT_EQ(ByteText(0), "0");
    EXPECT_EQ(ByteText(255), "255");
    EXPECT_EQ(Int16Text(-32768), "-32768");
    EXPECT_EQ(Int16Text(28672), "28672");
}

}  // namespace
}  // namespace skerrow
