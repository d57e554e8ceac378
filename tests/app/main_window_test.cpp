/*
 * Drives the main window the way a user and a port would, with clicks, key presses and bytes fed
 * through the fixture, and compares what the log and the controls show afterwards. A test that
 * needs a window builds its own WindowFixture; the remembered-port test builds two and passes a
 * settings file from one to the other. Added() gives the log without its opening prompt, while
 * Log() includes it. Tests interested in the newest text alone note the size of Log() first and
 * compare what follows. Expected texts are exact down to spaces and line breaks, so they also pin
 * the order of writes.
 */
#include "app/main_window/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <algorithm>

#include "app/main_window/check_value.h"
#include "app/main_window/twips.h"
#include "tests/app/window_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/temp_dir.h"

namespace skerrow {
namespace {

using testing::kPrompt;
using testing::WindowFixture;

// The bytes take 9 columns and the 21 spaces fill up to 30, so "m:" stands where it does for a
// four-byte datagram, which takes 11 columns and 19 spaces. Nothing follows "m:" because this
// datagram yields no reading.
const std::string kUnknownLine = "57 00 11 " + std::string(21, ' ') + "m:";

TEST(StartUp, PlacementAndLogBoxFromTheScreenSize) {
    // Sizes are in twips. The window takes 70% of the screen each way (15360 * 0.7 = 10752) and
    // its left and top edges lie 5% in (15360 * 0.05 = 768).
    const WindowPlacement p = StartUpPlacement(15360, 11520);
    EXPECT_EQ(p.width, 10752);
    EXPECT_EQ(p.height, 8064);
    EXPECT_EQ(p.left, 768);
    EXPECT_EQ(p.top, 576);
    // The log box is the window less 400 twips in width and 2000 in height. One twip short of
    // either margin would give -1, which is held at 0.
    EXPECT_EQ(LogBoxSizeTwips(10752, 8064), QSize(10352, 6064));
    EXPECT_EQ(LogBoxSizeTwips(399, 1999), QSize(0, 0));
}

TEST(StartUp, WindowStartsInSimulationModeWithThePromptAlone) {
    WindowFixture f;
    MainWindow& w = *f.window;
    EXPECT_EQ(w.windowTitle(), "Skerrow");
    EXPECT_EQ(f.Log(), kPrompt);
    EXPECT_EQ(w.SeaTalkInputMode, 2);
    EXPECT_TRUE(w.Option2->isChecked());
    EXPECT_FALSE(w.Option1->isChecked());
    EXPECT_EQ(w.lstCOM->currentRow(), 0);
    EXPECT_EQ(w.lstCOM->currentItem()->text(), "COM1");
    EXPECT_EQ(w.lstCOM->count(), 3);
    EXPECT_EQ(w.Command1->text(), "Open");
    EXPECT_EQ(w.Frame1->title(), "Try SeaTalk Input Modes");
    EXPECT_EQ(w.chkInp->text(), "Show all input in Hex");
    EXPECT_EQ(w.chkMsg->text(), "Show decoded info");
    EXPECT_EQ(w.chkData->text(), "Show recognised datagrams");
    // Check values are 0 for cleared, 1 for checked and 2 for grayed.
    for (QCheckBox* box : {w.chkInp, w.chkMsg, w.chkData}) EXPECT_EQ(CheckValue(*box), 1);
    EXPECT_TRUE(w.txtSeaTalk->font().bold());
    EXPECT_DOUBLE_EQ(w.txtSeaTalk->font().pointSizeF(), 9.75);
    EXPECT_TRUE(w.font().bold());

    const TwipsScale scale = TwipsScale::Of(w);
    EXPECT_EQ(w.frameGeometry().width(), scale.ToPixelsX(10752));
    EXPECT_EQ(w.frameGeometry().height(), scale.ToPixelsY(8064));
    EXPECT_EQ(w.frameGeometry().left(), scale.ToPixelsX(768));
    EXPECT_EQ(w.frameGeometry().top(), scale.ToPixelsY(576));
    // Pixels quantise the window's size, so the log box may differ by one.
    const QRect logBox = w.txtSeaTalk->geometry();
    const QRect expectedLogBox = scale.ToPixels(120, 1440, 10352, 6064);
    EXPECT_EQ(logBox.topLeft(), expectedLogBox.topLeft());
    EXPECT_NEAR(logBox.width(), expectedLogBox.width(), 1);
    EXPECT_NEAR(logBox.height(), expectedLogBox.height(), 1);
    EXPECT_EQ(w.Option2->geometry(), scale.ToPixels(120, 600, 4095, 255));
    EXPECT_EQ(w.Command1->geometry(), scale.ToPixels(4800, 960, 855, 375));
}

TEST(StartUp, TabOrderRunsFromTheLog) {
    WindowFixture f;
    MainWindow& w = *f.window;
    // The designed controls, then the window's own "Bus…" button.
    const std::vector<QWidget*> order{w.txtSeaTalk, w.lstCOM,   w.Option1,
                                      w.Option2,    w.Command1, w.chkInp,
                                      w.chkData,    w.chkMsg,   w.busOverviewButton};
    // The focus chain also holds widgets that take no focus (frame, scroll
    // bars); the controls must follow each other in this order.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        // The focus chain is a ring, so the inner loop ends at the latest when it comes back to
        // order[i] itself.
        QWidget* next = order[i]->nextInFocusChain();
        while (std::find(order.begin(), order.end(), next) == order.end()) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next, order[i + 1]) << i;
    }
}

