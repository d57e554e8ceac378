/*
 * Draws a LogBuffer as fixed-pitch text in a scroll area, with a caret, a selection, copying and a
 * context menu. Positions are byte offsets into the buffer, while columns count UTF-8 characters,
 * and small helpers convert between the two within a line. The selection lies between anchor_ and
 * caret_, in either order. Text changes only schedule a sync, which later sets the scroll ranges,
 * reveals the caret if asked and repaints; a key motion or a click syncs at once before it uses
 * the scroll bars. The vertical bar counts lines, the horizontal one pixels.
 */
#include "app/log_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>

namespace skerrow {

// The families are tried in order, and the hint and fixed pitch guide the choice if none is
// installed. The view places characters by multiplying a single width, so with a proportional font
// the caret and selection would drift away from the text.
QFont LogFont() {
    QFont font;
    font.setFamilies({"Courier", "DejaVu Sans Mono", "Liberation Mono"});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(9.75);
    font.setBold(true);
    return font;
}

namespace {

// Space between the frame and the text, in pixels.
constexpr int kLeftMargin = 4;
constexpr int kTopMargin = 2;
// Bytes that one character can take in UTF-8.
constexpr std::size_t kMaxCharBytes = 4;

// Must agree with the buffer's own test: the buffer's longest line, counted that way, sets the
// horizontal range.
bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
// Testing single bytes works for UTF-8 too, because the bytes of a multi-byte character are all
// 0x80 or above and cannot equal a blank or a tab.
bool IsWordByte(char byte) {
    return byte != ' ' && byte != '\t';
}

// Byte index in bytes at which character number column starts (or the end).
std::size_t ByteOfColumn(std::string_view bytes, std::size_t column) {
    // In the bytes 61 C3 A9 62, which are three characters, column 2 starts at index 3, and column
    // 3 or more gives 4, the size.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (IsUtf8Continuation(bytes[i])) continue;
        if (chars == column) return i;
        ++chars;
    }
    return bytes.size();
}

// Counts the bytes that begin a character, so one cut off at the end still counts as one.
std::size_t CharCount(std::string_view bytes) {
    return static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char b) { return !IsUtf8Continuation(b); }));
}

QString FromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

LogView::LogView(QWidget* parent, std::size_t chunkSize)
    : QAbstractScrollArea(parent), buffer_(chunkSize) {
    // With bars shown only as needed, setting a range could show or hide a bar, which would resize
    // the viewport and lead back into syncNow.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent fills the whole viewport itself, so a fill by Qt before it would be wasted.
    viewport()->setAutoFillBackground(false);
    // The metrics must come first, because the scroll ranges are computed with the line height and
    // character width.
    updateFontMetrics();
    updateScrollBars();
}

// Caret and selection stay put, since text added at the end leaves earlier offsets valid.
void LogView::appendText(std::string_view utf8) {
    buffer_.append(utf8);
    scheduleSync();
}

void LogView::setText(std::string_view utf8) {
    buffer_.assign(utf8);
    // The old offsets could lie past the end of the new text.
    anchor_ = caret_ = 0;
    revealCaretPending_ = true;
    scheduleSync();
}

// The caret moves now, but the scrolling waits for the sync, as the vertical range may not cover
// the newest lines yet.
void LogView::moveCaretToEnd() {
    anchor_ = caret_ = buffer_.size();
    revealCaretPending_ = true;
    scheduleSync();
}

std::string LogView::selectedText() const {
    std::string text = buffer_.substr(std::min(anchor_, caret_), std::max(anchor_, caret_));
    // Line ends as the platform writes them: CR LF and a lone CR become '\n'.
    std::size_t out = 0;
    // Rewrites the text in place; out never passes in, so no unread byte is overwritten. For
    // example "a\r\nb\rc" becomes "a\nb\nc".
    for (std::size_t in = 0; in < text.size(); ++in) {
        if (text[in] == '\r') {
            if (in + 1 < text.size() && text[in + 1] == '\n') continue;
            text[out++] = '\n';
        } else {
            text[out++] = text[in];
        }
    }
    text.resize(out);
    return text;
}

