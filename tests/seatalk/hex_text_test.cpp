/*
 * Pins down the exact text the hex helpers return, including separators, line breaks and padding,
 * and which bytes count as having an even number of set bits.
 */
#include "seatalk/framing/hex_text.h"

#include <gtest/gtest.h>

#include <array>

namespace skerrow {
namespace {

TEST(HexText, EvenBitCount) {
    // Zero set bits count as even.
    EXPECT_TRUE(HasEvenBitCount(0x00));
    EXPECT_TRUE(HasEvenBitCount(0xFF));
    EXPECT_TRUE(HasEvenBitCount(0x03));
    EXPECT_FALSE(HasEvenBitCount(0x01));
    EXPECT_FALSE(HasEvenBitCount(0x80));
    EXPECT_FALSE(HasEvenBitCount(0x7F));
}

TEST(HexText, HexBytes) {
    const std::array<std::uint8_t, 4> bytes{0x0A, 0xFF, 0x00, 0x7B};
    // The separator follows the last byte too, hence the trailing space.
    EXPECT_EQ(HexBytes(bytes, 4, " "), "0A FF 00 7B ");
    EXPECT_EQ(HexBytes(bytes, 2, ""), "0AFF");
    EXPECT_EQ(HexBytes(bytes, 0, " "), "");
    // A negative count gives empty text, just as zero does.
    EXPECT_EQ(HexBytes(bytes, -3, " "), "");
}

TEST(HexText, HexByteWithMarker) {
    // Of these four bytes, only 0x00 puts a line break before its digits.
    EXPECT_EQ(HexByteWithMarker(0x00, "P"), "\r\n00P");
    EXPECT_EQ(HexByteWithMarker(0x0A, "p"), "0Ap");
    EXPECT_EQ(HexByteWithMarker(0xFF, "x"), "FFx");
    EXPECT_EQ(HexByteWithMarker(0x9C, " "), "9C ");
}

TEST(HexText, PadToWidth) {
    const std::string thirty(30, 'a');
    EXPECT_EQ(PadToWidth(thirty, 30), thirty);
    EXPECT_EQ(PadToWidth("", 30), std::string(30, ' '));
    // Longer text is cut: of 32 characters the first 30 remain.
    EXPECT_EQ(PadToWidth(thirty + "bc", 30), thirty);
    EXPECT_EQ(PadToWidth("ab", 4), "ab  ");
}

}  // namespace
}  // namespace skerrow
