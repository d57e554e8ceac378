#include "seatalk/overview/bus_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/overview/statistics_table.h"

namespace skerrow {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Bytes = std::vector<std::uint8_t>;

// Feeds the marked stream one chunk at a time at the given times.
struct Bus {
    BusStatistics stats;
    ReceivePipeline pipeline{stats, TextLocale{}};

    void Feed(BusTime at, const Bytes& chunk) {
        stats.SetNow(at);
        pipeline.Feed(chunk);
    }
};

// A datagram as the port delivers it: the command byte marked with a parity error.
Bytes Marked(const Bytes& datagram) {
    Bytes out(datagram.size() + 2, 0x00);
    out[0] = 0xFF;
    std::copy(datagram.begin(), datagram.end(), out.begin() + 2);
    return out;
}

const Bytes kDepth = {0x00, 0x02, 0x00, 0x10, 0x00};

TEST(BusStatistics, CountsTheBusIrregularities) {
    struct Case {
        const char* what;
        std::vector<Bytes> chunks;
        std::uint64_t datagrams, bytes, marks, cut, stray;
    };
    const Case cases[] = {
        {"one datagram", {Marked(kDepth)}, 1, 5, 1, 0, 0},
        {"bytes before any start", {{0x11, 0x22}, Marked(kDepth)}, 1, 7, 1, 0, 2},
        {"a byte after the datagram", {Marked(kDepth), {0x33}}, 1, 6, 1, 0, 1},
        {"a start cuts one short", {Marked({0x00, 0x02, 0x00}), Marked(kDepth)}, 1, 8, 2, 1, 0},
        {"a start after the length byte only", {Marked({0x00}), Marked(kDepth)}, 1, 6, 2, 1, 0},
        {"one chunk, two datagrams",
         {{0xFF, 0x00, 0x00, 0x02, 0x00, 0x10, 0x00, 0xFF, 0x00, 0x00, 0x02, 0x00, 0x11, 0x00}},
         2,
         10,
         2,
         0,
         0},
        {"no marks: nothing starts", {kDepth}, 0, 5, 0, 0, 5},
    };
    for (const Case& c : cases) {
        Bus bus;
        for (const Bytes& chunk : c.chunks) bus.Feed(seconds(0), chunk);
        const BusHealth health = bus.stats.Health(seconds(1));
        EXPECT_EQ(health.datagrams, c.datagrams) << c.what;
        EXPECT_EQ(health.bytes, c.bytes) << c.what;
        EXPECT_EQ(health.parityMarks, c.marks) << c.what;
        EXPECT_EQ(health.cutShort, c.cut) << c.what;
        EXPECT_EQ(health.strayBytes, c.stray) << c.what;
    }
}

TEST(BusStatistics, AdapterVerdictNamesTheBytesWithoutCommandBits) {
    Bus silent;
    EXPECT_EQ(silent.stats.Health(seconds(0)).adapterVerdict, "no bytes received yet");
    silent.Feed(seconds(0), kDepth);
    EXPECT_EQ(silent.stats.Health(seconds(0)).adapterVerdict,
              "no command bits seen after 5 bytes: this adapter or driver may not report parity "
              "errors");
    silent.Feed(seconds(0), Marked(kDepth));
    EXPECT_EQ(silent.stats.Health(seconds(0)).adapterVerdict, "command bits seen");
}

TEST(BusStatistics, RowKeepsCountRateAgeAndChangedBytes) {
    Bus bus;
    // Depth twice a second for ten seconds, the depth changing on the last one.
    for (int i = 0; i < 20; ++i) {
        Bytes depth = kDepth;
        if (i == 19) depth[3] = 0x20;
        bus.Feed(milliseconds(500 * i), Marked(depth));
    }
    const auto rows = bus.stats.Commands(milliseconds(9500));
    ASSERT_EQ(rows.size(), 1u);
    const CommandRow& row = rows[0];
    EXPECT_EQ(row.command, 0x00);
    EXPECT_EQ(row.name, FindDictionaryEntry(0x00)->name);
    EXPECT_EQ(row.count, 20u);
    EXPECT_NEAR(row.ratePerSecond, 2.0, 0.11);
    EXPECT_DOUBLE_EQ(row.ageSeconds, 0.0);
    EXPECT_EQ(row.lastBytes, (Bytes{0x00, 0x02, 0x00, 0x20, 0x00}));
    EXPECT_EQ(row.changed, (std::vector<bool>{false, false, false, true, false}));
    ASSERT_TRUE(row.lastDecode.Number("depth").has_value());
    // The reading is the changed datagram's, not that of the nineteen before.
    EXPECT_EQ(row.lastDecode.Number("depth"), DescribeDatagram(row.lastBytes).Number("depth"));
    EXPECT_NE(row.lastDecode.Number("depth"), DescribeDatagram(kDepth).Number("depth"));
    EXPECT_FALSE(row.lastDecode.damaged);
}

TEST(BusStatistics, FirstDatagramMarksNothingChangedAndANewLengthMarksAll) {
    Bus bus;
    bus.Feed(seconds(0), Marked({0x01, 0x05, 0x00, 0x00, 0x00, 0x60, 0x01, 0x00}));
    EXPECT_EQ(bus.stats.Commands(seconds(0))[0].changed, std::vector<bool>(8, false));
    bus.Feed(seconds(1), Marked({0x01, 0x04, 0x00, 0x00, 0x00, 0x60, 0x01}));
    EXPECT_EQ(bus.stats.Commands(seconds(1))[0].changed, std::vector<bool>(7, true));
}

TEST(BusStatistics, RowTurnsStalePastTheDictionaryLimitAndRateDecays) {
    const double limit = FindDictionaryEntry(0x00)->staleAfterSeconds;
    ASSERT_GT(limit, 0);
    Bus bus;
    bus.Feed(seconds(0), Marked(kDepth));
    const auto atLimit = bus.stats.Commands(
        std::chrono::duration_cast<BusTime>(std::chrono::duration<double>(limit)))[0];
    EXPECT_FALSE(atLimit.stale);
    EXPECT_DOUBLE_EQ(atLimit.staleness, 1.0);
    const auto past = bus.stats.Commands(
        std::chrono::duration_cast<BusTime>(std::chrono::duration<double>(limit + 0.1)))[0];
    EXPECT_TRUE(past.stale);
    EXPECT_EQ(bus.stats.Commands(seconds(60))[0].ratePerSecond, 0.0);
}

TEST(BusStatistics, EventsNeverTurnStale) {
    const DictionaryEntry* keys = FindDictionaryEntry(0x86);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->staleAfterSeconds, kNeverStale);
    Bus bus;
    bus.Feed(seconds(0), Marked({0x86, 0x11, 0x01, 0xFE}));
    const auto row = bus.stats.Commands(std::chrono::hours(1))[0];
    EXPECT_FALSE(row.stale);
    EXPECT_EQ(row.staleness, 0.0);
}

