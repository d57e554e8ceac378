/*
 * Sends key and mouse events straight to a shown LogView and checks the caret, selection, scroll
 * bars, clipboard, find bar and repaints that result. Offsets count the stored bytes, so a CR LF
 * takes two, while selected and copied text has one LF for it. Text arrives by appendText(), often
 * followed by moveCaretToEnd(), and syncNow() brings the scroll bars up to date without waiting
 * for the event loop. Tests that depend on painting or on a search turn the event loop instead.
 */
#include "app/log_view/log_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <string>

#include "app/log_view/find_bar.h"
#include "tests/app/recording_log_dialogs.h"
#include "tests/support/event_loop.h"

namespace skerrow {
namespace {

// A shown log box with a tiny chunk size, so that even short logs span many
// chunks.
class LogViewTest : public ::testing::Test {
protected:
    // A fixed-pitch font lets CellPoint() work out a column by multiplying one character width;
    // the style hint asks for such a font where the named one isn't installed. The view is shown
    // and events are processed so that its viewport has its final size before a test begins.
    LogViewTest() : view(nullptr, 16) {
        QFont font("DejaVu Sans Mono");
        font.setStyleHint(QFont::TypeWriter);
        font.setPointSizeF(9.75);
        font.setBold(true);
        view.setFont(font);
        view.resize(400, 200);
        view.show();
        view.setFocus();
        QApplication::processEvents();
    }

    // The event goes directly to the view, so the key reaches it whichever widget has the focus.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&view, &press);
    }

    // The viewport point at the left edge of a character cell.
    QPoint CellPoint(int line, int column) const {
        const QFontMetricsF metrics(view.font());
        const qreal x = 4 + column * metrics.horizontalAdvance(QLatin1Char('M')) -
                        view.horizontalScrollBar()->value();
        const qreal lineHeight = std::ceil(metrics.lineSpacing());
        const qreal y =
            2 + (line - view.verticalScrollBar()->value()) * lineHeight + lineHeight / 2;
        return QPointF(x, y).toPoint();
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Qt's set of held buttons no longer contains the one being released. For a move the left
        // button is reported as held, which makes it a drag.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                          modifiers);
        QApplication::sendEvent(view.viewport(), &event);
    }

    LogView view;
};

// Each line begins with its break instead of ending with it, so "top" followed by ManyLines(100)
// makes 101 lines, and the last one has no break after it.
std::string ManyLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "\r\nP1 x2 x3 00 02 00 1A 00 m:Depth " + std::to_string(i) + " ft";
    }
    return text;
}

TEST_F(LogViewTest, SelectAllCopiesTheWholeMultiChunkLogWithNewlines) {
    view.setText("Select SeaTalk Mode and Com Port, then click Open button");
    view.appendText(ManyLines(200));
    // One line break in two appends, which must count as a single break.
    view.appendText("\r");
    view.appendText("\nlast");

    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view.hasSelection());
    Key(Qt::Key_C, Qt::ControlModifier);

    // text() keeps the CR LF pairs as stored, while the clipboard gets LF, so the pairs are
    // replaced here.
    std::string expected = view.text();
    std::string::size_type at;
    while ((at = expected.find("\r\n")) != std::string::npos) expected.replace(at, 2, "\n");
    // More than 1600 bytes in chunks of 16, so the copy has to join over a hundred chunks.
    EXPECT_GT(view.buffer().size(), 16u * 100);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
}

TEST_F(LogViewTest, AppendsFollowTheEndOnlyAtTheEndWithNothingSelected) {
    view.setText("first");
    view.appendText(ManyLines(100));
    view.moveCaretToEnd();
    view.syncNow();
    const QScrollBar* vertical = view.verticalScrollBar();
    // If all the lines fitted in the view, value and maximum would both be 0 and the comparisons
    // would prove nothing.
    ASSERT_GT(vertical->maximum(), 0);
    EXPECT_EQ(vertical->value(), vertical->maximum());
    EXPECT_TRUE(view.followsEnd());

    // At the end with nothing selected: the view follows and the caret ends.
    view.appendText("\r\nnewest line");
    view.moveCaretToEnd();
    view.syncNow();
    EXPECT_EQ(vertical->value(), vertical->maximum());
    // The bar counts in lines, and its maximum is the top line at which the last line is at the
    // bottom. With 102 lines and a page of 10, for example, it is 92.
    EXPECT_EQ(static_cast<std::size_t>(vertical->maximum() + vertical->pageStep()),
              view.buffer().lineCount());
    EXPECT_EQ(view.caretPosition(), view.textSize());

    // A selection at the end stays, and so does the view.
    view.selectAll();
    const int top = vertical->value();
    view.appendText("\r\none more");
    view.moveCaretToEnd();
    view.syncNow();
    EXPECT_TRUE(view.hasSelection());
    // The appended text has 10 bytes, the CR LF and "one more", so the selection still ends where
    // the log ended before.
    EXPECT_EQ(view.selectionEnd(), view.textSize() - 10);
    EXPECT_EQ(vertical->value(), top);
    EXPECT_EQ(vertical->maximum(), top + 1);
}

