// Reading the log while the bus talks: the window on the scripted serial
// control, datagrams arriving between the user's steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <fstream>
#include <iterator>

#include "app/log_view/find_bar.h"
#include "app/log_view/log_saver.h"
#include "app/log_view/log_view.h"
#include "tests/app/recording_log_dialogs.h"
#include "tests/app/window_fixture.h"
#include "tests/support/event_loop.h"

namespace skerrow {
namespace {

using testing::ProcessEventsFor;
using testing::ProcessEventsUntil;
using testing::RecordingLogDialogs;
using testing::WindowFixture;

// Gives the expected content of a whole-log save. A saved selection needs no such step, because
// selectedText() already joins its lines with a bare LF.
std::string WithLf(const std::string& text) {
    std::string out;
    LfLineEnds().appendTo(text, out);
    return out;
}

// Binary mode keeps the line ends as they were written. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A shown window whose log already holds some screens of bus traffic.
class ReadingFixture : public WindowFixture {
public:
    // The base class has built the window by the time log is bound to its view, and dialogs exists
    // before the body hands over its address. syncNow brings the scroll bars up to the 150
    // datagrams, so tests start with a scrollable log.
    ReadingFixture() : log(*window->txtSeaTalk) {
        log.setDialogs(&dialogs);
        window->show();
        Traffic(150);
        log.syncNow();
        ProcessEventsFor(20);
    }

    // `count` datagrams of wind speed, as the bus delivers them.
    void Traffic(int count) {
        // The last byte alternates between 0 and 1, so neighbouring datagrams differ.
        for (int i = 0; i < count; ++i)
            Datagram({0x20, 0x01, 0x41, static_cast<std::uint8_t>(i % 2)});
    }
    // The bus goes on for longer than the view waits between repaints.
    void MoreTrafficAndRepaints(int count = 40) {
        Traffic(count);
        ProcessEventsFor(3 * LogView::kSyncIntervalMs);
    }

