// The overview's table stays sorted by the user's column while its rows
// refresh in place, and every row's cells stay those of one command byte.

#include <gtest/gtest.h>

#include <QImage>
#include <QTableWidget>
#include <map>
#include <vector>

#include "app/overview/bus_overview_window.h"
#include "app/overview/overview_cells.h"
#include "seatalk/overview/field_text.h"
#include "tests/support/event_loop.h"

namespace skerrow::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps its own record of what was sent beside the statistics the window reads, so the cells are
// checked against an independent account. The window asks for the time through a lambda over now,
// which stands still until a test moves it. statistics and now are declared before window because
// its initialiser refers to them, and they are destroyed after it.
class OverviewTable : public ::testing::Test {
protected:
    // Sets the statistics' time first, so that the datagram counts as arriving at now, then
    // records the same moment in sent_. The bytes must not be empty, as the first one is the key.
    void Send(const Bytes& bytes) {
        statistics.SetNow(now);
        statistics.OnDatagram(bytes);
        Sent& sent = sent_[bytes.front()];
        ++sent.count;
        sent.last = bytes;
        sent.at = now;
    }

    QTableWidgetItem* Cell(int row, int column) const { return window.table->item(row, column); }
    // Reads the command byte from the row itself, so it stays right wherever sorting has put the
    // row.
    std::uint8_t CommandOf(int row) const {
        return static_cast<std::uint8_t>(
            Cell(row, BusOverviewWindow::kByte)->data(Qt::UserRole).toInt());
    }

    // Each row shows what was sent with its command byte, in every column.
    void ExpectRowsWhole() const {
        // With as many rows as commands sent, each row's command known, and RowOf leading back to
        // that same row, no command can be missing or shown twice.
        ASSERT_EQ(window.table->rowCount(), static_cast<int>(sent_.size()));
        for (int row = 0; row < window.table->rowCount(); ++row) {
            const std::uint8_t command = CommandOf(row);
            SCOPED_TRACE(::testing::Message() << "row " << row << " command " << int(command));
            // Asserted first because at() throws for a key that is not there.
            ASSERT_EQ(sent_.count(command), 1u);
            const Sent& sent = sent_.at(command);
            EXPECT_EQ(window.RowOf(command), row);
            EXPECT_EQ(Cell(row, BusOverviewWindow::kByte)->text(),
                      QString::asprintf("0x%02X", command));
            EXPECT_EQ(Cell(row, BusOverviewWindow::kName)->text().toStdString(),
                      FindDictionaryEntry(command)->name);
            EXPECT_EQ(Cell(row, BusOverviewWindow::kCount)->text(), QString::number(sent.count));
            // Compares against the present now, so the window must have been refreshed since now
            // last moved.
            EXPECT_EQ(Cell(row, BusOverviewWindow::kAge)->text(),
                      QString::number(Seconds(now - sent.at), 'f', 1));
            EXPECT_EQ(Cell(row, BusOverviewWindow::kLastBytes)->text().toStdString(),
                      HexBytesText(sent.last));
            EXPECT_EQ(Cell(row, BusOverviewWindow::kFields)->text(),
                      FieldsLabelText(DescribeDatagram(sent.last).fields));
        }
    }

    // Checked by the values shown, not by the items' own ordering.
    void ExpectSorted(int column, Qt::SortOrder order) const {
        // These columns are compared by the number in the user role, because as text "10" comes
        // before "9". The others are compared as shown.
        const bool byNumber =
            column == BusOverviewWindow::kByte || column == BusOverviewWindow::kCount ||
            column == BusOverviewWindow::kRate || column == BusOverviewWindow::kAge;
        // Compares neighbours only, which is enough for the whole order; a table of one row or
        // none has nothing to compare.
        for (int row = 0; row + 1 < window.table->rowCount(); ++row) {
            const QTableWidgetItem* upper = Cell(row, column);
            const QTableWidgetItem* lower = Cell(row + 1, column);
            // Equal neighbours pass in both directions, so rows that tie may stand either way
            // round.
            const bool inOrder =
                byNumber ? (order == Qt::AscendingOrder ? upper->data(Qt::UserRole).toDouble() <=
                                                              lower->data(Qt::UserRole).toDouble()
                                                        : upper->data(Qt::UserRole).toDouble() >=
                                                              lower->data(Qt::UserRole).toDouble())
                         : (order == Qt::AscendingOrder ? upper->text() <= lower->text()
                                                        : upper->text() >= lower->text());
            EXPECT_TRUE(inOrder) << "rows " << row << " and " << row + 1 << ": "
                                 << upper->text().toStdString() << ", "
                                 << lower->text().toStdString();
        }
    }