TEST(BusStatistics, DamagedDatagramsAreCountedByReason) {
    Bus bus;
    bus.Feed(seconds(0), Marked({0x86, 0x11, 0x01, 0xFD}));  // complement off by one
    bus.Feed(seconds(0), Marked({0x86, 0x11, 0x01, 0xFD}));
    bus.Feed(seconds(0), Marked({0x86, 0x11, 0x01, 0xFE}));
    const BusHealth health = bus.stats.Health(seconds(0));
    ASSERT_EQ(health.damagedByReason.size(), 1u);
    EXPECT_EQ(health.damagedByReason.begin()->second, 2u);
    EXPECT_NE(health.damagedByReason.begin()->first.find("complement"), std::string::npos);
}

TEST(BusStatistics, LoadIsAShareOfElevenBitCharactersAt4800Baud) {
    Bus bus;
    // 436 characters a second for ten seconds: a full bus.
    for (int s = 0; s < 10; ++s) {
        for (int i = 0; i < 4; ++i) bus.Feed(milliseconds(1000 * s + 250 * i), Bytes(109, 0x11));
    }
    const BusHealth health = bus.stats.Health(milliseconds(9999));
    EXPECT_NEAR(health.charsPerSecond, 436.0, 0.5);
    EXPECT_NEAR(health.loadPercent, 100.0 * 436.0 * 11.0 / 4800.0, 0.2);
}

