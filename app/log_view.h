#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QList>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/log_buffer.h"

class QAction;
class QMenu;

namespace skerrow {

// The log box: one growing text whose lines end with CR LF, shown in a
// fixed-pitch font without wrapping. Read-only for the user, who can scroll,
// select and copy; the window appends to it.
//
// Only the visible lines are ever laid out and painted, so the cost of an
// append or a repaint does not grow with the log. Appends only store the text
// and mark the view stale; the scroll bars and the picture catch up once per
// turn of the event loop, however many appends came in between.
// The log's font: Courier, 9.75 points, bold (a fixed-pitch substitute where
// the system has no Courier).
QFont LogFont();

class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr,
                     std::size_t chunkSize = LogBuffer::kDefaultChunkSize);

    // Text beyond the log's memory budget goes to store from now on.
    void setSpillStore(std::unique_ptr<SpillStore> store) {
        buffer_.setSpillStore(std::move(store));
    }

    void appendText(std::string_view utf8);
    void setText(std::string_view utf8);
    std::string text() const { return buffer_.text(); }
    std::size_t textSize() const { return static_cast<std::size_t>(buffer_.size()); }
    // Caret to the end of the log: drops the selection and shows the last line.
    void moveCaretToEnd();

    const LogBuffer& buffer() const { return buffer_; }
    bool hasSelection() const { return anchor_ != caret_; }
    // The selected text with '\n' line ends, as Copy puts it on the clipboard.
    std::string selectedText() const;
    std::uint64_t caretPosition() const { return caret_; }

    // An action for the context menu, below the log's own ones.
    void addContextAction(QAction* action);

    void copy() const;
    void selectAll();
    // Brings the scroll bars up to date with the text now, instead of on the
    // next turn of the event loop.
    void syncNow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void scheduleSync();
    void updateFontMetrics();
    void updateScrollBars();
    void ensureCaretVisible();
    void moveCaret(std::uint64_t position, bool keepAnchor);
    int visibleLines() const;
    std::uint64_t positionAt(QPoint viewportPoint) const;
    // Column (in characters) of a position within its line, and back.
    std::size_t columnOf(std::uint64_t position, std::size_t line) const;
    std::uint64_t positionOfColumn(std::size_t line, std::size_t column) const;
    std::uint64_t previousPosition(std::uint64_t position) const;
    std::uint64_t nextPosition(std::uint64_t position) const;
    std::uint64_t lineMoved(std::uint64_t position, long long lines) const;

    LogBuffer buffer_;
    std::uint64_t anchor_ = 0;
    std::uint64_t caret_ = 0;
    bool syncPending_ = false;
    bool revealCaretPending_ = false;
    bool dragging_ = false;
    qreal charWidth_ = 1;
    int lineHeight_ = 1;
    int ascent_ = 0;
    QMenu* menu_ = nullptr;
    QList<QAction*> contextActions_;
    QAction* copyAction_ = nullptr;
};

}  // namespace skerrow