    // What one row should show: how many datagrams came, the latest one, and when it came.
    struct Sent {
        std::uint64_t count = 0;
        Bytes last;
        BusTime at{};
    };

    BusStatistics statistics;
    BusTime now{};
    BusOverviewWindow window{statistics, [this] { return now; }, {}};
    std::map<std::uint8_t, Sent> sent_;
};

// The column is one of the window's column numbers; SortCaseName also uses it as an index.
struct SortCase {
    int column;
    Qt::SortOrder order;
};

class OverviewSortedBy : public OverviewTable, public ::testing::WithParamInterface<SortCase> {};

// Rounds of datagrams that reorder every column: counts pass ten (where text
// order and number order part), ages and rates change places, payloads and so
// last bytes and fields change, and a command byte first appears while sorted.
TEST_P(OverviewSortedBy, StaysSortedWithEachRowWholeWhileValuesChange) {
    const auto [column, order] = GetParam();
    // Puts the value in the fourth byte, so that a new value changes both the last bytes and the
    // fields. Command 0x00 gets five bytes and the others four, and the second byte says so: its
    // low digit is the number of bytes beyond three.
    const auto datagram = [](std::uint8_t command, int value) {
        const auto v = static_cast<std::uint8_t>(value);
        return command == 0x00 ? Bytes{0x00, 0x02, 0x00, v, 0x00} : Bytes{command, 0x01, 0x00, v};
    };
    for (const std::uint8_t command : std::vector<std::uint8_t>{0x00, 0x10, 0x11})
        Send(datagram(command, command));
    // The first rows are filled in before the sort is chosen, so the later refreshes have to move
    // rows that already exist.
    window.Refresh();
    window.table->sortByColumn(column, order);
    std::vector<std::uint8_t> commands = {0x00, 0x10, 0x11};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        // The new command has index 3, so in this round it gets (3 + 6) % 5 = 4 and is sent 16
        // times at once; it does appear in round 3.
        if (round == 3) commands.push_back(0x20);
        // Steps of 250, 380, 510 and 640 milliseconds in turn, so the ages do not grow evenly.
        now += std::chrono::milliseconds(250 + 130 * (round % 4));
        for (std::size_t i = 0; i < commands.size(); ++i) {
            // Each byte has its turn at being busy, quiet, or silent.
            const int times = static_cast<int>((static_cast<std::size_t>(round) + 2 * i) % 5);
            // Squaring spreads the counts apart. Round 0 sends 0, 4 and 16 datagrams and round 1
            // sends 1, 9 and 0, so with the one sent at the start the counts are 2, 14 and 17
            // after two rounds. The value is at most 11 * 7 + 15 = 92, which fits a byte.
            for (int n = 0; n < times * times; ++n) Send(datagram(commands[i], round * 7 + n));
        }
        window.Refresh();
        ExpectSorted(column, order);
        ExpectRowsWhole();
    }
}

// The names stand in the order of the window's column numbers, so a column added or moved there
// must be matched here. GoogleTest wants unique names without spaces, hence "LastBytes"; the
// direction keeps apart two cases on one column.
std::string SortCaseName(const ::testing::TestParamInfo<SortCase>& info) {
    static const char* const names[] = {"Byte", "Name",      "Count", "Rate",
                                        "Age",  "LastBytes", "Fields"};
    return std::string(names[info.param.column]) +
           (info.param.order == Qt::AscendingOrder ? "Ascending" : "Descending");
}