TEST_F(LogViewTest, SetTextReplacesTheLogAndShowsItsStart) {
    view.appendText(ManyLines(100));
    view.moveCaretToEnd();
    QApplication::processEvents();
    view.setText("Select SeaTalk Mode and Com Port, then click Open button");
    QApplication::processEvents();
    EXPECT_EQ(view.text(), "Select SeaTalk Mode and Com Port, then click Open button");
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

// The anchor stays at offset 1 while the keys with Shift move the caret, so each expected text
// starts with "b".
TEST_F(LogViewTest, KeyboardSelectionExtendsFromTheCaret) {
    view.setText("abc\r\ndef\r\nghi");
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "b");
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "bc\nde");
    Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "bc\ndef");
    Key(Qt::Key_Right, Qt::ShiftModifier);  // over the line break
    EXPECT_EQ(view.selectedText(), "bc\ndef\n");
    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "bc\ndef\nghi");
    // The caret goes back to the start of "ghi", offset 10, and the line break before it stays
    // selected.
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "bc\ndef\n");
    Key(Qt::Key_Left);  // a plain move drops the selection
    EXPECT_FALSE(view.hasSelection());
    // The plain Left went from offset 10 over both bytes of the line break to 8, the end of "def".
    // One step further left therefore selects "f".
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "f");
}

TEST_F(LogViewTest, PageKeysMoveByAScreenful) {
    view.setText("top");
    view.appendText(ManyLines(100));
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_PageDown, Qt::ShiftModifier);
    const QScrollBar* vertical = view.verticalScrollBar();
    // The page is read from the scroll bar, because the number of lines in 200 pixels depends on
    // the font.
    const std::size_t page = static_cast<std::size_t>(vertical->pageStep());
    EXPECT_EQ(view.buffer().lineOf(view.caretPosition()), page);
    EXPECT_EQ(vertical->value(), static_cast<int>(page));
    Key(Qt::Key_PageUp);
    EXPECT_EQ(view.caretPosition(), 0u);
    EXPECT_EQ(vertical->value(), 0);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.caretPosition(), view.textSize());
    EXPECT_EQ(vertical->value(), vertical->maximum());
}

TEST_F(LogViewTest, MouseDragShiftClickAndDoubleClickSelect) {
    view.setText("abc def\r\nghi jkl");
    QApplication::processEvents();
    Mouse(QEvent::MouseButtonPress, CellPoint(0, 1));
    // The press set the anchor at column 1 of the first line, and the drag takes the selection
    // across the line break.
    Mouse(QEvent::MouseMove, CellPoint(1, 2));
    Mouse(QEvent::MouseButtonRelease, CellPoint(1, 2));
    EXPECT_EQ(view.selectedText(), "bc def\ngh");

    // A press with Shift keeps the anchor of the finished drag and moves just the other end of the
    // selection, here to column 5.
    Mouse(QEvent::MouseButtonPress, CellPoint(1, 5), Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, CellPoint(1, 5), Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "bc def\nghi j");

    Mouse(QEvent::MouseButtonPress, CellPoint(0, 5));
    Mouse(QEvent::MouseButtonRelease, CellPoint(0, 5));
    EXPECT_FALSE(view.hasSelection());
    // Column 5 is inside "def", which takes columns 4 to 6, and the double click selects the whole
    // word.
    Mouse(QEvent::MouseButtonDblClick, CellPoint(0, 5));
    EXPECT_EQ(view.selectedText(), "def");

    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "def");
}