void LogView::copy() const {
    // Without a selection the clipboard keeps what it holds.
    if (!hasSelection()) return;
    QGuiApplication::clipboard()->setText(FromUtf8(selectedText()));
}

// The caret goes to the end without being revealed, so the view stays at the place being read.
void LogView::selectAll() {
    anchor_ = 0;
    caret_ = buffer_.size();
    viewport()->update();
}

// However many changes come before the event loop runs, they cost one sync. The queued call tests
// the flag again, because a direct syncNow in the meantime has already done the work.
void LogView::scheduleSync() {
    if (syncPending_) return;
    syncPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (syncPending_) syncNow();
        },
        Qt::QueuedConnection);
}

void LogView::syncNow() {
    syncPending_ = false;
    // The ranges come before the reveal, since a scroll bar clamps its value to its range.
    updateScrollBars();
    if (revealCaretPending_) {
        revealCaretPending_ = false;
        ensureCaretVisible();
    }
    viewport()->update();
}

// Width and height are kept at 1 or more because both are used as divisors. The height is rounded
// up so that rows do not overlap.
void LogView::updateFontMetrics() {
    const QFontMetricsF metrics(font());
    charWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
}

// Counts the lines that fit in full: a height of 102 with lines of 20 gives (102 - 2) / 20 = 5. It
// is at least 1, so that a page motion still moves in a tiny viewport.
int LogView::visibleLines() const {
    return std::max(1, (viewport()->height() - kTopMargin) / lineHeight_);
}

void LogView::updateScrollBars() {
    const int visible = visibleLines();
    const auto lines = static_cast<long long>(buffer_.lineCount());
    QScrollBar* vertical = verticalScrollBar();
    // With 100 lines and 30 visible the range is 0 to 70, which puts the last line at the bottom.
    // The clamp keeps the count within the int that the bar takes.
    vertical->setRange(0, static_cast<int>(std::clamp<long long>(lines - visible, 0, INT_MAX)));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);

    // The longest line plus room for the caret after it.
    const qreal textWidth =
        (static_cast<qreal>(buffer_.maxLineLength()) + 1) * charWidth_ + 2 * kLeftMargin;
    // Limited before the conversion, because turning a floating value too large for int into one
    // is undefined.
    const qreal overhang = std::min<qreal>(textWidth - viewport()->width(), INT_MAX);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, static_cast<int>(std::ceil(overhang))));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(static_cast<int>(std::ceil(charWidth_)));
}

// Scrolls by the least that brings the caret into view, and not at all if it is there already.
void LogView::ensureCaretVisible() {
    const std::size_t line = buffer_.lineOf(caret_);
    const auto visible = static_cast<std::size_t>(visibleLines());
    QScrollBar* vertical = verticalScrollBar();
    const auto top = static_cast<std::size_t>(vertical->value());
    if (line < top) {
        vertical->setValue(static_cast<int>(std::min<std::size_t>(line, INT_MAX)));
    } else if (line >= top + visible) {
        vertical->setValue(static_cast<int>(std::min<std::size_t>(line - visible + 1, INT_MAX)));
    }

    QScrollBar* horizontal = horizontalScrollBar();
    const qreal x = static_cast<qreal>(columnOf(caret_, line)) * charWidth_;
    const int width = viewport()->width() - 2 * kLeftMargin;
    if (x < horizontal->value()) {
        horizontal->setValue(static_cast<int>(x));
    } else if (x + charWidth_ > horizontal->value() + width) {
        // Leaves room for one character to the right of the caret, which matches the spare column
        // in the horizontal range.
        horizontal->setValue(static_cast<int>(std::ceil(x + charWidth_)) - width);
    }
}

std::size_t LogView::columnOf(std::uint64_t position, std::size_t line) const {
    return CharCount(buffer_.substr(buffer_.lineStart(line), position));
}