// A bare stream's clock is the characters' time on the wire. Its arithmetic
// once passed 64 bits after 838,488,366 characters (about 22 days of a full
// bus): time went backwards and the rate window never let go of anything.
TEST(BusStatistics, WireClockKeepsCountingPastTwentyTwoDays) {
    EXPECT_EQ(WireTime(4800), seconds(11));
    EXPECT_EQ(WireTime(1), BusTime(2'291'666));
    EXPECT_EQ(WireTime(838'488'367), BusTime(1'921'535'841'041'666));
    EXPECT_EQ(WireTime(4800ULL * 800'000'000), seconds(8'800'000'000LL));

    BusStatistics stats;
    stats.UseWireClock();
    stats.OnBytesReceived(838'488'000);  // the clock just short of that point
    // Twenty wire seconds of a full bus past it.
    for (int i = 0; i < 80; ++i) stats.OnBytesReceived(109);
    EXPECT_GT(stats.Now(), WireTime(838'488'000) + seconds(19));
    // A full bus (436 a second, give or take a chunk at the window's edge),
    // not the 838 million characters from before the window.
    EXPECT_NEAR(stats.Health(stats.Now()).charsPerSecond, 4800.0 / 11.0, 15.0);
}

// Another source, or a seek in a recording: what was counted before is gone,
// and the rates count from the restart.
TEST(BusStatistics, RestartForgetsEverythingAndRatesCountFromIt) {
    Bus bus;
    for (int i = 0; i < 40; ++i) bus.Feed(milliseconds(250 * i), Marked(kDepth));
    bus.Feed(seconds(10), Marked({0x86, 0x11, 0x01, 0xFD}));  // damaged
    bus.Feed(seconds(10), Bytes{0x11});                       // stray
    ASSERT_TRUE(bus.stats.RatesSettled(seconds(10)));

    bus.stats.Restart(seconds(20));
    EXPECT_EQ(bus.stats.Restarts(), 1u);
    EXPECT_TRUE(bus.stats.Commands(seconds(20)).empty());
    const BusHealth fresh = bus.stats.Health(seconds(20));
    EXPECT_EQ(fresh.bytes, 0u);
    EXPECT_EQ(fresh.datagrams, 0u);
    EXPECT_EQ(fresh.strayBytes, 0u);
    EXPECT_EQ(fresh.parityMarks, 0u);
    EXPECT_TRUE(fresh.damagedByReason.empty());
    EXPECT_EQ(fresh.adapterVerdict, "no bytes received yet");
    EXPECT_EQ(fresh.charsPerSecond, 0.0);

    // Once a second from the restart: one a second once the window is whole.
    for (int s = 20; s < 31; ++s) bus.Feed(seconds(s), Marked(kDepth));
    EXPECT_FALSE(bus.stats.RatesSettled(milliseconds(29999)));
    EXPECT_TRUE(bus.stats.RatesSettled(seconds(30)));
    const auto rows = bus.stats.Commands(milliseconds(30500));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].count, 11u);
    EXPECT_DOUBLE_EQ(rows[0].ratePerSecond, 1.0);
    EXPECT_EQ(bus.stats.Started(), seconds(20));
}

// A closed port: nothing ages, nothing turns stale, however long it stays closed.
TEST(BusStatistics, FrozenStatisticsKeepTheirAgesAndRates) {
    Bus bus;
    for (int s = 0; s <= 10; ++s) bus.Feed(seconds(s), Marked(kDepth));
    const CommandRow before = bus.stats.Commands(seconds(11))[0];
    const double charsBefore = bus.stats.Health(seconds(11)).charsPerSecond;
    bus.stats.Freeze(seconds(11));
    EXPECT_TRUE(bus.stats.Frozen());
    const CommandRow after = bus.stats.Commands(std::chrono::hours(2))[0];
    EXPECT_EQ(after.ageSeconds, before.ageSeconds);
    EXPECT_EQ(after.ratePerSecond, before.ratePerSecond);
    EXPECT_FALSE(after.stale);
    EXPECT_EQ(bus.stats.Health(std::chrono::hours(2)).charsPerSecond, charsBefore);
    // The next source thaws them.
    bus.stats.Restart(std::chrono::hours(2));
    EXPECT_FALSE(bus.stats.Frozen());
}

TEST(StatisticsTable, HasAHeaderRowsPerCommandByteAndTheTotal) {
    Bus bus;
    bus.Feed(seconds(0), Marked(kDepth));
    bus.Feed(seconds(1), Marked({0x86, 0x11, 0x01, 0xFE}));
    const std::string table = StatisticsTable(bus.stats, seconds(2));
    EXPECT_NE(table.find(" count "), std::string::npos);
    EXPECT_NE(table.find("\n0x00  "), std::string::npos);
    EXPECT_NE(table.find("\n0x86  "), std::string::npos);
    EXPECT_NE(table.find("\ntotal datagrams 2\n"), std::string::npos);
    EXPECT_NE(table.find("00 02 00 10 00"), std::string::npos);
}

}  // namespace
}  // namespace skerrow
