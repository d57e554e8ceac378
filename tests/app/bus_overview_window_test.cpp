/*
 * Checks the overview mostly from outside, through a main window whose port is opened and closed
 * with Command1_Click. Datagrams handed to that window reach its statistics, and the overview's
 * cells take them up on a refresh. Tests that judge ages, rates or colours put in their own steady
 * clock before opening the port, and call Refresh after moving it so that the cells show that
 * moment. The placement test uses an overview of its own beside a plain widget, and the last test
 * runs the simulated port in real time.
 */
#include "app/overview/bus_overview_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <optional>
#include <set>

#include "app/main_window/monitor_window.h"
#include "app/overview/overview_cells.h"
#include "seatalk/simulate/bus_generator.h"
#include "tests/app/window_fixture.h"
#include "tests/support/event_loop.h"

namespace skerrow::testing {
namespace {

using std::chrono::milliseconds;

// Takes the name cell's background for the whole row. A command without a row gives an invalid
// colour, which equals no staleness colour, so a comparison with an expected one fails instead of
// reading a missing item.
QColor RowColour(BusOverviewWindow& overview, std::uint8_t command) {
    const int row = overview.RowOf(command);
    if (row < 0) return {};
    return overview.table->item(row, BusOverviewWindow::kName)->background().color();
}

TEST(BusOverviewWindow, ASilentSenderFadesThenTurnsRedWhileTheOthersStayFresh) {
    WindowFixture f;
    BusTime now{};
    // The clock is put in before the port opens, so the statistics start on the test's time and
    // not on the real one.
    f.window->SetSteadyClock([&now] { return now; });
    f.window->Command1_Click();
    const double depthLimit = FindDictionaryEntry(0x00)->staleAfterSeconds;
    ASSERT_GT(depthLimit, 0);
    // Depth and wind once a second; depth falls silent after five seconds.
    const int seconds = 5 + static_cast<int>(depthLimit) + 2;
    BusOverviewWindow* overview = f.window->OpenBusOverview();
    for (int s = 0; s <= seconds; ++s) {
        now = std::chrono::seconds(s);
        if (s <= 5) f.Datagram({0x00, 0x02, 0x00, static_cast<std::uint8_t>(s), 0x00});
        f.Datagram({0x10, 0x01, 0x00, 0x5A});
        // One second after the last depth datagram, so the staleness is 1 / depthLimit and the row
        // is not yet stale.
        if (s == 6) {
            overview->Refresh();
            EXPECT_EQ(RowColour(*overview, 0x00), StalenessColour(1.0 / depthLimit, false));
            EXPECT_NE(RowColour(*overview, 0x00), StalenessColour(0, true));
        }
    }
    overview->Refresh();
    // The fraction may be 0 here because a stale row has the same red whatever its staleness.
    EXPECT_EQ(RowColour(*overview, 0x00), StalenessColour(0, true));
    EXPECT_EQ(RowColour(*overview, 0x10), StalenessColour(0, false));
    const int depthRow = overview->RowOf(0x00);
    // Sent at seconds 0 to 5, which makes six.
    EXPECT_EQ(overview->table->item(depthRow, BusOverviewWindow::kCount)->text(), "6");
    // The last depth byte changed from the one before: it is highlighted.
    const QTableWidgetItem* bytes = overview->table->item(depthRow, BusOverviewWindow::kLastBytes);
    EXPECT_EQ(bytes->text(), "00 02 00 05 00");
    EXPECT_EQ(bytes->data(kChangedBytesRole).toUInt(), 1u << 3);
    EXPECT_TRUE(overview->health->text().contains("command bits seen"));
}

// Each port opened starts the overview afresh and says what it shows; a
// closed port leaves it standing as it was, nothing growing old or red.
TEST(BusOverviewWindow, EachPortStartsAfreshAndAClosedPortFreezesTheOverview) {
    WindowFixture f;
    BusTime now{};
    f.window->SetSteadyClock([&now] { return now; });
    f.window->Command1_Click();
    // Twelve datagrams a second apart reach back further than the ten seconds over which rates are
    // taken. At 11.5 seconds that window holds those of seconds 2 to 11, ten in ten seconds, hence
    // "1.00"; the latest is 0.5 seconds old.
    for (int s = 0; s <= 11; ++s) {
        now = std::chrono::seconds(s);
        f.Datagram({0x00, 0x02, 0x00, 0x10, 0x00});
        f.Datagram({0x10, 0x01, 0x00, 0x5A});
    }
    now = std::chrono::milliseconds(11500);
    BusOverviewWindow* overview = f.window->OpenBusOverview();
    // Matches only the shape of the time, as the hour shown changes from run to run.
    const QRegularExpression since("^COM1 since \\d\\d:\\d\\d:\\d\\d$");
    EXPECT_TRUE(since.match(overview->source->text()).hasMatch())
        << overview->source->text().toStdString();
    const int depthRow = overview->RowOf(0x00);
    ASSERT_GE(depthRow, 0);
    // Looks the row up on each call, so it stays right after rows move or the table starts afresh;
    // the command must have a row.
    const auto cell = [&](std::uint8_t command, int column) {
        return overview->table->item(overview->RowOf(command), column)->text();
    };
    EXPECT_EQ(cell(0x00, BusOverviewWindow::kRate), "1.00");
    EXPECT_EQ(cell(0x00, BusOverviewWindow::kAge), "0.5");

    // The same button closes the port when it is open.
    f.window->Command1_Click();
    const QRegularExpression closed(
        "^COM1 since \\d\\d:\\d\\d:\\d\\d, closed at \\d\\d:\\d\\d:\\d\\d$");
    EXPECT_TRUE(closed.match(overview->source->text()).hasMatch())
        << overview->source->text().toStdString();
    // An hour would turn both rows red if the overview still followed the clock; age, rate and
    // colour must stay as they were at closing.
    now = std::chrono::hours(1);
    overview->Refresh();
    EXPECT_EQ(cell(0x00, BusOverviewWindow::kAge), "0.5");
    EXPECT_EQ(cell(0x00, BusOverviewWindow::kRate), "1.00");
    EXPECT_EQ(RowColour(*overview, 0x00),
              StalenessColour(0.5 / FindDictionaryEntry(0x00)->staleAfterSeconds, false));
    EXPECT_NE(RowColour(*overview, 0x10), StalenessColour(0, true));

    // Another port: nothing of the one before, and no rate before it has a window.
    f.window->lstCOM->setCurrentRow(1);
    f.window->Command1_Click();
    overview->Refresh();
    EXPECT_TRUE(overview->source->text().startsWith("COM2 since "));
    EXPECT_EQ(overview->table->rowCount(), 0);
    EXPECT_TRUE(overview->health->text().contains("no bytes received yet"))
        << overview->health->text().toStdString();
    // The dash stands for a rate that cannot be given yet, which is not the same as a rate of
    // zero.
    EXPECT_TRUE(overview->health->text().startsWith("\u2014 characters/s"));
    f.Datagram({0x10, 0x01, 0x00, 0x5A});
    overview->Refresh();
    EXPECT_EQ(overview->table->rowCount(), 1);
    EXPECT_EQ(cell(0x10, BusOverviewWindow::kCount), "1");
    // A single datagram just after opening is counted at once but gives no rate yet.
    EXPECT_EQ(cell(0x10, BusOverviewWindow::kRate), "\u2014");
    f.window->Command1_Click();
}

// Beside the main window where the screen has room: right of it, else left;
// else where it was.
TEST(BusOverviewWindow, OpensBesideTheMainWindowWhereTheScreenHasRoom) {
    BusStatistics statistics;
    BusOverviewWindow overview(statistics, [] { return BusTime{}; }, {});
    overview.resize(300, 200);
    QWidget main;
    main.show();
    const QRect screen = main.screen()->availableGeometry();
    enum Side { kRight, kLeft, kWhereItWas };
    // The overview is 300 wide. The first case leaves room on the right if the screen is wide
    // enough; the second ends 20 pixels short of the right edge, so only the left is free; the
    // third leaves 200 on each side, too little for either. QRect::right() is the last pixel
    // inside, hence the + 1.
    const struct {
        int left, width;
        Side side;
    } cases[] = {
        {screen.left() + 10, 300, kRight},
        {screen.right() + 1 - 320, 300, kLeft},
        {screen.left() + 200, screen.width() - 400, kWhereItWas},
    };
    for (const auto& c : cases) {
        main.setGeometry(c.left, screen.top() + 40, c.width, 200);
        // Lets the new geometry take effect before the frame is read.
        QCoreApplication::processEvents();
        const QPoint before = overview.pos();
        // Not shown yet: it will have a frame like the main window's.
        overview.PlaceBeside(main);
        const QRect beside = main.frameGeometry();
        // An overview not yet shown has no frame of its own to measure, so the main window's frame
        // width is added to its 300.
        const int outerWidth = 300 + beside.width() - main.width();
        switch (c.side) {
            case kRight:
                EXPECT_EQ(overview.pos(), QPoint(beside.right() + 1, beside.top()));
                break;
            case kLeft:
                EXPECT_EQ(overview.pos(), QPoint(beside.left() - outerWidth, beside.top()));
                break;
            case kWhereItWas:
                EXPECT_EQ(overview.pos(), before);
                break;
        }
    }
}

// A double-click on a row selects that command byte's last datagram line in
// the log, scrolled into view, and the view stays there while text arrives.
TEST(BusOverviewWindow, DoubleClickShowsTheLastLineOfThatByte) {
    WindowFixture f;
    f.window->Command1_Click();
    // The third byte runs from 0x40 to 0x43, and 0x43 is 67 tenths, the 6.7 knots expected below.
    // A 0x23 datagram follows each one, so the line looked for is never simply the last in the
    // log.
    for (std::uint8_t tenths = 0x40; tenths < 0x44; ++tenths) {
        f.Datagram({0x20, 0x01, tenths, 0x00});
        f.Datagram({0x23, 0x01, 0x14, 0x44});
    }
    BusOverviewWindow* overview = f.window->OpenBusOverview();
    const int row = overview->RowOf(0x20);
    ASSERT_GE(row, 0);
    // Emits the table's signal directly, which tests the connection without having to place a
    // mouse click.
    emit overview->table->cellDoubleClicked(row, BusOverviewWindow::kName);
    EXPECT_EQ(f.window->txtSeaTalk->selectedText(),
              DatagramLine("20 01 43 00") + "WS  20: 6.7 knots");

    // New text arrives after the selection was made and must not move or clear it.
    f.Datagram({0x23, 0x01, 0x15, 0x45});
    EXPECT_EQ(f.window->txtSeaTalk->selectedText(),
              DatagramLine("20 01 43 00") + "WS  20: 6.7 knots");
    EXPECT_FALSE(f.window->ShowLastLineOf(0x99));  // never on the bus
}

TEST(BusOverviewWindow, OpensFromShortcutContextMenuAndButton) {
    WindowFixture f;
    f.window->show();
    ASSERT_NE(f.window->busOverviewButton, nullptr);
    f.window->busOverviewButton->click();
    auto* overview = f.window->findChild<BusOverviewWindow*>();
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isVisible());
    // Hidden again, so that the shortcut has to bring it back itself.
    overview->hide();
    bool shortcutFound = false;
    for (QAction* action : f.window->actions()) {
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_B)) {
            action->trigger();
            shortcutFound = true;
        }
    }
    EXPECT_TRUE(shortcutFound);
    EXPECT_TRUE(overview->isVisible());
    // Button and shortcut must reuse one window; a second child would mean that each opening made
    // another.
    EXPECT_EQ(f.window->findChildren<BusOverviewWindow*>().size(), 1);
}