INSTANTIATE_TEST_SUITE_P(
    EveryColumn, OverviewSortedBy,
    ::testing::Values(SortCase{BusOverviewWindow::kByte, Qt::AscendingOrder},
                      SortCase{BusOverviewWindow::kName, Qt::DescendingOrder},
                      SortCase{BusOverviewWindow::kCount, Qt::AscendingOrder},
                      SortCase{BusOverviewWindow::kCount, Qt::DescendingOrder},
                      SortCase{BusOverviewWindow::kRate, Qt::DescendingOrder},
                      SortCase{BusOverviewWindow::kAge, Qt::AscendingOrder},
                      SortCase{BusOverviewWindow::kAge, Qt::DescendingOrder},
                      SortCase{BusOverviewWindow::kLastBytes, Qt::AscendingOrder},
                      SortCase{BusOverviewWindow::kFields, Qt::DescendingOrder}),
    SortCaseName);

// Ignoring the pixels' exact shades (antialiasing blends them): clearly red.
int RedPixels(const QImage& image) {
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 140 && c.green() < 90 && c.blue() < 90) ++red;
        }
    }
    return red;
}

// Full red has a lightness of about 127, above the limit of 100, so bytes painted in red do not
// count as dark.
int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).lightness() < 100) ++dark;
        }
    }
    return dark;
}

TEST_F(OverviewTable, PaintsTheBytesThatChangedInRedAndTheOthersPlain) {
    Send({0x00, 0x02, 0x00, 0x10, 0x00});
    Send({0x00, 0x02, 0x00, 0x11, 0x00});  // the fourth byte changed
    Send({0x10, 0x01, 0x00, 0x5A});
    Send({0x10, 0x01, 0x00, 0x5A});  // nothing changed
    window.resize(1200, 400);
    // The window is shown and its events are run before grabbing, so that the table is laid out
    // and the cell rectangles are settled.
    window.show();
    window.Refresh();
    ProcessEventsFor(50);
    const auto cellImage = [&](std::uint8_t command) {
        const QTableWidgetItem* item = Cell(window.RowOf(command), BusOverviewWindow::kLastBytes);
        // visualItemRect is in the viewport's coordinates, so the grab is from the viewport; taken
        // from the table, the headers would shift it.
        return window.table->viewport()->grab(window.table->visualItemRect(item)).toImage();
    };
    const QImage depth = cellImage(0x00);
    const QImage wind = cellImage(0x10);
    // Bit n stands for byte n counted from zero, so a change in the fourth byte alone gives 1 << 3
    // = 8.
    EXPECT_EQ(Cell(window.RowOf(0x00), BusOverviewWindow::kLastBytes)->data(kChangedBytesRole),
              1u << 3);
    EXPECT_GT(RedPixels(depth), 0);
    EXPECT_GT(DarkPixels(depth), 0);  // the unchanged bytes
    // Only the changed byte: the three before it are plain.
    const int fourthByteStarts = depth.width() / 4;
    EXPECT_EQ(RedPixels(depth.copy(0, 0, fourthByteStarts, depth.height())), 0);
    EXPECT_EQ(RedPixels(wind), 0);
    EXPECT_GT(DarkPixels(wind), 0);
}

// The shade moves in steps: 0.24 is still white, and 0.25 and 0.49 share one grey. From 1.0 on it
// grows no darker. The stale flag outweighs the fraction, so 0.1 and 1.2 give the same red.
TEST(StalenessColour, WhiteWhileOnTimeThenGreyerByQuartersOfTheLimitThenRed) {
    const QColor white(255, 255, 255);
    EXPECT_EQ(StalenessColour(0, false), white);
    EXPECT_EQ(StalenessColour(0.24, false), white);
    const QColor quarter = StalenessColour(0.25, false);
    EXPECT_LT(quarter.lightness(), white.lightness());
    EXPECT_EQ(StalenessColour(0.49, false), quarter);
    const QColor half = StalenessColour(0.5, false);
    const QColor late = StalenessColour(0.99, false);
    EXPECT_LT(half.lightness(), quarter.lightness());
    EXPECT_LT(late.lightness(), half.lightness());
    EXPECT_EQ(StalenessColour(1.0, false).lightness(), StalenessColour(7.0, false).lightness());
    for (const QColor grey : {quarter, half, late}) EXPECT_EQ(grey.saturation(), 0);
    const QColor stale = StalenessColour(1.2, true);
    EXPECT_GT(stale.red(), stale.green());
    EXPECT_EQ(StalenessColour(0.1, true), stale);
}

