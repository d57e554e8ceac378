// The series behind a plot: a field's values with their times, the min/max
// reduction that keeps a spike, gaps after a silent sender, axes shared by
// unit, and a recording read ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "seatalk/recording/recording_format.h"
#include "seatalk/series/field_series.h"
#include "seatalk/series/recording_series.h"
#include "seatalk/series/series_set.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/encoders.h"
#include "seatalk/simulate/marked_stream_writer.h"

namespace skerrow {
namespace {

const FieldColumn kDepthMetres{0x00, "depth_m", "m"};
const FieldColumn kShallowAlarm{0x00, "shallow_alarm", ""};
const FieldColumn kWindSide{0x10, "apparent_wind_side", ""};
const FieldColumn kKeystroke{0x86, "key_code", ""};

TEST(SeriesSet, TakesAFieldsNumbersWithTheirTimes) {
    SeriesSet set;
    EXPECT_EQ(set.AddField(kDepthMetres), 0u);
    EXPECT_EQ(set.AddField(kShallowAlarm), 1u);
    EXPECT_EQ(set.AddField(kWindSide), 2u);
    EXPECT_EQ(set.AddField(kDepthMetres), 0u) << "a field plotted already keeps its series";
    EXPECT_TRUE(set.Has(kShallowAlarm));

    set.Add(EncodeDepth00(10), 100.0);
    set.Add(EncodeApparentWindAngle10(30), 100.5);                 // a text field: nothing to draw
    set.Add(DatagramVector{0x00, 0x02, 0x01, 0x64, 0x00}, 101.0);  // 10 ft, shallow alarm
    set.Add(DatagramVector{0x00, 0x01, 0x60, 0x3F}, 102.0);        // damaged: left out
    set.Add(EncodeDepth00(20), 103.0);

    std::vector<std::pair<double, double>> depth;
    for (const auto& b : set.Series(0).Buckets()) depth.emplace_back(b.start, b.last);
    EXPECT_EQ(depth, (std::vector<std::pair<double, double>>{
                         {100.0, 3.048}, {101.0, 3.048}, {103.0, 6.096}}));
    std::vector<double> alarm;
    for (const auto& b : set.Series(1).Buckets()) alarm.push_back(b.last);
    EXPECT_EQ(alarm, (std::vector<double>{0, 1, 0}));
    EXPECT_TRUE(set.Series(2).Empty());

    // A datagram repeated byte for byte gives its values again, also to a
    // field plotted after it was first heard.
    const std::size_t feet = set.AddField({0x00, "depth", "ft"});
    set.Add(EncodeDepth00(20), 104.0);
    set.Add(DatagramVector{0x00, 0x01, 0x60, 0x3F}, 104.5);  // damaged again: still out
    set.Add(DatagramVector{0x00, 0x01, 0x60, 0x3F}, 104.6);
    std::vector<double> metres;
    for (const auto& b : set.Series(0).Buckets()) metres.push_back(b.last);
    EXPECT_EQ(metres, (std::vector<double>{3.048, 3.048, 6.096, 6.096}));
    ASSERT_EQ(set.Series(feet).Buckets().size(), 1u);
    EXPECT_EQ(set.Series(feet).Buckets()[0].last, 20);
    EXPECT_EQ(set.Series(feet).Buckets()[0].start, 104.0);

    double value = 0;
    ASSERT_TRUE(set.Series(0).ValueAt(102.5, value));
    EXPECT_EQ(value, 3.048);
    EXPECT_FALSE(set.Series(0).ValueAt(99.0, value)) << "nothing heard yet";
    EXPECT_FALSE(set.Series(0).ValueAt(109.5, value)) << "stale after 5 s";
}

TEST(FieldSeries, ASingleSpikeSurvivesBoundedMemoryAndReduction) {
    // A day at one value a second, one spike up and one down, in 1024 buckets.
    for (const double spike : {50.0, -50.0}) {
        FieldSeries series(5, 1024);
        for (int s = 0; s < 86400; ++s) series.Add(s, s == 31'337 ? spike : 1.0 + (s % 7) * 0.01);
        EXPECT_LE(series.Buckets().size(), 1024u);
        // The newest values stay as they came.
        EXPECT_EQ(series.Buckets().back().start, 86399);
        EXPECT_EQ(series.Buckets().back().end, 86399);
        // Any view of the day, at any width, shows the spike.
        for (const std::size_t columns : {1u, 10u, 800u, 5000u}) {
            const auto points = series.Reduce(0, 86400, columns);
            const auto [low, high] = std::minmax_element(
                points.begin(), points.end(),
                [](const PlotPoint& a, const PlotPoint& b) { return a.value < b.value; });
            EXPECT_EQ(spike > 0 ? high->value : low->value, spike) << columns;
            EXPECT_LE(points.size(), 2 * columns) << "at most a minimum and a maximum a column";
        }
        // Zoomed in around it too, and no time runs backwards.
        const auto near = series.Reduce(31'000, 32'000, 100);
        EXPECT_TRUE(std::any_of(near.begin(), near.end(),
                                [&](const PlotPoint& p) { return p.value == spike; }));
        EXPECT_TRUE(
            std::is_sorted(near.begin(), near.end(),
                           [](const PlotPoint& a, const PlotPoint& b) { return a.time < b.time; }));
    }
}

TEST(FieldSeries, EveryHourOfALongRunKeepsItsShareOfTheBuckets) {
    // A day at one value a second in 1024 buckets: the older part is spread
    // evenly, so the first hour is drawn as finely as the twentieth.
    FieldSeries series(5, 1024);
    for (int s = 0; s < 86400; ++s) series.Add(s, s % 60);
    std::vector<int> perHour(24, 0);
    for (const auto& b : series.Buckets()) ++perHour[static_cast<std::size_t>(b.start) / 3600];
    const auto [fewest, most] = std::minmax_element(perHour.begin(), perHour.end() - 1);
    EXPECT_GE(*fewest, 5) << "hour " << (fewest - perHour.begin());
    EXPECT_LE(*most, 3 * *fewest) << "hours before the newest stay alike";
    for (const auto& b : series.Buckets()) {
        EXPECT_LE(b.end - b.start, 3600) << "no bucket swallows hours";
    }
}

TEST(FieldSeries, GapsWhereTheSenderWasSilentPastItsLimit) {
    FieldSeries depth(5);  // 0x00 turns stale after 5 s
    for (double t : {0.0, 1.0, 2.0, 7.0, 12.0, 30.0, 31.0}) depth.Add(t, t);
    std::vector<bool> gaps;
    for (const auto& b : depth.Buckets()) gaps.push_back(b.gapBefore);
    // 2 -> 7 is exactly five seconds, no gap; 12 -> 30 is one.
    EXPECT_EQ(gaps, (std::vector<bool>{false, false, false, false, false, true, false}));
    const auto points = depth.Reduce(0, 40, 40);
    ASSERT_EQ(points.size(), 7u);
    EXPECT_TRUE(points[5].gapBefore);
    EXPECT_EQ(points[5].value, 30);

    // An event's silence means nothing: no gaps.
    FieldSeries keys(kNeverStale);
    for (double t : {0.0, 100.0, 5000.0}) keys.Add(t, 1);
    for (const auto& b : keys.Buckets()) EXPECT_FALSE(b.gapBefore);

    // A gap survives the merging of older buckets, and is shown at any width.
    FieldSeries day(5, 64);
    for (int s = 0; s < 2000; ++s) {
        if (s < 500 || s >= 520) day.Add(s, 1);
    }
    EXPECT_LE(day.Buckets().size(), 64u);
    EXPECT_EQ(std::count_if(day.Buckets().begin(), day.Buckets().end(),
                            [](const SeriesBucket& b) { return b.gapBefore; }),
              1);
    for (const std::size_t columns : {5u, 50u, 3000u}) {
        const auto shown = day.Reduce(0, 2000, columns);
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [](const PlotPoint& p) { return p.gapBefore; }),
                  1)
            << columns;
    }
}

TEST(PlotAxes, FieldsOfOneUnitShareAnAxis) {
    const std::vector<FieldColumn> columns{
        kDepthMetres,
        {0x20, "speed_through_water", "kn"},
        {0x00, "depth", "ft"},
        {0x26, "speed_through_water", "kn"},
        kShallowAlarm,
        {0x11, "apparent_wind_speed", "kn"},
        kKeystroke,
    };
    const auto axes = AxesByUnit(columns);
    ASSERT_EQ(axes.size(), 4u);
    EXPECT_EQ(axes[0].unit, "m");
    EXPECT_EQ(axes[0].fields, (std::vector<std::size_t>{0}));
    EXPECT_EQ(axes[1].unit, "kn");
    EXPECT_EQ(axes[1].fields, (std::vector<std::size_t>{1, 3, 5}));
    EXPECT_EQ(axes[2].unit, "ft");
    EXPECT_EQ(axes[3].unit, "");
    EXPECT_EQ(axes[3].fields, (std::vector<std::size_t>{4, 6}));
}

TEST(RecordingSeries, ARecordingReadAheadInPiecesOfAnySize) {
    // Ten minutes of the simulated bus, each second one chunk at its time.
    constexpr std::int64_t kStart = 1'781'258'400'000'000;  // 2026-06-12T10:00:00Z
    std::vector<std::uint8_t> file = EncodeRecordingHeader({kStart, "SIM", ""});
    SeriesSet expected;
    expected.AddField(kDepthMetres);
    BusGenerator generator(5);
    for (std::uint64_t s = 0; s < 600; ++s) {
        std::vector<std::uint8_t> marked;
        for (const auto& datagram : generator.NextSecond()) {
            AppendMarkedDatagram(marked, datagram.bytes);
            expected.Add(datagram.bytes,
                         static_cast<double>(kStart) / 1e6 + static_cast<double>(s));
        }
        AppendRecordedChunks(file, s * 1'000'000, marked);
    }
    ASSERT_GT(expected.Series(0).Buckets().size(), 500u);

    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, file.size()}) {
        SeriesSet set;
        set.AddField(kDepthMetres);
        RecordingSeries reader(set);
        for (std::size_t at = 0; at < file.size(); at += piece) {
            reader.Feed(std::span(file).subspan(at, std::min(piece, file.size() - at)));
        }
        reader.Finish();
        EXPECT_EQ(reader.Error(), "");
        EXPECT_DOUBLE_EQ(reader.Position(), static_cast<double>(kStart) / 1e6 + 599);
        const auto& got = set.Series(0).Buckets();
        const auto& want = expected.Series(0).Buckets();
        ASSERT_EQ(got.size(), want.size()) << piece;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, want[i].start) << i;
            EXPECT_EQ(got[i].last, want[i].last) << i;
        }
    }

    // A bare marked stream takes the wire time of its characters.
    std::vector<std::uint8_t> bare;
    AppendMarkedDatagram(bare, EncodeDepth00(10));
    for (int i = 0; i < 100; ++i) AppendMarkedDatagram(bare, EncodeApparentWindAngle10(30));
    AppendMarkedDatagram(bare, EncodeDepth00(20));
    SeriesSet set;
    set.AddField(kDepthMetres);
    RecordingSeries reader(set, 1000.0);
    reader.Feed(bare);
    reader.Finish();
    const auto& buckets = set.Series(0).Buckets();
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_NEAR(buckets[0].start, 1000.0, 0.2);
    // 5 + 400 characters later, within a piece of 64 characters.
    EXPECT_NEAR(buckets[1].start, 1000.0 + 405 * 11.0 / 4800.0, 64 * 11.0 / 4800.0);

    // Not a recording at all.
    SeriesSet none;
    RecordingSeries damaged(none);
    std::vector<std::uint8_t> broken = EncodeRecordingHeader({kStart, "SIM", ""});
    broken[8] = 99;  // an unknown version
    damaged.Feed(broken);
    damaged.Finish();
    EXPECT_NE(damaged.Error(), "");

    // Recordings joined out of order: the second part, begun a minute
    // earlier, is plotted after the first, as the replay plays it.
    std::vector<std::uint8_t> joined = EncodeRecordingHeader({kStart, "SIM", ""});
    std::vector<std::uint8_t> depth;
    AppendMarkedDatagram(depth, EncodeDepth00(10));
    AppendRecordedChunks(joined, 0, depth);
    AppendRecordedChunks(joined, 2'000'000, depth);
    const std::vector<std::uint8_t> earlier =
        EncodeRecordingHeader({kStart - 60'000'000, "SIM", ""});
    joined.insert(joined.end(), earlier.begin(), earlier.end());
    AppendRecordedChunks(joined, 1'000'000, depth);
    SeriesSet both;
    both.AddField(kDepthMetres);
    RecordingSeries joinedReader(both);
    joinedReader.Feed(joined);
    joinedReader.Finish();
    EXPECT_EQ(joinedReader.Error(), "");
    std::vector<double> starts;
    for (const auto& bucket : both.Series(0).Buckets()) {
        starts.push_back(bucket.start - static_cast<double>(kStart) / 1e6);
    }
    EXPECT_EQ(starts, (std::vector<double>{0.0, 2.0, 2.0}));
}

}  // namespace
}  // namespace skerrow