    QPoint CellPoint(std::size_t line, int column) const {
        const QFontMetricsF metrics(log.font());
        const qreal x = 4 + column * metrics.horizontalAdvance(QLatin1Char('M')) -
                        log.horizontalScrollBar()->value();
        const qreal lineHeight = std::ceil(metrics.lineSpacing());
        // The cast to double keeps a line above the top negative; in unsigned arithmetic the
        // difference would wrap round.
        const qreal y =
            2 + (static_cast<double>(line) - log.verticalScrollBar()->value()) * lineHeight +
            lineHeight / 2;
        return QPointF(x, y).toPoint();
    }
    // A release reports no buttons held, since Qt's button state leaves out the one just let go.
    // Sending straight to the viewport handles the event before this returns.
    void Mouse(QEvent::Type type, QPoint at) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, log.viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(log.viewport(), &event);
    }
    // Keys go to the view itself, not its viewport, and need no keyboard focus because sendEvent
    // delivers them directly.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&log, &press);
    }
    // Turns the mouse wheel over the log, away from the user: up `notches`
    // (down when negative).
    void WheelUp(int notches) {
        const QPoint at = log.viewport()->rect().center();
        // Qt reports 120 units of angle for one notch of a common wheel, positive when turned away
        // from the user.
        QWheelEvent wheel(at, log.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(log.viewport(), &wheel);
    }

    LogView& log;
    RecordingLogDialogs dialogs;
};

// Follows one reading session from start to end, so each step relies on the state left by the one
// before: scrolled up, selected, copied, deselected, and back at the end.
TEST(ReadingTheLog, ViewAndSelectionStayPutWhileLinesArriveAndCopyReturnsTheSelection) {
    ReadingFixture f;
    // A line wider than the view, to scroll sideways.
    f.window->AddText(std::string(300, '-'), "\r\n");
    f.Traffic(50);
    f.log.syncNow();
    QScrollBar* vertical = f.log.verticalScrollBar();
    QScrollBar* horizontal = f.log.horizontalScrollBar();
    // The view starts out following the end; only the wheel turn below takes it away from there.
    ASSERT_EQ(vertical->value(), vertical->maximum());
    ASSERT_GT(vertical->maximum(), 100);

    f.WheelUp(10);
    // Two columns to the right: the selection below stays in view.
    horizontal->setValue(2 * horizontal->singleStep());
    const int top = vertical->value();
    const int left = horizontal->value();
    ASSERT_LT(top, vertical->maximum());
    ASSERT_GT(left, 0);
    f.MoreTrafficAndRepaints();
    EXPECT_EQ(vertical->value(), top);
    EXPECT_EQ(horizontal->value(), left);

    // A mouse selection over two lines, then more traffic.
    const std::size_t first = static_cast<std::size_t>(top) + 2;
    f.Mouse(QEvent::MouseButtonPress, f.CellPoint(first, 3));
    f.Mouse(QEvent::MouseMove, f.CellPoint(first + 1, 20));
    f.Mouse(QEvent::MouseButtonRelease, f.CellPoint(first + 1, 20));
    const LogBuffer& buffer = f.log.buffer();
    const std::string expected =
        buffer.line(first).substr(3) + "\n" + buffer.line(first + 1).substr(0, 20);
    // The selection runs from column 3 of the first line up to, but not including, column 20 of
    // the next, with a single LF between them although the log's own break may be CR LF.
    ASSERT_EQ(f.log.selectedText(), expected);
    // Taken before three rounds of traffic, 40 datagrams each; the check after Ctrl+End relies on
    // that growth.
    const int maximumBefore = vertical->maximum();
    const std::size_t sizeBefore = f.log.textSize();
    f.MoreTrafficAndRepaints();
    EXPECT_GT(f.log.textSize(), sizeBefore);
    EXPECT_GT(vertical->maximum(), maximumBefore);
    EXPECT_EQ(vertical->value(), top);
    EXPECT_EQ(horizontal->value(), left);
    EXPECT_EQ(f.log.selectedText(), expected);

    // Copy while the bus talks: keys and the menu.
    EXPECT_TRUE(f.log.copyAction()->isEnabled());
    for (const auto& copy :
         std::vector<std::function<void()>>{[&] { f.Key(Qt::Key_C, Qt::ControlModifier); },
                                            [&] { f.Key(Qt::Key_Insert, Qt::ControlModifier); },
                                            [&] { f.log.copyAction()->trigger(); }}) {
        // Cleared before each way of copying, so that a copy that does nothing cannot pass on what
        // the previous one left. The three datagrams arrive without a repaint in between.
        QGuiApplication::clipboard()->clear();
        f.Traffic(3);
        copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
    }
    EXPECT_EQ(f.log.selectionMimeData()->text().toStdString(), expected);
    // Only some platforms, such as X11, have a separate clipboard for the mouse selection.
    if (QGuiApplication::clipboard()->supportsSelection()) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection).toStdString(),
                  expected);
    }

    // A click drops the selection: Copy is off, the view still stays.
    f.Mouse(QEvent::MouseButtonPress, f.CellPoint(first, 0));
    // Press and release at the same point leave an empty selection. Losing the selection must not
    // make the view follow the end again.
    f.Mouse(QEvent::MouseButtonRelease, f.CellPoint(first, 0));
    f.MoreTrafficAndRepaints();
    EXPECT_FALSE(f.log.copyAction()->isEnabled());
    EXPECT_EQ(vertical->value(), top);

    // Ctrl+End: the view follows the end again.
    f.Key(Qt::Key_End, Qt::ControlModifier);
    f.MoreTrafficAndRepaints();
    EXPECT_EQ(vertical->value(), vertical->maximum());
    EXPECT_GT(vertical->maximum(), maximumBefore + 40);
    // The caret moves along with the end as well, past the datagrams that came after the key
    // press.
    EXPECT_EQ(f.log.caretPosition(), f.log.textSize());
    // Following the end leaves the sideways scrolling to the user.
    horizontal->setValue(left);
    f.MoreTrafficAndRepaints();
    EXPECT_EQ(vertical->value(), vertical->maximum());
    EXPECT_EQ(horizontal->value(), left);
}

