/*
 * Checks how a line's text is split into name, chip and offset, how a bias is read, and how
 * opening fails without a GPIO chip.
 */
#include <gtest/gtest.h>

#include "gpio/gpio_line.h"

namespace skerrow {
namespace {

TEST(GpioLineSpec, ByNameOrByChipAndOffset) {
    EXPECT_EQ(ParseGpioLineSpec("GPIO4"), (GpioLineSpec{"GPIO4", "", 0}));
    EXPECT_EQ(ParseGpioLineSpec("gpiochip0:4"), (GpioLineSpec{"", "gpiochip0", 4}));
    // The directory is dropped, so a device path and a bare chip name give the same kind of
    // result, with the line name left empty.
    EXPECT_EQ(ParseGpioLineSpec("/dev/gpiochip4:27"), (GpioLineSpec{"", "gpiochip4", 27}));
    for (const char* bad : {"", "gpiochip0:", "gpiochip0:x", "gpiochip0:-1", "gpiochipX:4",
                            "gpiochip0:99999999999", "GPIO 4", "../etc/passwd"}) {
        // The result is an optional: bad text gives no value rather than a spec with default
        // fields.
        EXPECT_FALSE(ParseGpioLineSpec(bad).has_value()) << bad;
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
    if (MachineHasGpioChip()) GTEST_SKIP() << "this machine has a GPIO chip";
    GpioLine line;
    std::string error;
    EXPECT_FALSE(line.Open({"GPIO4", "", 0}, GpioBias::PullUp, error));
    // A failed Open leaves no descriptor behind, which Fd shows as -1.
    EXPECT_EQ(line.Fd(), -1);
    EXPECT_EQ(error.rfind("no GPIO support", 0), 0u) << error;
}

}  // namespace
}  // namespace skerrow