// The window appends at a full bus's pace (about 85 datagrams a second, a
// trace line and a datagram line each, caught up ten times a second) while
// the user drags over two lines of what is shown. Each try lets text arrive
// at other moments of the drag: after the press, between the moves, before
// and after the release, with the view at the end or scrolled back.
TEST_F(LogViewTest, ADragWhileLinesArriveSelectsExactlyTheLinesItWentOver) {
    view.setText("top");
    view.appendText(ManyLines(100));
    view.moveCaretToEnd();
    view.syncNow();
    int next = 100;
    const auto linesArrive = [&](int count, bool sync) {
        // As the window's log append does: the text, then the caret to the end.
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += "\r\nP1 x2 x3 00 02 00 1A 00 m:Depth " + std::to_string(next++) + " ft";
        }
        view.appendText(text);
        view.moveCaretToEnd();
        // Without the sync, the next mouse event can reach a view that has the new text but hasn't
        // caught up with it yet.
        if (sync) view.syncNow();
    };
    int wrong = 0;
    for (int attempt = 0; attempt < 60; ++attempt) {
        QScrollBar* vertical = view.verticalScrollBar();
        // One attempt in three starts 25 lines above the end, the others at the end, where the
        // view would normally follow new text.
        if (attempt % 3 == 2) {
            vertical->setValue(vertical->maximum() - 25);
        } else {
            Key(Qt::Key_End, Qt::ControlModifier);
        }
        linesArrive(17, true);
        // Where the user aims: two lines as they are shown now.
        const int line = vertical->value() + 2 + attempt % 4;
        // Both points are worked out once, before the drag. If the view scrolled while the button
        // was down, the same points would lie over other lines.
        const QPoint from = CellPoint(line, 3);
        const QPoint to = CellPoint(line + 1, 9);
        const LogBuffer& log = view.buffer();
        const auto first = static_cast<std::size_t>(line);
        // Taken from the buffer before the drag, by byte offset. From column 3 the first line
        // gives "x2 x3 00" and so on to its end, and the next line gives its first nine
        // characters, "P1 x2 x3 ".
        const std::string expected =
            log.substr(log.lineStart(first) + 3, log.lineEnd(first)) + "\n" +
            log.substr(log.lineStart(first + 1), log.lineStart(first + 1) + 9);

        // Between 1 and 17 lines arrive at each of the four moments below. The different
        // remainders of the attempt number mix burst size, sync and scroll position.
        const int burst = 1 + attempt % 17;
        Mouse(QEvent::MouseButtonPress, from);
        linesArrive(burst, attempt % 2 == 0);
        Mouse(QEvent::MouseMove, (from + to) / 2);
        linesArrive(burst, true);
        Mouse(QEvent::MouseMove, to);
        linesArrive(burst, attempt % 5 != 0);
        Mouse(QEvent::MouseButtonRelease, to);
        linesArrive(burst, true);

        if (view.selectedText() != expected) ++wrong;
        EXPECT_EQ(view.selectedText(), expected) << "attempt " << attempt;
        // A click drops the selection for the next try.
        Mouse(QEvent::MouseButtonPress, from);
        Mouse(QEvent::MouseButtonRelease, from);
        // A selection left over here would spoil the attempts that follow, so the test stops.
        ASSERT_FALSE(view.hasSelection());
    }
    EXPECT_EQ(wrong, 0);
    // With the button up again, the view follows the end as before.
    Key(Qt::Key_End, Qt::ControlModifier);
    linesArrive(5, true);
    EXPECT_TRUE(view.followsEnd());
    EXPECT_EQ(view.caretPosition(), view.textSize());
}

TEST_F(LogViewTest, HorizontalRangeFollowsTheLongestLine) {
    view.setText("short");
    QApplication::processEvents();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);

    view.appendText("\r\n" + std::string(300, 'x'));
    // A shorter line comes last, so the range has to come from the longest line and not from the
    // newest.
    view.appendText("\r\nshort again");
    view.syncNow();
    const qreal charWidth = QFontMetricsF(view.font()).horizontalAdvance(QLatin1Char('M'));
    // The farthest scroll position plus the visible width must reach the end of the 300
    // characters.
    EXPECT_GE(view.horizontalScrollBar()->maximum() + view.viewport()->width(),
              static_cast<int>(300 * charWidth));
}

TEST_F(LogViewTest, PaintsTheSelectionAndOnlyIt) {
    view.setText("MMMMMMMM\r\nMMMM");
    QApplication::processEvents();
    const QColor highlight = view.palette().color(QPalette::Highlight);
    // Counts the pixels that have exactly the highlight colour. Pixels of the letters drawn over
    // it don't count, so the test compares counts with each other and not with a computed area.
    const auto highlighted = [&] {
        const QImage image = view.viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == highlight;
        }
        return count;
    };
    EXPECT_EQ(highlighted(), 0);
    view.selectAll();
    const int all = highlighted();
    EXPECT_GT(all, 0);
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    const int one = highlighted();
    EXPECT_GT(one, 0);
    // One selected character out of twelve must colour less than all of them.
    EXPECT_LT(one, all);
}