// Tab from the log runs through the designed controls, then the window's own
// "Bus…" button, and back to the log.
TEST(StartUp, TabReachesTheBusButtonAfterTheDesignedControls) {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.show();
    w.activateWindow();
    // Focus is given to a widget of the active window, and activation arrives through the event
    // loop, so the test has to wait for it before setting focus.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return w.isActiveWindow(); }));
    w.txtSeaTalk->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    // The walk starts on the log, so the size test lets the first Tab through before a return to
    // the log may end the loop. The limit of 20 stops it if focus never comes back.
    for (int i = 0; i < 20 && (visited.size() == 1 || visited.back() != w.txtSeaTalk); ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // sendEvent delivers the key at once and leaves the event with the caller, so a stack
        // object will do and the new focus can be read on the next line.
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        visited.push_back(QApplication::focusWidget());
    }
    // Tab stops once in the group of option buttons.
    ASSERT_EQ(visited.size(), 9u);
    EXPECT_TRUE(visited[2] == w.Option1 || visited[2] == w.Option2);
    // Either option button may take the group's single stop, so the entry is set to one of them to
    // allow a plain comparison of the whole path.
    visited[2] = w.Option2;
    const std::vector<QWidget*> expected{w.txtSeaTalk, w.lstCOM,  w.Option2, w.Command1,
                                         w.chkInp,     w.chkData, w.chkMsg,  w.busOverviewButton,
                                         w.txtSeaTalk};
    EXPECT_EQ(visited, expected);
}

TEST(Resize, AtTheMinimumSizeEveryControlStaysWhole) {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.show();
    w.resize(10, 10);
    // Qt holds a resize to the minimum size, so asking for 10 by 10 pixels lands exactly on the
    // smallest layout the window allows.
    EXPECT_EQ(w.size(), w.minimumSize());
    const QRect client = w.rect();
    for (QWidget* control :
         std::initializer_list<QWidget*>{w.Frame1, w.lstCOM, w.Command1, w.chkInp, w.chkMsg,
                                         w.chkData, w.txtSeaTalk, w.busOverviewButton}) {
        // geometry() is in the parent's coordinates, so comparing it with the window's rect relies
        // on these controls being direct children of the window.
        EXPECT_TRUE(client.contains(control->geometry())) << control->metaObject()->className();
    }
    const TwipsScale scale = TwipsScale::Of(w);
    EXPECT_EQ(w.chkInp->geometry(), scale.ToPixels(6000, 240, 4335, 255));
    // The log box keeps a few lines and both scroll bars.
    EXPECT_GE(w.txtSeaTalk->viewport()->height(), 3 * QFontMetrics(LogFont()).lineSpacing());
}

TEST(Resize, LogBoxNeverGoesBelowZero) {
    WindowFixture f;
    // Without lifting the minimum, the resize below would stop there. At 96 dpi, 10 pixels are 150
    // twips, less than the 400 and 2000 the log box gives up, so both sides would be negative if
    // they weren't held at zero.
    f.window->setMinimumSize(0, 0);
    f.window->show();
    f.window->resize(10, 10);
    EXPECT_EQ(f.window->txtSeaTalk->size(), QSize(0, 0));
}

TEST(StartUp, LogHasTheFocusAndItsFinalSizeAtFirstShow) {
    WindowFixture f;
    MainWindow& w = *f.window;
    // Before the window is shown, focusWidget() already names the child that will get the focus on
    // activation.
    EXPECT_EQ(w.focusWidget(), w.txtSeaTalk);
    // Taken before the first show, so that any later layout pass that moves or resizes the log box
    // makes the last comparison fail.
    const QRect logBox = w.txtSeaTalk->geometry();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return w.isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), w.txtSeaTalk);
    testing::ProcessEventsFor(50);
    EXPECT_EQ(w.txtSeaTalk->geometry(), logBox);
}