std::uint64_t LogView::positionOfColumn(std::size_t line, std::size_t column) const {
    const std::uint64_t start = buffer_.lineStart(line);
    const std::uint64_t end = buffer_.lineEnd(line);
    // No character takes more than 4 bytes, so this reach holds column + 1 of them, 12 bytes for
    // column 2, and a very long line is not copied whole. A column past the line's characters
    // gives the line's end.
    const std::uint64_t reach = start + (column + 1) * kMaxCharBytes;
    const std::string bytes = buffer_.substr(start, std::min(end, reach));
    return start + ByteOfColumn(bytes, column);
}

std::uint64_t LogView::previousPosition(std::uint64_t position) const {
    if (position == 0) return 0;
    const std::size_t line = buffer_.lineOf(position);
    const std::uint64_t start = buffer_.lineStart(line);
    // From a line's start the step goes to the end of the line before, so a CR LF is crossed in
    // one move.
    if (position <= start) return line > 0 ? buffer_.lineEnd(line - 1) : 0;
    --position;
    while (position > start && IsUtf8Continuation(buffer_.byteAt(position))) --position;
    return position;
}

std::uint64_t LogView::nextPosition(std::uint64_t position) const {
    const std::size_t line = buffer_.lineOf(position);
    const std::uint64_t end = buffer_.lineEnd(line);
    // From the end of a line's characters the step skips the whole break. On the last line the
    // position stays at the end.
    if (position >= end) {
        return line + 1 < buffer_.lineCount() ? buffer_.lineStart(line + 1) : end;
    }
    ++position;
    while (position < end && IsUtf8Continuation(buffer_.byteAt(position))) ++position;
    return position;
}

// Keeps the column in characters, not bytes. Lines outside the text are clamped to the first or
// last one, and a shorter target line gives its end, from which the next move then counts its
// column.
std::uint64_t LogView::lineMoved(std::uint64_t position, long long lines) const {
    const std::size_t line = buffer_.lineOf(position);
    const long long last = static_cast<long long>(buffer_.lineCount()) - 1;
    const auto target =
        static_cast<std::size_t>(std::clamp(static_cast<long long>(line) + lines, 0LL, last));
    return positionOfColumn(target, columnOf(position, line));
}

// Keeping the anchor extends the selection from where it began; otherwise the anchor follows the
// caret and the selection becomes empty.
void LogView::moveCaret(std::uint64_t position, bool keepAnchor) {
    caret_ = position;
    if (!keepAnchor) anchor_ = position;
    ensureCaretVisible();
    viewport()->update();
}

std::uint64_t LogView::positionAt(QPoint point) const {
    // Rounds down, where integer division would round towards zero: a point just above the text
    // must give row -1, so that dragging above the viewport moves the caret up a line and scrolls.
    const long long row = static_cast<long long>(
        std::floor(static_cast<double>(point.y() - kTopMargin) / lineHeight_));
    const long long last = static_cast<long long>(buffer_.lineCount()) - 1;
    const auto line =
        static_cast<std::size_t>(std::clamp(verticalScrollBar()->value() + row, 0LL, last));
    const double x = point.x() - kLeftMargin + horizontalScrollBar()->value();
    // Picks the nearer edge of a character: with a width of 8, x = 11 gives column 1 and x = 12
    // gives column 2.
    const auto column = static_cast<std::size_t>(std::max(0.0, std::round(x / charWidth_)));
    return positionOfColumn(line, column);
}