TEST_F(LogViewTest, ScrolledBackViewIsNotRepaintedForTextOutOfView) {
    view.setText("top");
    view.appendText(ManyLines(200));
    Key(Qt::Key_End, Qt::ControlModifier);
    // Lets repaints that are still due happen now, so that they don't get into the counts below.
    testing::ProcessEventsFor(150);
    // Returns the total number of paints so far, after enough time for a requested repaint to be
    // carried out.
    const auto appendLines = [&](int count) {
        view.appendText(ManyLines(count));
        view.moveCaretToEnd();
        view.syncNow();
        testing::ProcessEventsFor(30);
        return view.paintCount();
    };
    // At the end, new lines show: one repaint for many appends.
    int painted = view.paintCount();
    EXPECT_EQ(appendLines(20), painted + 1);

    view.verticalScrollBar()->setValue(10);
    testing::ProcessEventsFor(30);
    painted = view.paintCount();
    EXPECT_EQ(appendLines(20), painted);
    EXPECT_EQ(view.verticalScrollBar()->value(), 10);
}

TEST_F(LogViewTest, ScrollBarsRepaintOnlyWhenTheirPictureChanges) {
    // Counts the paint events of a scroll bar. The filter returns false, so the bar still receives
    // each event and paints as usual.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    view.setText("top");
    view.appendText(ManyLines(2000));
    Key(Qt::Key_End, Qt::ControlModifier);
    testing::ProcessEventsFor(50);
    PaintCounter vertical;
    PaintCounter horizontal;
    view.verticalScrollBar()->installEventFilter(&vertical);
    view.horizontalScrollBar()->installEventFilter(&horizontal);
    const auto linesArrive = [&](int syncs) {
        for (int i = 0; i < syncs; ++i) {
            view.appendText(ManyLines(3));
            view.moveCaretToEnd();
            view.syncNow();
            // Qt merges repaint requests that wait together. Processing events in each round gives
            // each sync its own chance to cause a paint, so the limits below cover 50 rounds and
            // not one.
            QApplication::processEvents();
        }
        testing::ProcessEventsFor(30);
    };
    // Following the end of a long log: the thumb stays at the bottom.
    linesArrive(50);
    EXPECT_LE(vertical.paints, 2);
    EXPECT_EQ(horizontal.paints, 0);
    // Scrolled back: the thumb moves by less than a pixel most of the time.
    view.verticalScrollBar()->setValue(10);
    testing::ProcessEventsFor(30);
    vertical.paints = 0;
    linesArrive(50);
    EXPECT_LE(vertical.paints, 5);
    EXPECT_EQ(horizontal.paints, 0);
    // A line wider than the view gives the horizontal bar a thumb to show.
    view.appendText("\r\n" + std::string(500, 'x'));
    view.syncNow();
    testing::ProcessEventsFor(30);
    EXPECT_GE(horizontal.paints, 1);
}

TEST_F(LogViewTest, ContextMenuOrderAndCopyOnlyWithASelection) {
    auto* overview = new QAction("Overview", &view);
    view.addContextAction(overview);
    QStringList entries;
    for (QAction* action : view.contextMenu()->actions()) {
        // The ampersands mark the shortcut letters in menu texts and are taken out, so that the
        // comparison doesn't depend on which letters are chosen.
        entries << (action->isSeparator() ? QString("-") : action->text().remove('&'));
    }
    EXPECT_EQ(entries, QStringList({"Copy", "Select All", "-", "Find\u2026", "Save log as\u2026",
                                    "Clear log", "-", "Overview"}));

    view.setText("abc\r\ndef");
    EXPECT_FALSE(view.copyAction()->isEnabled());
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(view.copyAction()->isEnabled());
    // With a selection, the save entry changes its name from the log to the selection.
    EXPECT_EQ(view.saveAction()->text().remove('&'), "Save selection as\u2026");
    Key(Qt::Key_Right);
    EXPECT_FALSE(view.copyAction()->isEnabled());
    view.copyAction()->trigger();  // disabled: copies nothing
}

TEST_F(LogViewTest, CopyKeysAndTheMenuCopyTheSelection) {
    view.setText("abc\r\ndef\r\nghi");
    struct Way {
        const char* name;
        std::function<void()> copy;
    };
    const Way ways[] = {
        {"Ctrl+C", [&] { Key(Qt::Key_C, Qt::ControlModifier); }},
        {"Ctrl+Insert", [&] { Key(Qt::Key_Insert, Qt::ControlModifier); }},
        {"menu", [&] { view.copyAction()->trigger(); }},
    };
    // Each round selects anew from column 1 of the first line to column 1 of the second, which is
    // "bc\nd".
    for (const Way& way : ways) {
        Key(Qt::Key_Home, Qt::ControlModifier);
        Key(Qt::Key_Right);
        Key(Qt::Key_Down, Qt::ShiftModifier);
        // Without this reset, the right text left by the way before would hide one that copies
        // nothing.
        QGuiApplication::clipboard()->setText("before");
        way.copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "bc\nd") << way.name;
    }
}