TEST(PortList, ThreeRowsFitWithoutAHorizontalBar) {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.show();
    testing::ProcessEventsFor(20);
    EXPECT_FALSE(w.lstCOM->horizontalScrollBar()->isVisible());
    const QRect shown = w.lstCOM->viewport()->rect();
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(shown.contains(w.lstCOM->visualItemRect(w.lstCOM->item(row)))) << row;
    }
    // A short name needs no tooltip of its own.
    EXPECT_FALSE(w.lstCOM->item(0)->toolTip().startsWith("COM1"));
}

TEST(AddText, PrefixLandsFirstAndEmptyChangesNothing) {
    WindowFixture f;
    // The second argument is written ahead of the first.
    f.window->AddText("text", "prefix");
    f.window->AddText("", "");
    EXPECT_EQ(f.Added(), "prefixtext");
}

TEST(ReceiveLog, AllBoxesChecked) {
    WindowFixture f;
    f.Datagram({0x57, 0x00, 0x11});
    f.Bytes({0x42});
    // The byte that starts a datagram is marked "f" in place of the space after it. The completed
    // datagram ends the trace line and resets the count, so the 42 that follows is event 1 of a
    // new line.
    EXPECT_EQ(f.Added(), "57f00 11 \r\n" + kUnknownLine + "\r\n42 ");
    EXPECT_EQ(f.window->Receive().TraceEventCount(), 1);
}

TEST(ReceiveLog, ReadingsReachTheLog) {
    WindowFixture f;
    f.Datagram({0x20, 0x01, 0x41, 0x00});
    f.window->chkData->click();
    f.Datagram({0x23, 0x01, 0x14, 0x44});
    // The speed is sent low byte first in tenths of a knot: 41 00 is 0x0041 = 65, or 6.5 knots. In
    // the second datagram 0x14 is 20 C and 0x44 is 68 F. With the datagram box cleared by then,
    // its bytes and "m:" are left out and the reading stands alone.
    EXPECT_EQ(f.Added(), "20f01 41 00 \r\n20 01 41 00" + std::string(19, ' ') +
                             "m:WS  20: 6.5 knots\r\n23f01 14 44 \r\nTemp : 20 C, 68 F\r\n");
}

TEST(ReceiveLog, HexTraceClearedShowsDatagramLinesOnly) {
    WindowFixture f;
    f.window->chkInp->click();
    f.Datagram({0x57, 0x00, 0x11});
    f.Datagram({0x57, 0x00, 0x11});
    // With no trace to separate from, each datagram line brings its own break in front and none
    // behind.
    EXPECT_EQ(f.Added(), "\r\n" + kUnknownLine + "\r\n" + kUnknownLine);
    EXPECT_EQ(f.window->Receive().TraceEventCount(), 0);
}

TEST(ReceiveLog, DecodedInfoClearedShowsTraceOnly) {
    WindowFixture f;
    f.window->chkMsg->click();
    EXPECT_EQ(CheckValue(*f.window->chkData), 2);
    f.window->SeaTalkInputMode = 1;
    f.Datagram({0x00, 0x00, 0x11});
    // In mode 1 a start byte opens a new line, and a letter replaces the space after each byte. 00
    // has no bits set and 11 has two, so all three count as even: "P" for the start, "r" for the
    // others. No datagram line follows, although its box reads 2.
    EXPECT_EQ(f.Added(), "\r\n00P00r11r");
}

TEST(ReceiveLog, DatagramsClearedShowsReadingAloneAndBareBreakForUnknown) {
    WindowFixture f;
    f.window->chkData->click();
    EXPECT_EQ(CheckValue(*f.window->chkData), 0);
    f.Datagram({0x57, 0x00, 0x11});
    // The datagram's line is still written but empty, which leaves its two breaks next to each
    // other.
    EXPECT_EQ(f.Added(), "57f00 11 \r\n\r\n");
}

TEST(ReceiveLog, GrayedDatagramsCountAsChecked) {
    WindowFixture f;
    SetCheckValue(*f.window->chkData, 2);
    f.Datagram({0x57, 0x00, 0x11});
    EXPECT_EQ(f.Added(), "57f00 11 \r\n" + kUnknownLine + "\r\n");
}