// Each way gets a window of its own, so none starts from the following state that the one before
// it restored.
TEST(ReadingTheLog, BackAtTheEndTheViewFollowsAgain) {
    struct Way {
        const char* name;
        std::function<void(ReadingFixture&)> back;
    };
    const Way ways[] = {
        {"Ctrl+End", [](ReadingFixture& f) { f.Key(Qt::Key_End, Qt::ControlModifier); }},
        {"End", [](ReadingFixture& f) { f.Key(Qt::Key_End); }},
        {"wheel",
         [](ReadingFixture& f) {
             // A page at most per turn of the wheel.
             for (int i = 0; i < 100; ++i) f.WheelUp(-3);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ReadingFixture f;
        QScrollBar* vertical = f.log.verticalScrollBar();
        f.WheelUp(10);
        f.MoreTrafficAndRepaints();
        // More than ten lines short of the end, so that arriving at the maximum later is the work
        // of the way under test.
        ASSERT_LT(vertical->value(), vertical->maximum() - 10);
        way.back(f);
        f.MoreTrafficAndRepaints();
        EXPECT_EQ(vertical->value(), vertical->maximum());
        EXPECT_TRUE(f.log.followsEnd());
        // A second round shows that the view keeps following as the log grows, and did not just
        // land on the end once.
        const int before = vertical->maximum();
        f.MoreTrafficAndRepaints();
        EXPECT_GT(vertical->maximum(), before);
        EXPECT_EQ(vertical->value(), vertical->maximum());
    }
}

// At the maximum the view would normally follow, but a slider that is down keeps its value while
// the maximum moves on below it.
TEST(ReadingTheLog, AThumbHeldAtTheEndStaysWhereTheMouseHoldsIt) {
    ReadingFixture f;
    QScrollBar* vertical = f.log.verticalScrollBar();
    const int held = vertical->maximum();
    vertical->setSliderDown(true);
    f.MoreTrafficAndRepaints();
    EXPECT_EQ(vertical->value(), held);
    EXPECT_GT(vertical->maximum(), held);
    // Let go at the end: the view follows again.
    vertical->setValue(vertical->maximum());
    // Released only after the value is at the new maximum: where the thumb is let go decides
    // whether the view follows.
    vertical->setSliderDown(false);
    f.MoreTrafficAndRepaints();
    EXPECT_EQ(vertical->value(), vertical->maximum());
}

// Covers both moments at which the text can arrive: with the search still on its way through the
// old log, and after it has reached the end without a match.
TEST(ReadingTheLog, FindFindsALineAppendedAfterTheSearchStarted) {
    for (const bool searchEndsFirst : {false, true}) {
        SCOPED_TRACE(searchEndsFirst ? "after the search found nothing" : "while searching");
        ReadingFixture f;
        // Small slices make the search take many steps, so it is still running when the datagrams
        // come in.
        f.log.setSliceBytes(64);
        f.Key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(f.log.findBar()->isVisible());
        // Case-insensitive by default.
        f.log.findBar()->edit()->setText("temp : 20 c");
        if (searchEndsFirst) {
            ASSERT_TRUE(ProcessEventsUntil(
                [&] { return f.log.search().state() == LogSearch::State::kNotFound; }));
            EXPECT_TRUE(f.log.findBar()->status().startsWith("Not found"));
        } else {
            // Nothing has run the event loop since the text was typed, so the search cannot have
            // got through the log yet.
            ASSERT_EQ(f.log.search().state(), LogSearch::State::kRunning);
        }
        const std::size_t sizeBefore = f.log.textSize();
        f.Traffic(5);
        // The readings are in the last two bytes: 0x14 is 20 and 0x44 is 68. The traffic around it
        // holds no such text, so there is one match to find.
        f.Datagram({0x23, 0x01, 0x14, 0x44});  // "Temp : 20 C, 68 F"
        f.Traffic(5);
        ASSERT_TRUE(ProcessEventsUntil([&] { return f.log.hasSelection(); }));
        EXPECT_EQ(f.log.selectedText(), "Temp : 20 C");
        // The match must lie in what was appended after the search began.
        EXPECT_GE(f.log.selectionBegin(), sizeBefore);
        const auto line = static_cast<int>(f.log.buffer().lineOf(f.log.selectionBegin()));
        const QScrollBar* vertical = f.log.verticalScrollBar();
        // Finding scrolls the match into view: its line is at or below the top one and less than a
        // page further down.
        EXPECT_GE(line, vertical->value());
        EXPECT_LT(line, vertical->value() + vertical->pageStep());
        EXPECT_EQ(f.log.findBar()->status(), "");

        // The match stays shown and selected while the flow goes on.
        const int top = vertical->value();
        // Showing a match counts as reading, so further traffic must not pull the view to the end.
        f.MoreTrafficAndRepaints();
        EXPECT_EQ(f.log.selectedText(), "Temp : 20 C");
        EXPECT_EQ(vertical->value(), top);
    }
}

// A save writes the text as it stood when the save began, whatever the bus adds meanwhile.
TEST(ReadingTheLog, SaveWritesExactlyTheLogTextOrTheSelectionWhileTheBusTalks) {
    for (const bool selection : {false, true}) {
        SCOPED_TRACE(selection ? "selection" : "whole log");
        ReadingFixture f;
        QTemporaryDir dir;
        f.dialogs.fileName = dir.filePath("saved.txt");
        // Sixteen bytes a slice stretch the save over many turns of the event loop, leaving time
        // for traffic to arrive in the middle.
        f.log.setSliceBytes(16);
        if (selection) {
            f.Key(Qt::Key_Home, Qt::ControlModifier);
            // From the start of the log, thirty steps down with Shift held select its first thirty
            // lines.
            for (int i = 0; i < 30; ++i) f.Key(Qt::Key_Down, Qt::ShiftModifier);
        }
        // Taken before the save starts; the later traffic must not show up in the file.
        const std::string expected = selection ? f.log.selectedText() : WithLf(f.log.text());
        const std::string logBefore = f.log.text();
        // Empty until the save has finished; an empty string inside it then means success.
        std::optional<QString> error;
        QObject::connect(&f.log, &LogView::saveFinished, [&](const QString& e) { error = e; });

        f.Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(f.log.saving());
        // Clearing is held off during a save, as it would take away text still to be written.
        EXPECT_FALSE(f.log.clearAction()->isEnabled());
        f.Traffic(50);  // arrives while the file is written
        ASSERT_TRUE(ProcessEventsUntil([&] { return error.has_value(); }, 20000));
        EXPECT_EQ(*error, "");
        EXPECT_EQ(ReadFile(f.dialogs.fileName), expected);
        EXPECT_EQ(f.dialogs.captions, QStringList{selection ? "Save selection as" : "Save log as"});
        EXPECT_TRUE(f.dialogs.errors.isEmpty());
        // Nothing that arrived meanwhile is lost from the log.
        EXPECT_EQ(f.log.text().substr(0, logBefore.size()), logBefore);
        EXPECT_GT(f.log.textSize(), logBefore.size());
        EXPECT_TRUE(f.log.clearAction()->isEnabled());
    }
}

// An empty file name from the dialog stands for a cancel, and no save starts. A path in a missing
// directory does start one, which then ends with an error.
TEST(ReadingTheLog, SaveThatFailsSaysSoAndCancelledSaveWritesNothing) {
    ReadingFixture f;
    QTemporaryDir dir;
    f.dialogs.fileName = "";  // the user cancels
    f.log.saveLog();
    EXPECT_FALSE(f.log.saving());

    f.dialogs.fileName = dir.filePath("no-such-dir/saved.txt");
    std::optional<QString> error;
    QObject::connect(&f.log, &LogView::saveFinished, [&](const QString& e) { error = e; });
    f.log.saveLog();
    ASSERT_TRUE(ProcessEventsUntil([&] { return error.has_value(); }));
    EXPECT_NE(*error, "");
    // One message, and it names the path. The assert also guards the access to the first entry
    // below.
    ASSERT_EQ(f.dialogs.errors.size(), 1);
    EXPECT_TRUE(f.dialogs.errors[0].contains("no-such-dir"));
    EXPECT_FALSE(QFileInfo::exists(f.dialogs.fileName));
}

// The question is asked on each trigger, and only a yes empties the log.
TEST(ReadingTheLog, ClearLogAsksFirstThenEmptiesTheViewAndTheBusGoesOn) {
    ReadingFixture f;
    const std::string before = f.log.text();
    f.dialogs.confirm = false;
    f.log.clearAction()->trigger();
    EXPECT_EQ(f.dialogs.clearQuestions, 1);
    EXPECT_EQ(f.log.text(), before);

    f.dialogs.confirm = true;
    f.log.clearAction()->trigger();
    EXPECT_EQ(f.dialogs.clearQuestions, 2);
    EXPECT_EQ(f.log.text(), "");
    // One empty line is left, which fits the view, so there is nothing to scroll.
    EXPECT_EQ(f.log.verticalScrollBar()->maximum(), 0);

    f.Datagram({0x23, 0x01, 0x14, 0x44});
    f.log.syncNow();
    // The new text starts right at the top, with no break left over from the cleared log. The 11
    // characters of the datagram and 19 spaces put the reading at column 30.
    EXPECT_EQ(f.log.text(),
              "23f01 14 44 \r\n23 01 14 44" + std::string(19, ' ') + "m:Temp : 20 C, 68 F\r\n");
}

}  // namespace
}  // namespace skerrow
