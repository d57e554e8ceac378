/*
 * Checks which texts name a GPIO line or a bias, and what a failed open leaves behind on a machine
 * without a GPIO chip.
 */
#include <gtest/gtest.h>

#include "gpio/gpio_line.h"

namespace skerrow {
namespace {

TEST(GpioLineId, ByNameOrByChipAndOffset) {
    EXPECT_EQ(ParseGpioLineId("GPIO4"), (GpioLineId{"GPIO4", "", 0}));
    EXPECT_EQ(ParseGpioLineId("gpiochip0:4"), (GpioLineId{"", "gpiochip0", 4}));
    EXPECT_EQ(ParseGpioLineId("/dev/gpiochip4:27"), (GpioLineId{"", "gpiochip4", 27}));
    // The offset may not be absent, a word, negative or beyond 32 bits; a chip needs its number,
    // and a line name takes no space or path.
    for (const char* bad : {"", "gpiochip0:", "gpiochip0:x", "gpiochip0:-1", "gpiochipX:4",
                            "gpiochip0:99999999999", "GPIO 4", "../etc/passwd"}) {
        EXPECT_FALSE(ParseGpioLineId(bad).has_value()) << bad;
    }
}

TEST(GpioBias, TheThreeChoices) {
    EXPECT_EQ(ParseGpioBias("pull-up"), GpioBias::PullUp);
    EXPECT_EQ(ParseGpioBias("pull-down"), GpioBias::PullDown);
    EXPECT_EQ(ParseGpioBias("none"), GpioBias::None);
    EXPECT_FALSE(ParseGpioBias("up").has_value());
}

// This machine's kernel has no GPIO chip: opening says so in one line.
TEST(GpioLine, WithoutAnyChipSaysThereIsNoGpioSupport) {
    // With a chip present, Open could give another error or take hold of a real line.
    if (MachineHasGpioChip()) GTEST_SKIP() << "this machine has a GPIO chip";
    GpioLine line;
    std::string error;
    EXPECT_FALSE(line.Open({"GPIO4", "", 0}, GpioBias::PullUp, error));
    EXPECT_EQ(line.Fd(), -1);
    // Finding the text at position 0 checks the start alone, so the rest of the message may vary.
    EXPECT_EQ(error.rfind("no GPIO support", 0), 0u) << error;
}

}  // namespace
}  // namespace skerrow