TEST_F(LogViewTest, PrimarySelectionReadsTheSelectedTextWhenAskedAndNothingAfterAClear) {
    view.setText("abc\r\ndef");
    view.selectAll();
    // Made before more text arrives and asked for its text afterwards; it must still give the
    // range that was selected.
    const std::unique_ptr<QMimeData> primary = view.selectionMimeData();
    view.appendText("\r\nmore");
    EXPECT_EQ(primary->text().toStdString(), "abc\ndef");
    EXPECT_EQ(primary->data("text/plain").toStdString(), "abc\ndef");
    // Not each platform has a primary selection, so the clipboard's own copy is checked just where
    // there is one.
    if (QGuiApplication::clipboard()->supportsSelection()) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), "abc\ndef");
    }
    testing::RecordingLogDialogs dialogs;
    dialogs.confirm = true;
    view.setDialogs(&dialogs);
    view.clearLog();
    // The object outlives the text it refers to, and after the clear it must give an empty text
    // and not what is in the log by then.
    EXPECT_EQ(primary->text(), "");
}

TEST_F(LogViewTest, FindKeysOpenSearchAndCloseTheBar) {
    view.setText("alpha\r\nbeta\r\nALPHA\r\ngamma");
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(view.findBar()->isVisible());
    EXPECT_TRUE(view.findBar()->edit()->hasFocus());
    view.findBar()->edit()->setText("alpha");
    // Typing in the bar is enough to start the search, but its result comes through the event
    // loop, so the test waits for the selection.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return view.hasSelection(); }));
    EXPECT_EQ(view.selectionBegin(), 0u);

    // Sends the key to either the edit or the view, gives the search time to finish, and returns
    // what is selected then.
    const auto press = [&](QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
        testing::ProcessEventsFor(20);
        return view.selectedText();
    };
    QLineEdit* edit = view.findBar()->edit();
    // The matches are at offsets 0 and 13. With two of them, each step lands on the other one,
    // whichever direction it takes, so the differing case of the letters tells them apart.
    EXPECT_EQ(press(edit, Qt::Key_Return, Qt::NoModifier), "ALPHA");
    EXPECT_EQ(press(edit, Qt::Key_F3, Qt::NoModifier), "alpha");  // wrapped around
    EXPECT_EQ(press(edit, Qt::Key_F3, Qt::ShiftModifier), "ALPHA");
    EXPECT_EQ(press(&view, Qt::Key_F3, Qt::ShiftModifier), "alpha");
    EXPECT_EQ(press(&view, Qt::Key_F3, Qt::NoModifier), "ALPHA");

    edit->setText("delta");
    ASSERT_TRUE(testing::ProcessEventsUntil(
        [&] { return view.findBar()->status().startsWith("Not found"); }));
    // Escape hides the bar, gives the focus back to the view and drops the search, so that later
    // text doesn't wake it.
    press(edit, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(view.findBar()->isVisible());
    EXPECT_TRUE(view.hasFocus());
    EXPECT_EQ(view.search().state(), LogSearch::State::kIdle);
}

TEST_F(LogViewTest, FindBarTakesRoomFromTheTextNotFromTheScrollBars) {
    view.setText("text");
    const QRect before = view.viewport()->geometry();
    view.openFindBar();
    const QRect with = view.viewport()->geometry();
    const QRect bar = view.findBar()->geometry();
    EXPECT_EQ(with.top(), before.top());
    EXPECT_EQ(with.height(), before.height() - bar.height());
    // QRect::bottom() is the last row inside the rectangle, so the bar starts on the very next
    // row, with no gap or overlap.
    EXPECT_EQ(bar.top(), with.bottom() + 1);
    EXPECT_FALSE(bar.intersects(view.horizontalScrollBar()->geometry()));
    view.closeFindBar();
    EXPECT_EQ(view.viewport()->geometry(), before);
}

TEST_F(LogViewTest, VerticalKeysOfAReaderScrolledBackMoveFromTheView) {
    view.setText("top");
    view.appendText(ManyLines(100));
    view.moveCaretToEnd();
    view.syncNow();
    view.verticalScrollBar()->setValue(20);
    Key(Qt::Key_Down);
    EXPECT_EQ(view.buffer().lineOf(view.caretPosition()), 21u);
    EXPECT_EQ(view.verticalScrollBar()->value(), 20);
}

}  // namespace
}  // namespace skerrow
