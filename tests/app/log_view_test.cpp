#include "app/log_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <string>

namespace skerrow {
namespace {

// A shown log box with a tiny chunk size, so that even short logs span many
// chunks.
class LogViewTest : public testing::Test {
protected:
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
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                          modifiers);
        QApplication::sendEvent(view.viewport(), &event);
    }

    LogView view;
};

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
    view.appendText("\r");
    view.appendText("\nlast");

    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view.hasSelection());
    Key(Qt::Key_C, Qt::ControlModifier);

    std::string expected = view.text();
    std::string::size_type at;
    while ((at = expected.find("\r\n")) != std::string::npos) expected.replace(at, 2, "\n");
    EXPECT_GT(view.buffer().size(), 16u * 100);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
}

TEST_F(LogViewTest, AppendAfterMoveCaretToEndDropsSelectionAndShowsLastLine) {
    view.setText("first");
    view.appendText(ManyLines(100));
    view.moveCaretToEnd();
    QApplication::processEvents();
    view.selectAll();
    ASSERT_TRUE(view.hasSelection());

    view.appendText("\r\nnewest line");
    view.moveCaretToEnd();
    QApplication::processEvents();

    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(view.caretPosition(), view.textSize());
    const QScrollBar* vertical = view.verticalScrollBar();
    EXPECT_GT(vertical->maximum(), 0);
    EXPECT_EQ(vertical->value(), vertical->maximum());
    EXPECT_EQ(static_cast<std::size_t>(vertical->maximum() + vertical->pageStep()),
              view.buffer().lineCount());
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
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "bc\ndef\n");
    Key(Qt::Key_Left);  // a plain move drops the selection
    EXPECT_FALSE(view.hasSelection());
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "f");
}

TEST_F(LogViewTest, PageKeysMoveByAScreenful) {
    view.setText("top");
    view.appendText(ManyLines(100));
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_PageDown, Qt::ShiftModifier);
    const QScrollBar* vertical = view.verticalScrollBar();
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
    Mouse(QEvent::MouseMove, CellPoint(1, 2));
    Mouse(QEvent::MouseButtonRelease, CellPoint(1, 2));
    EXPECT_EQ(view.selectedText(), "bc def\ngh");

    Mouse(QEvent::MouseButtonPress, CellPoint(1, 5), Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, CellPoint(1, 5), Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "bc def\nghi j");

    Mouse(QEvent::MouseButtonPress, CellPoint(0, 5));
    Mouse(QEvent::MouseButtonRelease, CellPoint(0, 5));
    EXPECT_FALSE(view.hasSelection());
    Mouse(QEvent::MouseButtonDblClick, CellPoint(0, 5));
    EXPECT_EQ(view.selectedText(), "def");

    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "def");
}

TEST_F(LogViewTest, HorizontalRangeFollowsTheLongestLine) {
    view.setText("short");
    QApplication::processEvents();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);

    view.appendText("\r\n" + std::string(300, 'x'));
    view.appendText("\r\nshort again");
    QApplication::processEvents();
    const qreal charWidth = QFontMetricsF(view.font()).horizontalAdvance(QLatin1Char('M'));
    EXPECT_GE(view.horizontalScrollBar()->maximum() + view.viewport()->width(),
              static_cast<int>(300 * charWidth));
}

TEST_F(LogViewTest, PaintsTheSelectionAndOnlyIt) {
    view.setText("MMMMMMMM\r\nMMMM");
    QApplication::processEvents();
    const QColor highlight = view.palette().color(QPalette::Highlight);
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
    EXPECT_LT(one, all);
}

}  // namespace
}  // namespace skerrow