TEST(BusOverviewWindow, ButtonCoversNoDesignedControlAtAnyWidth) {
    WindowFixture f;
    f.window->show();
    const QRect log = f.window->txtSeaTalk->geometry();
    // From narrow to wide, so that the button's place is checked both where space is short and
    // where there is plenty.
    for (int width : {300, 500, 700, 900, 1200, 1600}) {
        f.window->resize(width, f.window->height());
        QCoreApplication::processEvents();
        const QRect button = f.window->busOverviewButton->geometry();
        const QWidget* const controls[] = {
            f.window->Frame1, f.window->lstCOM,  f.window->Command1,  f.window->chkInp,
            f.window->chkMsg, f.window->chkData, f.window->txtSeaTalk};
        for (const QWidget* control : controls) {
            EXPECT_FALSE(button.intersects(control->geometry()))
                << width << " " << control->metaObject()->className();
        }
    }
    f.window->resize(1200, f.window->height());
    QCoreApplication::processEvents();
    // At 1200 the log's corner must be where it was at first, so the button has not pushed it
    // aside.
    EXPECT_EQ(f.window->txtSeaTalk->geometry().topLeft(), log.topLeft());
}

TEST(BusOverviewWindow, SimFillsTheOverviewWithEveryCommandByteAtPlausibleRates) {
    // The steady clock, held still while the port opens, so that the test
    // knows when the statistics started.
    std::optional<BusTime> pinned;
    const auto steadyNow = [] {
        return std::chrono::duration_cast<BusTime>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
    RecordingMessageBoxes boxes;
    auto window = MakeMonitorWindow(boxes, TextLocale{});
    // Follows the real clock unless pinned holds a time, which lets the test stop the clock and
    // let it go again.
    window->SetSteadyClock([&] { return pinned ? *pinned : steadyNow(); });
    window->Load(15360, 11520);
    const auto items = window->lstCOM->findItems("SIM", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    window->lstCOM->setCurrentItem(items[0]);
    // Pinned across the opening, so the statistics start exactly at opened; the ten seconds
    // further down are counted from there.
    pinned = steadyNow();
    const BusTime opened = *pinned;
    window->Command1_Click();
    pinned.reset();
    ASSERT_TRUE(window->Port().IsOpen());
    BusOverviewWindow* overview = window->OpenBusOverview();

    // What the simulated bus sends in its first seconds.
    std::set<std::uint8_t> expected;
    BusGenerator generator(1);
    for (int s = 0; s < 3; ++s) {
        for (const auto& datagram : generator.NextSecond()) expected.insert(datagram.bytes.front());
    }
    // Makes sure that the loops over expected have plenty to check.
    ASSERT_GE(expected.size(), 20u);
    const auto allSeen = [&] {
        overview->Refresh();
        for (std::uint8_t command : expected) {
            if (overview->RowOf(command) < 0) return false;
        }
        return true;
    };
    // The result is not tested here because the assertion on each row below names the command that
    // is missing.
    ProcessEventsUntil(allSeen, 8000);
    ProcessEventsFor(1500);
    overview->Refresh();
    for (std::uint8_t command : expected) {
        const int row = overview->RowOf(command);
        ASSERT_GE(row, 0) << int(command);
        const double age =
            overview->table->item(row, BusOverviewWindow::kAge)->data(Qt::UserRole).toDouble();
        EXPECT_LT(age, 10.0) << int(command);
        EXPECT_FALSE(overview->table->item(row, BusOverviewWindow::kFields)->text().isEmpty());
        EXPECT_NE(RowColour(*overview, command), StalenessColour(0, true)) << int(command);
    }
    // Ten seconds after the opening the rates have their whole window.
    pinned = opened + std::chrono::seconds(10) + std::chrono::milliseconds(1);
    overview->Refresh();
    for (std::uint8_t command : expected) {
        const int row = overview->RowOf(command);
        const double rate =
            overview->table->item(row, BusOverviewWindow::kRate)->data(Qt::UserRole).toDouble();
        EXPECT_GT(rate, 0.0) << int(command);
        EXPECT_LT(rate, 15.0) << int(command);
    }
    const int depth = overview->RowOf(0x00);
    // Labels with units, not the keys of the JSON lines.
    const QString fields = overview->table->item(depth, BusOverviewWindow::kFields)->text();
    EXPECT_TRUE(fields.contains("Depth below transducer (ft): ")) << fields.toStdString();
    EXPECT_FALSE(fields.contains("depth_m")) << fields.toStdString();
    EXPECT_TRUE(overview->health->text().contains("command bits seen"));
    EXPECT_TRUE(overview->health->text().contains("bus load"));
    window->Command1_Click();
}

}  // namespace
}  // namespace skerrow::testing