void LogView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, palette().base());
    painter.setFont(font());

    const std::size_t top = static_cast<std::size_t>(verticalScrollBar()->value());
    const int scrollX = horizontalScrollBar()->value();
    const auto firstColumn = static_cast<std::size_t>(std::max(0.0, scrollX / charWidth_));
    // The two extra columns cover the characters cut off at the left and right edges.
    const auto columns = static_cast<std::size_t>(std::ceil(area.width() / charWidth_)) + 2;
    const std::uint64_t selectionBegin = std::min(anchor_, caret_);
    const std::uint64_t selectionEnd = std::max(anchor_, caret_);
    const auto columnX = [&](std::size_t column) {
        return kLeftMargin + static_cast<qreal>(column) * charWidth_ - scrollX;
    };

    std::string bytes;
    // Rows that are only partly visible at the bottom are painted too, so this can exceed
    // visibleLines().
    const std::size_t rows = static_cast<std::size_t>(area.height() / lineHeight_) + 1;
    for (std::size_t row = 0; row <= rows && top + row < buffer_.lineCount(); ++row) {
        const std::size_t line = top + row;
        const std::uint64_t start = buffer_.lineStart(line);
        const std::uint64_t end = buffer_.lineEnd(line);
        const int y = kTopMargin + static_cast<int>(row) * lineHeight_;

        // Only the characters that fall inside the viewport are shaped.
        bytes.clear();
        // Reading begins at the line's start, because the byte where firstColumn begins is known
        // only by counting characters from there. Four bytes for each column are enough to reach
        // the right edge.
        buffer_.appendTo(start, std::min(end, start + (firstColumn + columns) * kMaxCharBytes),
                         bytes);
        const std::size_t sliceBegin = ByteOfColumn(bytes, firstColumn);
        const std::string_view slice = std::string_view(bytes).substr(
            sliceBegin, ByteOfColumn(bytes, firstColumn + columns) - sliceBegin);
        const QString shown = FromUtf8(slice);
        const QPointF origin(columnX(firstColumn), y + ascent_);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(origin, shown);

        // The selection, and one character's width for a selected line break.
        const bool breakSelected =
            line + 1 < buffer_.lineCount() && selectionBegin <= end && selectionEnd > end;
        // The selection is cut to this line. On an empty line, or if the selection begins at the
        // line's end, no character is left, and the selected break alone gives a band one
        // character wide.
        const std::uint64_t selectedFrom = std::max(selectionBegin, start);
        const std::uint64_t selectedTo = std::min(selectionEnd, end);
        if (selectedFrom < selectedTo || breakSelected) {
            // The bytes begin at the line's start, so subtracting it turns a position into an
            // index. A position beyond the bytes read is clamped to their end, which is either the
            // line's end or past the right edge.
            const auto columnAt = [&](std::uint64_t position) {
                return CharCount(std::string_view(bytes).substr(
                    0, static_cast<std::size_t>(
                           std::min<std::uint64_t>(position - start, bytes.size()))));
            };
            const qreal left =
                columnX(selectedFrom < selectedTo ? columnAt(selectedFrom) : columnAt(end));
            qreal right = columnX(columnAt(std::max(selectedFrom, selectedTo)));
            if (breakSelected) right += charWidth_;
            const QRectF band(left, y, right - left, lineHeight_);
            painter.save();
            // The same text is drawn again at the same origin and clipped to the band, so the
            // characters keep their places and only the colours change. Restoring the painter
            // removes the clip for the next rows.
            painter.setClipRect(band);
            painter.fillRect(band, palette().highlight());
            painter.setPen(palette().color(QPalette::HighlightedText));
            painter.drawText(origin, shown);
            painter.restore();
        }
    }

    if (hasFocus()) {
        const std::size_t line = buffer_.lineOf(caret_);
        // The order of the tests matters: line - top is unsigned and would wrap for a caret above
        // the view.
        if (line >= top && line - top <= rows) {
            const qreal x = columnX(columnOf(caret_, line));
            const int y = kTopMargin + static_cast<int>(line - top) * lineHeight_;
            painter.setPen(palette().color(QPalette::Text));
            painter.drawLine(QPointF(x, y), QPointF(x, y + lineHeight_ - 1));
        }
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The number of visible lines and both ranges depend on the viewport's size.
    syncNow();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The sync uses the new metrics, so they are measured before it.
        updateFontMetrics();
        syncNow();
    }
}