TEST(ReceiveLog, LineBreakAfterSixteenCountedEvents) {
    WindowFixture f;
    f.Bytes(std::vector<std::uint8_t>(17, 0x05));
    std::string expected;
    for (int i = 0; i < 16; ++i) expected += "05 ";
    // The break is written right after the 16th event and the count starts again, so the 17th byte
    // is event 1 of the next line.
    EXPECT_EQ(f.Added(), expected + "\r\n05 ");
    EXPECT_EQ(f.window->Receive().TraceEventCount(), 1);
}

TEST(ReceiveLog, ForcedBreakComesBeforeTheDatagramLine) {
    WindowFixture f;
    f.Bytes(std::vector<std::uint8_t>(12, 0x05));
    f.Datagram({0x57, 0x00, 0x11});  // events 13 to 16; the 16th completes it
    std::string expected;
    for (int i = 0; i < 12; ++i) expected += "05 ";
    // A start byte counts as two events, so 12 + 2 + 1 + 1 = 16. The forced break comes first and
    // the datagram's own break second, hence the empty line.
    EXPECT_EQ(f.Added(), expected + "57f00 11 \r\n\r\n" + kUnknownLine + "\r\n");
}

TEST(ReceiveLog, HexTraceClearedKeepsTheCount) {
    WindowFixture f;
    f.Bytes(std::vector<std::uint8_t>(10, 0x05));
    f.window->chkInp->click();
    f.Bytes(std::vector<std::uint8_t>(10, 0x05));
    // Untraced bytes aren't counted. Had they been, the total of 20 would have passed 16 and
    // forced a break.
    EXPECT_EQ(f.window->Receive().TraceEventCount(), 10);
    EXPECT_EQ(f.Added().find("\r\n"), std::string::npos);
}

TEST(InputModes, LegendsAndModeValues) {
    WindowFixture f;
    f.window->Option1->click();
    EXPECT_EQ(f.window->SeaTalkInputMode, 1);
    EXPECT_EQ(f.Added(),
              "\r\nSeaTalk Input on Boat: Parity bit is start of new datagram"
              "\r\nP: parity detected and even bits --> start datagram"
              "\r\nQ: parity detected and odd bits  --> start datagram"
              "\r\nr: no parity dtcd and even bits  --> normal character"
              "\r\n");
    const std::string before = f.Log();
    f.window->Option2->click();
    EXPECT_EQ(f.window->SeaTalkInputMode, 2);
    EXPECT_EQ(f.Log().substr(before.size()),
              "\r\nSeaTalk Input in Computer Simulation: Regular Parity Check\r\n");
}

TEST(InputModes, SwitchingModeKeepsTheDatagramInProgress) {
    WindowFixture f;
    f.window->chkInp->click();
    f.Datagram({0x57, 0x00});
    f.window->Option1->click();
    // Taken after the click so that the mode's legend is left out of the comparison.
    const std::string before = f.Log();
    f.Bytes({0x11});  // even bit count: not a start in instrument-bus mode
    EXPECT_EQ(f.Log().substr(before.size()), "\r\n" + kUnknownLine);
}

TEST(DisplayOptions, DecodedInfoGraysAndRestoresDatagrams) {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.chkMsg->click();
    EXPECT_EQ(CheckValue(*w.chkData), 2);
    // Graying is a check state here and doesn't disable the box, so it still takes clicks.
    EXPECT_TRUE(w.chkData->isEnabled());
    w.chkMsg->click();
    EXPECT_EQ(CheckValue(*w.chkData), 1);

    w.chkData->click();
    EXPECT_EQ(CheckValue(*w.chkData), 0);
    w.chkMsg->click();
    EXPECT_EQ(CheckValue(*w.chkData), 2);
    w.chkData->click();  // whatever the user does while grayed is overwritten
    w.chkMsg->click();
    EXPECT_EQ(CheckValue(*w.chkData), 0);
    EXPECT_EQ(w.SavedDatagramOption, 0);
}

TEST(DisplayOptions, UserClicksToggleOnlyBetweenClearedAndChecked) {
    WindowFixture f;
    for (int i = 0; i < 4; ++i) {
        f.window->chkInp->click();
        // A three-state Qt box would pass through the grayed state when clicked; here that state
        // may be set by code alone.
        EXPECT_NE(CheckValue(*f.window->chkInp), 2);
    }
}

