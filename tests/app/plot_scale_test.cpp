// The plot's ticks, its CSV of what is shown and the time the pointer reads.
#include "app/plot/plot_scale.h"

#include <gtest/gtest.h>

#include "app/plot/plot_window.h"
#include "seatalk/simulate/encoders.h"

namespace skerrow {
namespace {

// The first tick is the first whole step of local time at or after the start. An hour ahead of
// UTC, day + 1000 is 4600 s local; the next multiple of 7200 is 7200 local, which is day + 3600 in
// UTC. Five hours behind, local midnight falls at day + 5 * 3600.
TEST(PlotScale, TimeTicksFallOnWholeStepsOfLocalTime) {
    struct Case {
        double from, to;
        std::size_t most;
        double utcOffset;
        double step, first;
    };
    const double day = 1'765'843'200;  // 2025-12-16 00:00:00 UTC
    const Case cases[] = {
        {day + 7, day + 67, 8, 0, 10, day + 10},                // a minute: every 10 s
        {day + 100, day + 700, 12, 0, 60, day + 120},           // ten minutes: every minute
        {day + 1000, day + 4600, 8, 0, 600, day + 1200},        // an hour: every 10 minutes
        {day + 1000, day + 86400, 12, 3600, 7200, day + 3600},  // a day, an hour ahead of UTC
        {day - 1, day + 7 * 86400, 8, -5 * 3600, 86400, day + 5 * 3600},  // local midnights
    };
    for (const Case& c : cases) {
        const TimeTicks ticks = ChooseTimeTicks(c.from, c.to, c.most, c.utcOffset);
        EXPECT_EQ(ticks.step, c.step) << c.to - c.from;
        ASSERT_FALSE(ticks.times.empty());
        EXPECT_EQ(ticks.times.front(), c.first) << c.to - c.from;
        EXPECT_LE(ticks.times.size(), c.most);
        EXPECT_LE(ticks.times.back(), c.to);
    }
    // An empty span has no ticks, so callers can't count on a first one.
    EXPECT_TRUE(ChooseTimeTicks(10, 10, 5, 0).times.empty());
}

// The ends are rounded outward to whole steps: at step 1, -3.2 to 4.1 becomes -4 to 5. For 0 to 1
// with at most 5 ticks, a step of 0.2 would need six values, so 0.5 is chosen. Equal ends are
// widened first, so a constant 250 still gets an axis from 220 to 280.
TEST(PlotScale, ValueTicksAreOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double low, high;
        std::size_t most;
        double step, from, to;
    };
    const Case cases[] = {
        {0.3, 9.7, 6, 2, 0, 10}, {-3.2, 4.1, 10, 1, -4, 5},
        {0, 1, 5, 0.5, 0, 1},    {1012.3, 1013.9, 5, 0.5, 1012, 1014},
        {0, 0, 5, 0.5, -1, 1},   {250, 250, 5, 20, 220, 280},
    };
    for (const Case& c : cases) {
        const ValueTicks ticks = ChooseValueTicks(c.low, c.high, c.most);
        EXPECT_DOUBLE_EQ(ticks.step, c.step) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(ticks.low, c.from) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(ticks.high, c.to) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(ticks.values.back(), c.to);
        EXPECT_LE(ticks.values.size(), c.most + 1);
    }
    // Nothing to scale: a range all the same.
    EXPECT_EQ(ChooseValueTicks(INFINITY, -INFINITY, 5).low, 0);
    // The step decides the number of decimals: two for 0.05, one for 0.1, none for 500.
    EXPECT_EQ(ValueTickText(0.25, 0.05), "0.25");
    EXPECT_EQ(ValueTickText(1500, 500), "1500");
    EXPECT_EQ(ValueTickText(-2, 1), "-2");
    EXPECT_EQ(ValueTickText(0.3, 0.1), "0.3");
}

TEST(PlotCsv, WhatIsShownWithAnEmptyCellWhereAFieldWasSilent) {
    SeriesSet set;
    set.AddField({0x00, "depth_m", "m"});
    set.AddField({0x20, "speed_through_water", "kn"});
    const double t = 1'765'843'200;     // 2025-12-16 00:00:00 UTC
    // Depth is encoded in feet and shown in metres: 10 ft is 3.048 m.
    set.Add(EncodeDepth00(10), t - 5);  // before the view
    set.Add(EncodeDepth00(10), t + 1);
    set.Add(EncodeSpeedThroughWater20(5.5), t + 1.25);
    set.Add(EncodeDepth00(20), t + 2);
    set.Add(EncodeSpeedThroughWater20(6.0), t + 30);  // the depth fell silent
    set.Add(EncodeDepth00(20), t + 100);              // after the view
    // Each datagram within the view gives one row, and the other field repeats its latest value
    // while that is recent. Speed is empty at 1 s because none has come yet; depth is held at 1.25
    // s, but is empty at 30 s, 28 s after its last datagram.
    EXPECT_EQ(PlotCsv(set, t, t + 60),
              "time,0x00.depth_m [m],0x20.speed_through_water [kn]\r\n"
              "2025-12-16T00:00:01.000Z,3.048,\r\n"
              "2025-12-16T00:00:01.250Z,3.048,5.5\r\n"
              "2025-12-16T00:00:02.000Z,6.096,5.5\r\n"
              "2025-12-16T00:00:30.000Z,,6\r\n");
}

}  // namespace
}  // namespace skerrow