// Called when a scroll bar's value changes. Painting reads both values afresh, so a repaint is all
// that scrolling needs.
void LogView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // An append may still be waiting for its sync, and the motions below need ranges that cover
    // the whole text.
    syncNow();
    const auto page = static_cast<long long>(visibleLines());
    struct Motion {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
    };
    // Pairs each motion with the one that selects, so that one switch serves both and the keys are
    // those of the platform.
    const Motion motions[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
    };
    for (const Motion& motion : motions) {
        const bool select = event->matches(motion.select);
        if (!select && !event->matches(motion.move)) continue;
        const std::size_t line = buffer_.lineOf(caret_);
        std::uint64_t to = caret_;
        switch (motion.move) {
            case QKeySequence::MoveToNextChar:
                to = nextPosition(caret_);
                break;
            case QKeySequence::MoveToPreviousChar:
                to = previousPosition(caret_);
                break;
            case QKeySequence::MoveToNextLine:
                to = lineMoved(caret_, 1);
                break;
            case QKeySequence::MoveToPreviousLine:
                to = lineMoved(caret_, -1);
                break;
            case QKeySequence::MoveToNextPage:
                // The view scrolls by a page along with the caret, which keeps its row on the
                // screen; revealing the caret alone would leave it at the edge.
                verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                              static_cast<int>(page));
                to = lineMoved(caret_, page);
                break;
            case QKeySequence::MoveToPreviousPage:
                verticalScrollBar()->setValue(verticalScrollBar()->value() -
                                              static_cast<int>(page));
                to = lineMoved(caret_, -page);
                break;
            // Lines are not wrapped here, so a line and a block have the same start and end.
            case QKeySequence::MoveToStartOfLine:
            case QKeySequence::MoveToStartOfBlock:
                to = buffer_.lineStart(line);
                break;
            case QKeySequence::MoveToEndOfLine:
            case QKeySequence::MoveToEndOfBlock:
                to = buffer_.lineEnd(line);
                break;
            case QKeySequence::MoveToStartOfDocument:
                to = 0;
                break;
            case QKeySequence::MoveToEndOfDocument:
                to = buffer_.size();
                break;
            default:
                break;
        }
        moveCaret(to, select);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LogView::mousePressEvent(QMouseEvent* event) {
    // Other buttons leave caret and selection alone, so a right click keeps the selection that the
    // context menu is to copy.
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // The hit test adds the scroll values to the point, so any pending scroll must happen first.
    syncNow();
    moveCaret(positionAt(event->position().toPoint()),
              event->modifiers().testFlag(Qt::ShiftModifier));
    dragging_ = true;
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    // The drag must have begun with a press handled here. The button is tested as well, so that no
    // selecting goes on with the button up if its release was not seen.
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    moveCaret(positionAt(event->position().toPoint()), true);
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // dragging_ is not set here, so moving the pointer before the release leaves the selected word
    // as it is.
    syncNow();
    // Select the word (a run of characters between blanks) under the pointer.
    const std::uint64_t at = positionAt(event->position().toPoint());
    const std::size_t line = buffer_.lineOf(at);
    const std::uint64_t start = buffer_.lineStart(line);
    const std::uint64_t end = buffer_.lineEnd(line);
    // Both ends grow from the pointer but stay within the line. In "ab cd" a position just after
    // the b selects "ab"; between two blanks both ends stay put and nothing is selected.
    std::uint64_t from = at;
    std::uint64_t to = at;
    while (from > start && IsWordByte(buffer_.byteAt(from - 1))) --from;
    while (to < end && IsWordByte(buffer_.byteAt(to))) ++to;
    anchor_ = from;
    caret_ = to;
    ensureCaretVisible();
    viewport()->update();
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is made on first use and then kept. Actions registered before that are added here,
    // after a separator.
    if (!menu_) {
        menu_ = new QMenu(this);
        copyAction_ = menu_->addAction(tr("&Copy"), this, &LogView::copy);
        copyAction_->setShortcut(QKeySequence::Copy);
        QAction* selectAllAction = menu_->addAction(tr("Select &All"), this, &LogView::selectAll);
        selectAllAction->setShortcut(QKeySequence::SelectAll);
        if (!contextActions_.isEmpty()) menu_->addSeparator();
        menu_->addActions(contextActions_);
    }
    // The selection can change between openings, so this is set each time.
    copyAction_->setEnabled(hasSelection());
    menu_->popup(event->globalPos());
}

// The list serves a menu that is yet to be made; an existing one gets the action at its end at
// once.
void LogView::addContextAction(QAction* action) {
    contextActions_.append(action);
    if (menu_) menu_->addAction(action);
}

// The caret is drawn only while the view has the focus, so gaining or losing it needs a repaint.
void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace skerrow