TEST_F(OverviewTable, ARowGreysAsItsSenderIsLateAndTurnsRedPastTheLimit) {
    const double limit = FindDictionaryEntry(0x10)->staleAfterSeconds;
    Send({0x10, 0x01, 0x00, 0x5A});
    // Refreshes before reading, since the background is only as new as the last refresh, and looks
    // the row up afresh each time.
    const auto colour = [&] {
        window.Refresh();
        return Cell(window.RowOf(0x10), BusOverviewWindow::kName)->background().color();
    };
    // The fractions lie inside the quarter steps, not on their edges, so the truncation in
    // duration_cast below cannot tip a colour into the step before.
    const struct {
        double fraction;
        double staleness;
        bool stale;
    } steps[] = {{0.1, 0.1, false}, {0.6, 0.6, false}, {0.9, 0.9, false}, {1.1, 1.1, true}};
    const BusTime sent = now;
    for (const auto& step : steps) {
        now = sent + std::chrono::duration_cast<BusTime>(
                         std::chrono::duration<double>(step.fraction * limit));
        EXPECT_EQ(colour(), StalenessColour(step.staleness, step.stale)) << step.fraction;
    }
    // Sent at the same now, so its age is zero and the row goes straight from red to white.
    Send({0x10, 0x01, 0x00, 0x5B});
    EXPECT_EQ(colour(), StalenessColour(0, false));
}

// The table follows every refresh; the health figures once a second.
TEST_F(OverviewTable, HealthPanelFollowsOnceAHealthIntervalAndAtOnceWhenShown) {
    Send({0x10, 0x01, 0x00, 0x5A});
    window.show();
    // No Refresh was called: showing the window is what filled in the figures.
    EXPECT_TRUE(window.health->text().contains("1 datagrams"))
        << window.health->text().toStdString();
    Send({0x10, 0x01, 0x00, 0x5B});
    // A quarter of a second is less than the health interval, so this refresh changes the count
    // cell but leaves the health text at one datagram.
    now += std::chrono::milliseconds(250);
    window.Refresh();
    EXPECT_EQ(Cell(window.RowOf(0x10), BusOverviewWindow::kCount)->text(), "2");
    EXPECT_TRUE(window.health->text().contains("1 datagrams"));
    now += BusOverviewWindow::kHealthInterval;
    window.Refresh();
    EXPECT_TRUE(window.health->text().contains("2 datagrams"));
    Send({0x10, 0x01, 0x00, 0x5C});
    // now does not move here, so the third datagram can reach the panel only because showing the
    // window updates it regardless of the interval.
    window.hide();
    window.show();
    EXPECT_TRUE(window.health->text().contains("3 datagrams"));
}

TEST_F(OverviewTable, RefreshesOnlyWhileShown) {
    Send({0x10, 0x01, 0x00, 0x5A});
    window.show();
    ASSERT_EQ(Cell(window.RowOf(0x10), BusOverviewWindow::kCount)->text(), "1");
    window.hide();
    Send({0x10, 0x01, 0x00, 0x5B});
    // Waits for three timer periods, so a timer still running while hidden would have changed the
    // count.
    ProcessEventsFor(3 * BusOverviewWindow::kRefreshMilliseconds);
    EXPECT_EQ(Cell(window.RowOf(0x10), BusOverviewWindow::kCount)->text(), "1");
    window.show();  // up to date at once
    EXPECT_EQ(Cell(window.RowOf(0x10), BusOverviewWindow::kCount)->text(), "2");
    Send({0x10, 0x01, 0x00, 0x5C});
    // Nothing calls Refresh here; the window's own timer has to do it. The five seconds are only
    // the longest wait, as the loop ends once the cell reads 3.
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return Cell(window.RowOf(0x10), BusOverviewWindow::kCount)->text() == "3"; }, 5000));
}

}  // namespace
}  // namespace skerrow::testing