TEST(OpenClose, OpenThenCloseWritesStatusLines) {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.Command1->click();
    ASSERT_EQ(f.boxes.shown.size(), 1u);  // the one-time warning
    EXPECT_TRUE(f.comm->IsOpen());
    EXPECT_EQ(w.Command1->text(), "Close");
    EXPECT_FALSE(w.lstCOM->isEnabled());
    // The fixture's clock stands still, so opening and closing carry the same time.
    EXPECT_EQ(f.Added(), "\r\nOpened Skerrow COM1 15.12.26 04:30:00\r\n");

    w.Command1->click();
    EXPECT_FALSE(f.comm->IsOpen());
    EXPECT_EQ(w.Command1->text(), "Open");
    EXPECT_TRUE(w.lstCOM->isEnabled());
    EXPECT_EQ(f.Added(),
              "\r\nOpened Skerrow COM1 15.12.26 04:30:00\r\n"
              "\r\nClosed Skerrow COM1 15.12.26 04:30:00\r\n");
    EXPECT_EQ(f.boxes.shown.size(), 1u);
}

// A port that gives nothing: said once, with what is likely wrong; a port
// that gives data is not.
TEST(OpenClose, APortWithoutDataIsSaidOnceWithTheLikelyCauses) {
    WindowFixture f;
    f.window->SetNoDataWaitMs(30);
    f.window->Command1_Click();
    // Five times the wait, so a message that repeated would be counted more than once.
    testing::ProcessEventsFor(150);
    const auto count = [&](const std::string& what) {
        const std::string log = f.Log();
        int found = 0;
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) {
            ++found;
        }
        return found;
    };
    EXPECT_EQ(count("\r\nNo data from COM1 for "), 1) << f.Log();
    for (const char* cause : {"nothing connected", "the wrong port", "ninth bit"}) {
        EXPECT_EQ(count(cause), 1) << cause;
    }
    f.window->Command1_Click();
    f.window->Command1_Click();
    // The port has been closed and opened again, which starts a new wait. Data arriving within it
    // must keep the message back, so the count stays at the 1 from the first opening.
    f.Datagram({0x00, 0x02, 0x00, 0x10, 0x00});
    testing::ProcessEventsFor(150);
    EXPECT_EQ(count("No data from"), 1);
    f.window->Command1_Click();
}

// The last port opened is chosen again at the next start.
TEST(OpenClose, TheLastPortOpenedIsRememberedForTheNextRun) {
    testing::TempDir dir;
    const QString file = QString::fromStdString(dir.path() + "/skerrow.conf");
    {
        // The inner scope destroys the first window before the second one reads the file.
        WindowFixture f;
        f.window->RememberIn(std::make_shared<QSettings>(file, QSettings::IniFormat));
        f.window->lstCOM->setCurrentRow(1);
        f.window->Command1_Click();
        f.window->Command1_Click();
    }
    WindowFixture f;
    // The new window starts on the first port, which shows that the choice of COM2 comes from
    // RememberIn and not from construction.
    EXPECT_EQ(f.window->lstCOM->currentRow(), 0);
    f.window->RememberIn(std::make_shared<QSettings>(file, QSettings::IniFormat));
    EXPECT_EQ(f.window->lstCOM->currentItem()->text(), "COM2");
}

TEST(OpenClose, ThirdEntryOpensPortThree) {
    WindowFixture f;
    f.window->lstCOM->setCurrentRow(2);
    f.window->Command1->click();
    ASSERT_EQ(f.comm->requests.size(), 1u);
    // Rows count from 0 and ports from 1.
    EXPECT_EQ(f.comm->requests[0].number, 3);
    EXPECT_EQ(f.Added(), "\r\nOpened Skerrow COM3 15.12.26 04:30:00\r\n");
}

TEST(OpenClose, FailedOpeningChangesNeitherLogNorCaption) {
    WindowFixture f;
    f.comm->FailNextOpen("The port is in use.");
    f.window->Command1->click();
    EXPECT_EQ(f.Log(), kPrompt);
    EXPECT_EQ(f.window->Command1->text(), "Open");
    EXPECT_TRUE(f.window->lstCOM->isEnabled());
    // The first box is the one-time warning, which appears even when opening fails; the error is
    // the second.
    ASSERT_EQ(f.boxes.shown.size(), 2u);
    EXPECT_EQ(f.boxes.shown[1].caption, "error opening port ");
    EXPECT_EQ(f.boxes.shown[1].text, "The port is in use.\r\nCOM1 : 4800,S,8,1");
}

TEST(OpenClose, ReceiveStateSurvivesCloseAndReopen) {
    WindowFixture f;
    f.window->chkInp->click();
    f.window->Command1->click();
    f.Datagram({0x57, 0x00});
    f.window->Command1->click();
    f.window->Command1->click();
    // Taken after reopening, so the status lines are left out. The single byte then completes the
    // 57 00 received before the port was closed.
    const std::string before = f.Log();
    f.Bytes({0x11});
    EXPECT_EQ(f.Log().substr(before.size()), "\r\n" + kUnknownLine);
}

}  // namespace
}  // namespace skerrow
