/*
 * Feeds WebFeed with log text, bus statistics and times made up by the tests, and checks the
 * snapshots it hands to its callback. No server, browser or waiting is involved, since both bus
 * time and wall time are passed in as arguments. The later tests cover what lies around the feed:
 * SeriesStore, which thins out a plot's history, and the JSON read from and sent to the page.
 */
#include "web/web_feed.h"

#include <gtest/gtest.h>

#include <vector>

#include "web/series_store.h"
#include "web/web_json.h"

namespace skerrow {
namespace {

using namespace std::chrono_literals;

// A feed whose updates pile up in a vector. The snapshots are declared first so that they exist
// before the feed and outlast it. The callback holds this object's address, so a Published must
// stay where it was made.
struct Published {
    std::vector<WebSnapshot> snapshots;
    WebFeed feed{[this](WebSnapshot s) { snapshots.push_back(std::move(s)); }};
};

// The first text ends in the middle of a line: "10f0" is held back until "1 02 12" and its line
// break arrive, and comes out as "10f01 02 12". The carriage return goes with the line break,
// while the space before it stays. The run of x is 100 characters too long and is cut to the
// limit, yet still counts as one line, number 4.
TEST(WebFeed, HandsOnWholeLinesOnlyWithTheirNumbersAndCutsRunawayLines) {
    Published out;
    BusStatistics statistics;
    out.feed.AddLogText("00f02 00 E4 01 \r\n00 02 00 E4 01   m:DBT\r\n10f0");
    out.feed.AddLogText("1 02 12\n");
    out.feed.AddLogText(std::string(WebFeed::kMaxLineLength + 100, 'x'));
    out.feed.AddLogText("\r\n");
    out.feed.Flush(statistics, 0s);
    ASSERT_EQ(out.snapshots.size(), 1u);
    const auto& lines = out.snapshots[0].newLines;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "00f02 00 E4 01 ");
    EXPECT_EQ(lines[1].text, "00 02 00 E4 01   m:DBT");
    EXPECT_EQ(lines[2].text, "10f01 02 12");
    EXPECT_EQ(lines[3].text.size(), WebFeed::kMaxLineLength);
    EXPECT_EQ(lines[3].number, 4u);
    // Lines go once: the next update has only what came since.
    out.feed.Flush(statistics, 0s);
    EXPECT_TRUE(out.snapshots[1].newLines.empty());
}

// Ten lines more than an update may hold are added without a flush, so the ten oldest are dropped.
// Numbers are given before dropping: the first line left is 11, not 1, and a gap in the numbers
// shows that lines are missing.
TEST(WebFeed, KeepsOnlyTheNewestLinesBetweenUpdates) {
    Published out;
    BusStatistics statistics;
    for (std::size_t i = 1; i <= WebFeed::kMaxLinesPerUpdate + 10; ++i) {
        out.feed.AddLogText("line " + std::to_string(i) + "\n");
    }
    out.feed.Flush(statistics, 0s);
    const auto& lines = out.snapshots.at(0).newLines;
    ASSERT_EQ(lines.size(), WebFeed::kMaxLinesPerUpdate);
    EXPECT_EQ(lines.front().number, 11u);
    EXPECT_EQ(lines.back().text, "line " + std::to_string(WebFeed::kMaxLinesPerUpdate + 10));
}

// One hundred calls, 10 ms apart by the time passed in. Bus time stands still at 0 throughout, so
// the limit has to come from wall time alone.
TEST(WebFeed, PublishesAtMostFourTimesASecondOfWallTime) {
    Published out;
    BusStatistics statistics;
    const WebFeed::Clock::time_point start{};
    for (int ms = 0; ms < 1000; ms += 10) {
        out.feed.Update(statistics, 0s, start + std::chrono::milliseconds(ms));
    }
    EXPECT_EQ(out.snapshots.size(), 4u);  // at 0, 250, 500 and 750 ms
}

TEST(WebFeed, OverviewRowsAndPlotPointsComeFromTheStatistics) {
    Published out;
    BusStatistics statistics;
    // Depth 12.3 ft, then 12.4 ft half a second later, then 12.5 ft at 1.5 s.
    const auto feed = [&](BusTime at, std::uint8_t tenths) {
        // The time is set before the datagram is handed over, so that the statistics count it at
        // that moment.
        statistics.SetNow(at);
        const std::vector<std::uint8_t> depth{0x00, 0x02, 0x00, tenths, 0x00};
        statistics.OnDatagram(depth);
        // Flush publishes on every call, free of the wall-time limit that Update keeps, so each
        // datagram gives one snapshot.
        out.feed.Flush(statistics, at);
    };
    feed(0s, 123);
    feed(500ms, 124);
    feed(1500ms, 125);
    ASSERT_EQ(out.snapshots.size(), 3u);
    const WebRow& row = out.snapshots[2].rows.at(0);
    EXPECT_EQ(row.command, 0x00);
    EXPECT_EQ(row.name, "Depth below transducer");
    EXPECT_EQ(row.count, 3u);
    EXPECT_EQ(row.lastBytes, (std::vector<std::uint8_t>{0x00, 0x02, 0x00, 125, 0x00}));
    // Marks the bytes that differ from the datagram before: only the fourth went from 124 to 125.
    EXPECT_EQ(row.changed, (std::vector<bool>{false, false, false, true, false}));
    ASSERT_FALSE(row.fields.empty());
    EXPECT_EQ(row.fields[0].key, "depth");
    EXPECT_EQ(row.fields[0].value, "12.5");
    EXPECT_EQ(row.fields[0].unit, "ft");
    // One point a second at most: the 12.4 at 0.5 s is left out.
    const auto depthPoints = [&](const WebSnapshot& s) {
        std::vector<double> values;
        for (const WebPoint& p : s.newPoints) {
            // A series is named by its command byte and field key; points of other series are
            // passed over.
            if (p.series == "0x00 depth") values.push_back(p.value);
        }
        return values;
    };
    EXPECT_EQ(depthPoints(out.snapshots[0]), std::vector<double>{12.3});
    EXPECT_TRUE(depthPoints(out.snapshots[1]).empty());
    EXPECT_EQ(depthPoints(out.snapshots[2]), std::vector<double>{12.5});
    EXPECT_FALSE(out.snapshots[2].health.empty());
}

TEST(WebFeed, TheSourcesOwnFiguresGoToTheWirePanelALineEach) {
    Published out;
    BusStatistics statistics;
    out.feed.Flush(statistics, 0s);
    std::string figures = "Wire: 4790 baud, idle high\nGlitches 3, framing errors 1\n";
    // The function is asked anew at each flush: the text changed through the captured reference
    // shows in the next snapshot. Before it is set, and when it returns an empty text, the wire
    // panel has no lines. The final line break adds no empty line.
    out.feed.SetSourceFigures([&figures] { return figures; });
    out.feed.Flush(statistics, 0s);
    figures.clear();
    out.feed.Flush(statistics, 0s);
    ASSERT_EQ(out.snapshots.size(), 3u);
    EXPECT_TRUE(out.snapshots[0].wire.empty());
    EXPECT_EQ(out.snapshots[1].wire, (std::vector<std::string>{"Wire: 4790 baud, idle high",
                                                               "Glitches 3, framing errors 1"}));
    EXPECT_TRUE(out.snapshots[2].wire.empty());
}

// A port's clock counts from the computer's start: the page's time and its
// points count from the run's.
TEST(WebFeed, CountsTimeFromTheRunsStart) {
    Published out;
    BusStatistics statistics;
    // With the origin at 3600 s, the flush at 3612 s gives a page time of 12 s, and the datagram
    // received at 3610 s gives a point at 10 s.
    out.feed.SetOrigin(3600s);
    statistics.SetNow(3610s);
    statistics.OnDatagram(std::vector<std::uint8_t>{0x00, 0x02, 0x00, 123, 0x00});
    out.feed.Flush(statistics, 3612s);
    ASSERT_EQ(out.snapshots.size(), 1u);
    EXPECT_DOUBLE_EQ(out.snapshots[0].busSeconds, 12.0);
    ASSERT_FALSE(out.snapshots[0].newPoints.empty());
    EXPECT_DOUBLE_EQ(out.snapshots[0].newPoints[0].seconds, 10.0);
}

// Two hours of a point a second: a span comes as at most a few hundred
// points, a column's minimum and maximum, so a single spike stays in view.
TEST(SeriesStore, KeepsALongSpanInAFewHundredPointsWithItsSpikes) {
    SeriesStore store;
    // Second 5400. With the newest point at 7199 s, the last hour begins at 3599 s and contains
    // it, while the last ten minutes begin at 6599 s and do not.
    const double spikeAt = 2 * 3600 - 1800;
    for (int second = 0; second < 2 * 3600; ++second) {
        const double t = static_cast<double>(second);
        // Apart from the spike the values climb slowly from 10 to about 17.2, so a maximum of 1000
        // can only be the spike. Whole seconds are exact in a double, which makes the comparison
        // with == sound.
        store.Add({{"0x00 depth", t, t == spikeAt ? 1000.0 : 10.0 + t * 1e-3}});
    }
    const double now = 2 * 3600 - 1;
    const auto values = [](const std::vector<SeriesStore::Point>& points) {
        // Despite the name this gives one number, the largest value among the points.
        double most = 0;
        for (const auto& [t, v] : points) most = std::max(most, v);
        return most;
    };
    const auto hour = store.History("0x00 depth", 3600, now);
    ASSERT_LE(hour.size(), SeriesStore::kMaxPlotPoints);
    // The lower bound makes sure that the 3600 or so points are not thinned out far more than the
    // limit asks for.
    ASSERT_GE(hour.size(), SeriesStore::kMaxPlotPoints / 2);
    EXPECT_GE(hour.front().first, now - 3600);
    EXPECT_LE(hour.back().first, now);
    EXPECT_DOUBLE_EQ(hour.back().second, 10.0 + now * 1e-3);  // the newest value
    EXPECT_EQ(values(hour), 1000.0);
    const auto tenMinutes = store.History("0x00 depth", 600, now);
    EXPECT_LE(tenMinutes.size(), SeriesStore::kMaxPlotPoints);
    EXPECT_LT(values(tenMinutes), 1000.0);  // the spike lies before them
    EXPECT_TRUE(store.History("0x99 nothing", 600, now).empty());
    EXPECT_EQ(store.Names(), std::vector<std::string>{"0x00 depth"});

    // A clock that goes back (another source opened) starts afresh.
    store.Add({{"0x00 depth", 5.0, 3.0}});
    EXPECT_EQ(store.History("0x00 depth", 600, 10.0),
              (std::vector<SeriesStore::Point>{{5.0, 3.0}}));
}

// A request needs a text under "history" and a number under "span" that is neither negative nor
// too long: an hour is accepted, ten hours are not. Anything else, including text that is no JSON
// or an empty message, has to give false and not an exception, which would fail the test.
TEST(WebJson, APageMayAskOnlyForAHistoryOverASensibleSpan) {
    const struct {
        const char* message;
        bool accepted;
    } cases[] = {
        {R"({"history":"0x00 depth","span":600})", true},
        {R"({"history":"0x00 depth","span":3600})", true},
        {R"({"history":"0x00 depth","span":36000})", false},
        {R"({"history":"0x00 depth","span":-1})", false},
        {R"({"history":5,"span":600})", false},
        {R"({"history":"0x00 depth"})", false},
        {R"(["history"])", false},
        {"not json at all", false},
        {"", false},
    };
    for (const auto& c : cases) {
        HistoryRequest request;
        EXPECT_EQ(ParseHistoryRequest(c.message, request), c.accepted) << c.message;
    }
}

TEST(WebJson, AnOddByteInALogLineDoesNotStopTheUpdate) {
    WebSnapshot snapshot;
    // The byte 0xFF never occurs in valid UTF-8, which JSON text has to be. The space after it
    // ends the hex escape, which would otherwise take in following hex digits. What takes the
    // byte's place is left open; only the text before it is checked.
    snapshot.newLines.push_back({1, std::string("bad \xFF byte")});
    const std::string json = UpdateJson(snapshot, {});
    EXPECT_NE(json.find("\"type\":\"update\""), std::string::npos);
    EXPECT_NE(json.find("bad "), std::string::npos);
}

}  // namespace
}  // namespace skerrow
