/*
 * Shows a growing log in a scroll area and handles its caret, selection, copying, searching and
 * saving. Positions are byte offsets into the buffer, columns are counted in characters, and the
 * selection is whatever lies between anchor_ and caret_. Appended text goes into the buffer at
 * once, while the scroll bars and the painting catch up in syncNow(), held back by a timer so that
 * a busy log does not repaint for every append. Copy and search advance in short steps on
 * zero-interval timers; a save runs in its own object and blocks clearing until it ends.
 */
#include "app/log_view/log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "app/log_view/ascii_glyphs.h"
#include "app/log_view/banded_paint.h"
#include "app/log_view/find_bar.h"
#include "app/log_view/log_copy.h"
#include "app/log_view/log_saver.h"
#include "app/log_view/log_selection_mime_data.h"
#include "app/log_view/log_view_dialogs.h"
#include "app/log_view/quiet_scroll_bar.h"

namespace skerrow {

// The families are tried in order, with the style hint and the fixed pitch as the fallback. The
// view places each character at its column times one width, so a proportional font would not line
// up with the caret and the selection.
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

// Bytes of the form 10xxxxxx, 0x80 to 0xBF, continue a character. In C3 A9, one accented letter,
// only A9 matches, so counting the bytes that do not match counts characters.
bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
// Bytes of characters outside ASCII count as part of a word, so a word is never cut inside a
// character.
bool IsWordByte(char byte) {
    return byte != ' ' && byte != '\t';
}

// Byte index in bytes at which character number column starts (or the end).
std::size_t ByteOfColumn(std::string_view bytes, std::size_t column) {
    // In the bytes 61 C3 A9 62 column 2 starts at byte 3, because the two middle bytes are one
    // character.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (IsUtf8Continuation(bytes[i])) continue;
        if (chars == column) return i;
        ++chars;
    }
    return bytes.size();
}

std::size_t CharCount(std::string_view bytes) {
    return static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char b) { return !IsUtf8Continuation(b); }));
}

QString FromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Decimal megabytes, with one decimal below ten million bytes: 1,500,000 gives "1.5" and
// 12,345,678 gives "12".
QString Megabytes(std::uint64_t bytes) {
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', bytes < 10'000'000 ? 1 : 0);
}

QtLogViewDialogs& DefaultDialogs() {
    static QtLogViewDialogs dialogs;
    return dialogs;
}

// The keypad flag is ignored, so Insert on the keypad works as well. The other modifiers must
// match exactly: Ctrl+Shift+C is not Ctrl+C.
bool IsKey(const QKeyEvent* event, int key, Qt::KeyboardModifiers modifiers) {
    return event->key() == key && (event->modifiers() & ~Qt::KeypadModifier) == modifiers;
}

}  // namespace

// The order at the end matters. The menu's actions must exist before updateActions() touches them,
// and the font metrics must be known before updateScrollBars() divides by the line height.
LogView::LogView(QWidget* parent, std::size_t chunkSize, std::uint64_t ramBudget)
    : QAbstractScrollArea(parent),
      buffer_(chunkSize, ramBudget),
      sliceBytes_(LogSearch::kDefaultSliceBytes),
      dialogs_(&DefaultDialogs()) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);
    // Every paint covers its whole area, so scrolling can move what is shown
    // and repaint only the lines that come into view.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // These replace the area's own bars. The typed pointers are kept because syncNow() and
    // updateScrollBars() need calls that a plain QScrollBar does not have.
    verticalBar_ = new QuietScrollBar(Qt::Vertical, this);
    horizontalBar_ = new QuietScrollBar(Qt::Horizontal, this);
    setVerticalScrollBar(verticalBar_);
    setHorizontalScrollBar(horizontalBar_);

    syncTimer_.setSingleShot(true);
    connect(&syncTimer_, &QTimer::timeout, this, &LogView::syncNow);
    // An interval of 0 fires once per turn of the event loop, so input and painting get their turn
    // between two steps.
    searchTimer_.setInterval(0);
    connect(&searchTimer_, &QTimer::timeout, this, &LogView::runSearch);
    copyTimer_.setInterval(0);
    connect(&copyTimer_, &QTimer::timeout, this, [this] { runCopy(LogCopy::kStepBudgetNs); });

    findBar_ = new FindBar(this);
    findBar_->hide();
    connect(findBar_, &FindBar::changed, this, [this] {
        // Typing extends the current match, or finds from the top of the view.
        const std::uint64_t from =
            hasSelection()
                ? selectionBegin()
                : buffer_.lineStart(static_cast<std::size_t>(verticalScrollBar()->value()));
        startSearch(LogSearch::Direction::kForward, from);
    });
    connect(findBar_, &FindBar::findNext, this, &LogView::findNext);
    connect(findBar_, &FindBar::findPrevious, this, &LogView::findPrevious);
    connect(findBar_, &FindBar::closed, this, &LogView::closeFindBar);

    buildContextMenu();
    updateFontMetrics();
    updateScrollBars();
    updateActions();
}

// The saver is a child object, so the base class would delete it too, but only after buffer_ has
// been destroyed.
LogView::~LogView() {
    // A save still running is abandoned before the text it reads goes away.
    delete saver_;
    saver_ = nullptr;
}

void LogView::buildContextMenu() {
    menu_ = new QMenu(this);
    copyAction_ = menu_->addAction(tr("&Copy"), this, &LogView::copy);
    copyAction_->setShortcut(QKeySequence::Copy);
    selectAllAction_ = menu_->addAction(tr("Select &All"), this, &LogView::selectAll);
    selectAllAction_->setShortcut(QKeySequence::SelectAll);
    menu_->addSeparator();
    findAction_ = menu_->addAction(tr("&Find\u2026"), this, &LogView::openFindBar);
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    saveAction_ = menu_->addAction(tr("&Save log as\u2026"), this, &LogView::saveLog);
    saveAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    clearAction_ = menu_->addAction(tr("C&lear log"), this, &LogView::clearLog);
    // The keys are handled by the view itself, so that a key pressed in the
    // find bar's text field edits that field instead.
    for (QAction* action : menu_->actions()) action->setShortcutContext(Qt::WidgetShortcut);
}

// The separator is added once, before the first action from outside, so the added actions form one
// group at the bottom.
void LogView::addContextAction(QAction* action) {
    if (!hasAddedActions_) menu_->addSeparator();
    hasAddedActions_ = true;
    menu_->addAction(action);
}

// Must run after every change of the selection or of saver_. During a save the text of the save
// action shows the progress, so it is left alone here.
void LogView::updateActions() {
    copyAction_->setEnabled(hasSelection());
    if (!saver_) {
        saveAction_->setText(hasSelection() ? tr("&Save selection as\u2026")
                                            : tr("&Save log as\u2026"));
    }
    saveAction_->setEnabled(!saver_);
    // The range being saved must stay in the log until the save ends.
    clearAction_->setEnabled(!saver_);
}

// A null pointer brings back the shared default dialogs.
void LogView::setDialogs(LogViewDialogs* dialogs) {
    dialogs_ = dialogs ? dialogs : &DefaultDialogs();
}

// The slice size is fixed when a LogSearch is made, so a new one takes its place, and a search in
// progress is forgotten.
void LogView::setSliceBytes(std::size_t bytes) {
    sliceBytes_ = std::max<std::size_t>(bytes, 1);
    search_ = LogSearch(sliceBytes_);
}

void LogView::appendText(std::string_view utf8) {
    buffer_.append(utf8);
    scheduleSync();
    // A search that found nothing watches the new text.
    if (search_.hasNewText(buffer_) && !searchTimer_.isActive()) searchTimer_.start();
}

// The copy is dropped first because it reads by offsets into the old text. Raising clearCount_
// makes a selection published earlier offer empty text, since its offsets no longer mean the same
// bytes.
void LogView::setText(std::string_view utf8) {
    cancelCopy();
    buffer_.assign(utf8);
    anchor_ = caret_ = 0;
    ++clearCount_;
    search_.reset();
    revealCaretPending_ = true;
    repaintPending_ = true;
    updateActions();
    scheduleSync();
}

void LogView::moveCaretToEnd() {
    // A press of the button starts a selection before the pointer has moved:
    // the anchor it set stays where the user pressed, however much text
    // arrives before the first move.
    if (hasSelection() || dragging_) return;
    anchor_ = caret_ = buffer_.size();
}

// A view whose text fits the window has a maximum of 0 and so counts as being at the end. The
// answer is about the bar as it stands, so syncNow() must ask before it sets the new range.
bool LogView::followsEnd() const {
    // While the button is down the text under the pointer must stay put.
    const QScrollBar* vertical = verticalScrollBar();
    return !hasSelection() && !dragging_ && !vertical->isSliderDown() &&
           vertical->value() >= vertical->maximum();
}

std::string LogView::selectedText() const {
    std::string text;
    LfLineEnds lineEnds;
    lineEnds.appendTo(buffer_.substr(selectionBegin(), selectionEnd()), text);
    return text;
}

void LogView::copy() {
    if (!hasSelection()) return;
    cancelCopy();
    const std::uint64_t size = selectionEnd() - selectionBegin();
    if (size > copyLimitBytes_) {
        dialogs_->showError(this, tr("The selection (%1 MB) is too large for the clipboard: "
                                     "Copy takes at most %2 MB.\nUse \u201cSave selection "
                                     "as\u2026\u201d to write it to a file.")
                                      .arg(Megabytes(size), Megabytes(copyLimitBytes_)));
        return;
    }
    copy_ = std::make_unique<LogCopy>(selectionBegin(), selectionEnd(), sliceBytes_);
    copyClock_.start();
    // The first step now, whatever it takes: a selection of one step's worth
    // (8 MiB with the default slices) is on the clipboard before this returns.
    runCopy(LogCopy::kNoTimeLimit);
    // The first step may already have finished the copy and reset copy_; then there is nothing
    // left for the timer.
    if (copy_) copyTimer_.start();
}

// Needs a copy in progress; endCopy() stops the timer together with dropping the copy, which keeps
// that true. The progress dialog appears only once the copy has lasted longer than the delay, so a
// short one shows none.
void LogView::runCopy(std::int64_t budgetNs) {
    if (!copy_->step(buffer_, budgetNs)) {
        if (!copyProgress_ && copyClock_.elapsed() >= copyProgressDelayMs_) showCopyProgress();
        if (copyProgress_) copyProgress_->setValue(copy_->percent());
        return;
    }
    // UTF-8 as it is: the clipboard hands these bytes to a program that asks
    // for text, and converts them only for one that asks for a QString.
    auto* data = new QMimeData;
    // The text must be taken before endCopy() destroys the copy that holds it. The clipboard then
    // owns the data object.
    data->setData(QStringLiteral("text/plain"), copy_->takeText());
    endCopy();
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void LogView::cancelCopy() {
    endCopy();
}

// Also fine when no copy runs: each of the three steps then does nothing.
void LogView::endCopy() {
    copyTimer_.stop();
    copy_.reset();
    closeCopyProgress();
}

void LogView::showCopyProgress() {
    copyProgress_ = new QProgressDialog(
        tr("Copying %1 MB to the clipboard\u2026").arg(Megabytes(copy_->size())), tr("Cancel"), 0,
        100, this);
    copyProgress_->setWindowTitle(tr("Copy"));
    // By default the dialog resets and hides itself at 100 percent. Here endCopy() decides when it
    // goes, and copyClock_ has already measured the delay, so the dialog's own waiting time is set
    // to 0.
    copyProgress_->setAutoReset(false);
    copyProgress_->setAutoClose(false);
    copyProgress_->setMinimumDuration(0);
    connect(copyProgress_, &QProgressDialog::canceled, this, &LogView::cancelCopy);
    copyProgress_->show();
}

void LogView::closeCopyProgress() {
    if (!copyProgress_) return;
    // Later: this may run inside the dialog's own Cancel.
    copyProgress_->hide();
    copyProgress_->deleteLater();
    // Cleared at once, so that a copy started before the deferred delete runs makes a dialog of
    // its own.
    copyProgress_ = nullptr;
}

std::unique_ptr<QMimeData> LogView::selectionMimeData() const {
    // A paste reads the whole range at once, on this thread: past Copy's
    // limit that could take gigabytes, so such a selection offers no text.
    if (selectionEnd() - selectionBegin() > copyLimitBytes_) return nullptr;
    return std::make_unique<LogSelectionMimeData>(this, selectionBegin(), selectionEnd());
}

// An empty selection leaves the primary selection as it was. One too large to offer clears it,
// since a middle-button paste would otherwise insert the text of an earlier selection.
void LogView::publishSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!hasSelection() || !clipboard->supportsSelection()) return;
    std::unique_ptr<QMimeData> data = selectionMimeData();
    if (data) {
        clipboard->setMimeData(data.release(), QClipboard::Selection);
    } else {
        clipboard->clear(QClipboard::Selection);
    }
}

// The view does not scroll to the caret, so the reader keeps the place on the screen.
void LogView::selectAll() {
    anchor_ = 0;
    caret_ = buffer_.size();
    viewport()->update();
    updateActions();
    publishSelection();
}

// Limits syncs to one per interval. After a quiet spell the wait is 0 and the text shows on the
// next turn of the event loop; 10 ms after a sync the wait is the interval less 10 ms. Appends
// that come while the timer runs share its sync.
void LogView::scheduleSync() {
    if (syncTimer_.isActive()) return;
    const qint64 since = sinceSync_.isValid() ? sinceSync_.elapsed() : kSyncIntervalMs;
    syncTimer_.start(
        static_cast<int>(std::clamp<qint64>(kSyncIntervalMs - since, 0, kSyncIntervalMs)));
}

void LogView::syncNow() {
    syncTimer_.stop();
    sinceSync_.start();
    QScrollBar* vertical = verticalScrollBar();
    // Read before the range grows: afterwards the old value would be below the new maximum, and a
    // view at the end would seem to be scrolled back.
    const bool follow = followsEnd();
    // The bars repaint once at the end, and only if they look different.
    verticalBar_->holdRepaints();
    horizontalBar_->holdRepaints();
    updateScrollBars();
    // A pending reveal wins over following the end, so after setText() the view goes to the caret
    // at the start of the new text.
    if (revealCaretPending_) {
        revealCaretPending_ = false;
        ensureCaretVisible();
    } else if (follow) {
        // Moves what is shown up; only the lines that come in are painted.
        vertical->setValue(vertical->maximum());
    }
    verticalBar_->releaseRepaints();
    horizontalBar_->releaseRepaints();
    // New text needs painting only where it shows: from the line that held
    // the old end (the caret was there too) down.
    const std::uint64_t size = buffer_.size();
    if (size < syncedSize_) {
        repaintPending_ = true;
    } else if (size != syncedSize_) {
        // If the old text ended in the middle of a line, the new bytes lengthen that line, so it
        // is painted again along with those below it.
        updateLinesFrom(buffer_.lineOf(syncedSize_));
    }
    syncedSize_ = size;
    if (repaintPending_) {
        repaintPending_ = false;
        viewport()->update();
    }
}

// Both sizes are kept at 1 or more because other methods divide by them. The prepared glyphs
// belong to one font and are made anew with it.
void LogView::updateFontMetrics() {
    const QFontMetricsF metrics(font());
    charWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
    asciiGlyphs_ = std::make_unique<AsciiGlyphs>(font());
}

// Counts whole lines: a viewport 200 pixels high with lines of 18 gives (200 - 2) / 18 = 11. The
// result is at least 1, so paging still moves in a very low window.
int LogView::visibleLines() const {
    return std::max(1, (viewport()->height() - kTopMargin) / lineHeight_);
}

void LogView::updateScrollBars() {
    const int visible = visibleLines();
    const auto lines = static_cast<long long>(buffer_.lineCount());
    QuietScrollBar* vertical = verticalBar_;
    vertical->setRangeQuietly(0,
                              static_cast<int>(std::clamp<long long>(lines - visible, 0, INT_MAX)));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);

    // The longest line plus room for the caret after it.
    const qreal textWidth =
        (static_cast<qreal>(buffer_.maxLineLength()) + 1) * charWidth_ + 2 * kLeftMargin;
    // The part of the text that does not fit: 80 characters 8 pixels wide need 81 * 8 + 8 = 656
    // pixels, so a viewport of 500 can scroll by 156. The cap keeps the cast to int in range.
    const qreal overhang = std::min<qreal>(textWidth - viewport()->width(), INT_MAX);
    QuietScrollBar* horizontal = horizontalBar_;
    horizontal->setRangeQuietly(0, std::max(0, static_cast<int>(std::ceil(overhang))));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(static_cast<int>(std::ceil(charWidth_)));
}

// Scrolls by the least that brings the caret in. The bars must already have the range of the
// current text, because setValue() clamps to it.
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
        // Leaves room for one character's width to the right of the caret, matching the extra
        // column in the scroll range.
        horizontal->setValue(static_cast<int>(std::ceil(x + charWidth_)) - width);
    }
}

std::size_t LogView::columnOf(std::uint64_t position, std::size_t line) const {
    return CharCount(buffer_.substr(buffer_.lineStart(line), position));
}

// A column past the end of the line gives the line's end, before its break.
std::uint64_t LogView::positionOfColumn(std::size_t line, std::size_t column) const {
    const std::uint64_t start = buffer_.lineStart(line);
    const std::uint64_t end = buffer_.lineEnd(line);
    // Enough bytes for the characters up to and including the column, even if each takes four: 44
    // for column 10. A very long line is thus not read whole.
    const std::uint64_t reach = start + (column + 1) * kMaxCharBytes;
    const std::string bytes = buffer_.substr(start, std::min(end, reach));
    return start + ByteOfColumn(bytes, column);
}

// Steps back over one character or one line break. In "ab\r\ncd" the step from 4 goes to 2, so the
// caret never stops between CR and LF.
std::uint64_t LogView::previousPosition(std::uint64_t position) const {
    if (position == 0) return 0;
    const std::size_t line = buffer_.lineOf(position);
    const std::uint64_t start = buffer_.lineStart(line);
    if (position <= start) return line > 0 ? buffer_.lineEnd(line - 1) : 0;
    --position;
    while (position > start && IsUtf8Continuation(buffer_.byteAt(position))) --position;
    return position;
}

// The mirror of previousPosition(): in "ab\r\ncd" the step from 2 goes to 4. At the end of the
// last line it stays there.
std::uint64_t LogView::nextPosition(std::uint64_t position) const {
    const std::size_t line = buffer_.lineOf(position);
    const std::uint64_t end = buffer_.lineEnd(line);
    if (position >= end) {
        return line + 1 < buffer_.lineCount() ? buffer_.lineStart(line + 1) : end;
    }
    ++position;
    while (position < end && IsUtf8Continuation(buffer_.byteAt(position))) ++position;
    return position;
}

// Keeps the column, counted in characters, and stops at the first and last line. On a shorter line
// the result is that line's end.
std::uint64_t LogView::lineMoved(std::uint64_t position, long long lines) const {
    const std::size_t line = buffer_.lineOf(position);
    const long long last = static_cast<long long>(buffer_.lineCount()) - 1;
    const auto target =
        static_cast<std::size_t>(std::clamp(static_cast<long long>(line) + lines, 0LL, last));
    return positionOfColumn(target, columnOf(position, line));
}

// Leaves publishing to the caller, so a drag does not offer a new selection for every move of the
// mouse.
void LogView::moveCaret(std::uint64_t position, bool keepAnchor) {
    caret_ = position;
    if (!keepAnchor) anchor_ = position;
    ensureCaretVisible();
    viewport()->update();
    updateActions();
}

bool LogView::caretInView() const {
    const std::size_t line = buffer_.lineOf(caret_);
    const auto top = static_cast<std::size_t>(verticalScrollBar()->value());
    return line >= top && line < top + static_cast<std::size_t>(visibleLines());
}

// Positions past the end are clamped, so a range that no longer exists ends up as an empty
// selection at the end of the text.
void LogView::showRange(std::uint64_t begin, std::uint64_t end) {
    const std::uint64_t size = buffer_.size();
    anchor_ = std::min(begin, size);
    caret_ = std::min(end, size);
    updateActions();
    revealRange(anchor_, caret_);
    publishSelection();
    viewport()->update();
}

void LogView::revealRange(std::uint64_t begin, std::uint64_t end) {
    // The range may lie in text that the scroll bars do not know of yet; without this sync,
    // setValue() would stop at the old maximum.
    syncNow();
    QScrollBar* vertical = verticalScrollBar();
    const std::size_t line = buffer_.lineOf(begin);
    const auto top = static_cast<std::size_t>(vertical->value());
    const auto visible = static_cast<std::size_t>(visibleLines());
    if (line < top || line >= top + visible) {
        // A match far away is shown a third of the way down.
        const std::size_t above = visible / 3;
        vertical->setValue(
            static_cast<int>(std::min<std::size_t>(line > above ? line - above : 0, INT_MAX)));
    }
    QScrollBar* horizontal = horizontalScrollBar();
    const qreal left = static_cast<qreal>(columnOf(begin, line)) * charWidth_;
    // Only the part of the range on its first line counts; a range over several lines is cut at
    // that line's end.
    const qreal right =
        static_cast<qreal>(columnOf(std::min(end, buffer_.lineEnd(line)), line)) * charWidth_;
    const int width = viewport()->width() - 2 * kLeftMargin;
    if (left < horizontal->value() || right > horizontal->value() + width) {
        // Places the start a quarter of the width in: at 1000 pixels with 400 to show, the view
        // scrolls to 900.
        horizontal->setValue(std::max(0, static_cast<int>(left) - width / 4));
    }
    viewport()->update();
}

std::uint64_t LogView::positionAt(QPoint point) const {
    // Rounding down gives a point above the viewport a negative row, so a drag past the upper edge
    // reaches lines above the top one and moveCaret() scrolls to them. Plain integer division
    // would round towards zero.
    const long long row = static_cast<long long>(
        std::floor(static_cast<double>(point.y() - kTopMargin) / lineHeight_));
    const long long last = static_cast<long long>(buffer_.lineCount()) - 1;
    const auto line =
        static_cast<std::size_t>(std::clamp(verticalScrollBar()->value() + row, 0LL, last));
    const double x = point.x() - kLeftMargin + horizontalScrollBar()->value();
    // Takes the nearest gap between characters: 13 pixels at a width of 8 is 1.625, so the caret
    // goes to column 2.
    const auto column = static_cast<std::size_t>(std::max(0.0, std::round(x / charWidth_)));
    return positionOfColumn(line, column);
}

// Works row by row from the current scroll position: background, text, then the selected part
// drawn again over it, and the caret last. It does not sync first, so the bars may lag behind the
// buffer, but each line is read from the buffer as it is now.
void LogView::paintEvent(QPaintEvent* event) {
    ++paintCount_;
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.setFont(font());

    const std::size_t top = static_cast<std::size_t>(verticalScrollBar()->value());
    const int scrollX = horizontalScrollBar()->value();
    const auto firstColumn = static_cast<std::size_t>(std::max(0.0, scrollX / charWidth_));
    // Two columns more than fit, for the characters cut at the left and right edges.
    const auto columns = static_cast<std::size_t>(std::ceil(area.width() / charWidth_)) + 2;
    const std::uint64_t selectionBegin = std::min(anchor_, caret_);
    const std::uint64_t selectionEnd = std::max(anchor_, caret_);
    const auto columnX = [&](std::size_t column) {
        return kLeftMargin + static_cast<qreal>(column) * charWidth_ - scrollX;
    };

    std::string bytes;
    QGlyphRun glyphRun;
    // The extra row is the one cut off at the bottom. The loops below include this number itself,
    // which is why the flags hold one more.
    const std::size_t rows = static_cast<std::size_t>(area.height() / lineHeight_) + 1;
    // Only the rows in the area to paint. The area is often two strips (the
    // margin above the first line and the new lines at the bottom), so each
    // of its rectangles counts, not the rectangle around them all.
    std::vector<bool> rowDirty(rows + 1, false);
    for (const QRect& rect : event->region()) {
        const QRect dirty = rect & area;
        // The viewport is marked as opaque, so nothing else clears it; what is not filled here
        // would keep old pixels.
        FillInBands(painter, dirty, palette().base());
        if (dirty.isEmpty() || dirty.bottom() < kTopMargin) continue;
        const auto rowAt = [&](int y) {
            return static_cast<std::size_t>(std::max(0, (y - kTopMargin) / lineHeight_));
        };
        for (std::size_t row = rowAt(dirty.top()); row <= std::min(rows, rowAt(dirty.bottom()));
             ++row) {
            rowDirty[row] = true;
        }
    }
    for (std::size_t row = 0; row <= rows && top + row < buffer_.lineCount(); ++row) {
        if (!rowDirty[row]) continue;
        const std::size_t line = top + row;
        const std::uint64_t start = buffer_.lineStart(line);
        const std::uint64_t end = buffer_.lineEnd(line);
        const int y = kTopMargin + static_cast<int>(row) * lineHeight_;

        // Only the characters that fall inside the viewport are shaped.
        bytes.clear();
        // Bytes are read from the line's start, not from the first visible column, because finding
        // that column means counting the characters before it. The limit allows four bytes for
        // each.
        buffer_.appendTo(start, std::min(end, start + (firstColumn + columns) * kMaxCharBytes),
                         bytes);
        const std::size_t sliceBegin = ByteOfColumn(bytes, firstColumn);
        const std::string_view slice = std::string_view(bytes).substr(
            sliceBegin, ByteOfColumn(bytes, firstColumn + columns) - sliceBegin);
        const QPointF origin(columnX(firstColumn), y + ascent_);
        // A slice that the prepared glyphs cannot lay out is drawn as a QString instead.
        const bool asGlyphs = asciiGlyphs_ && asciiGlyphs_->Layout(slice, charWidth_, glyphRun);
        const QString shown = asGlyphs ? QString() : FromUtf8(slice);
        const auto drawLine = [&] {
            if (asGlyphs) {
                painter.drawGlyphRun(origin, glyphRun);
            } else {
                painter.drawText(origin, shown);
            }
        };
        painter.setPen(palette().color(QPalette::Text));
        drawLine();

        // The selection, and one character's width for a selected line break.
        const bool breakSelected =
            line + 1 < buffer_.lineCount() && selectionBegin <= end && selectionEnd > end;
        const std::uint64_t selectedFrom = std::max(selectionBegin, start);
        const std::uint64_t selectedTo = std::min(selectionEnd, end);
        if (selectedFrom < selectedTo || breakSelected) {
            const auto columnAt = [&](std::uint64_t position) {
                // The bytes stop a little past the right edge, so a position further along the
                // line is held to what was read; the band then ends outside the viewport.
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
            // The whole slice is drawn again inside the clip, from the same origin, so the
            // selected characters lie exactly over the plain ones.
            painter.setClipRect(band);
            painter.fillRect(band, palette().highlight());
            painter.setPen(palette().color(QPalette::HighlightedText));
            drawLine();
            painter.restore();
        }
    }

    if (hasFocus()) {
        const std::size_t line = buffer_.lineOf(caret_);
        // The number of rows includes the partly visible one, so a caret there is drawn too.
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
    placeFindBar();
    repaintPending_ = true;
    syncNow();
}

// The bar sits in a margin below the viewport, so it takes room from the text instead of covering
// its last lines.
void LogView::placeFindBar() {
    if (!findBar_->isVisible()) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    const int height = findBar_->sizeHint().height();
    setViewportMargins(0, 0, 0, height);
    // Read after the margins are set, since they are what moves the lower edge of the viewport up.
    const QRect shown = viewport()->geometry();
    findBar_->setGeometry(shown.left(), shown.bottom() + 1, shown.width(), height);
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The metrics come first: the scroll ranges that syncNow() works out depend on them.
        updateFontMetrics();
        syncNow();
    }
}

void LogView::scrollContentsBy(int dx, int dy) {
    // The vertical bar counts lines, the horizontal one pixels.
    viewport()->scroll(dx, dy * lineHeight_);
    // The blank margin above the first line stays where it is.
    if (dy != 0) viewport()->update(QRect(0, 0, viewport()->width(), kTopMargin));
}

// Call it after scrolling, as the row is counted from the current top line.
void LogView::updateLinesFrom(std::size_t line) {
    const auto top = static_cast<std::size_t>(verticalScrollBar()->value());
    if (line <= top) {
        viewport()->update();
        return;
    }
    const std::size_t row = line - top;
    // A row equal to the number of whole lines may still show in part at the bottom, so only rows
    // beyond it are skipped.
    if (row > static_cast<std::size_t>(visibleLines())) return;
    const int y = kTopMargin + static_cast<int>(row) * lineHeight_;
    viewport()->update(QRect(0, y, viewport()->width(), viewport()->height() - y));
}

// Returns true when the key is used up, even if nothing came of it: Ctrl+S during a save does
// nothing, yet goes no further. Escape counts only while the find bar is open.
bool LogView::handleCommandKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) || IsKey(event, Qt::Key_C, Qt::ControlModifier) ||
        IsKey(event, Qt::Key_Insert, Qt::ControlModifier)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll) ||
               IsKey(event, Qt::Key_A, Qt::ControlModifier)) {
        selectAll();
    } else if (IsKey(event, Qt::Key_F, Qt::ControlModifier)) {
        openFindBar();
    } else if (IsKey(event, Qt::Key_F3, Qt::NoModifier)) {
        findNext();
    } else if (IsKey(event, Qt::Key_F3, Qt::ShiftModifier)) {
        findPrevious();
    } else if (IsKey(event, Qt::Key_Escape, Qt::NoModifier) && findBar_->isVisible()) {
        closeFindBar();
    } else if (IsKey(event, Qt::Key_S, Qt::ControlModifier)) {
        if (saveAction_->isEnabled()) saveLog();
    } else {
        return false;
    }
    return true;
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (handleCommandKey(event)) return;
    // A movement key needs current scroll ranges, or the caret could not be brought into view in
    // text that has just arrived.
    syncNow();
    const auto page = static_cast<long long>(visibleLines());
    struct Motion {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
    };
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
        // Each motion has a plain and a selecting form. Both compute the same target; the
        // selecting one keeps the anchor, which extends the selection.
        const bool select = event->matches(motion.select);
        if (!select && !event->matches(motion.move)) continue;
        const bool vertical = motion.move == QKeySequence::MoveToNextLine ||
                              motion.move == QKeySequence::MoveToPreviousLine ||
                              motion.move == QKeySequence::MoveToNextPage ||
                              motion.move == QKeySequence::MoveToPreviousPage;
        if (vertical && !hasSelection() && !caretInView()) {
            // The caret went to the end with the text that arrived; a reader
            // scrolled back moves on from what is in view.
            anchor_ = caret_ =
                buffer_.lineStart(static_cast<std::size_t>(verticalScrollBar()->value()));
        }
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
                // The view and the caret move by the same number of lines, so the caret keeps its
                // row on the screen. Near either end of the log the bar stops first and the caret
                // goes on alone.
                verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                              static_cast<int>(page));
                to = lineMoved(caret_, page);
                break;
            case QKeySequence::MoveToPreviousPage:
                verticalScrollBar()->setValue(verticalScrollBar()->value() -
                                              static_cast<int>(page));
                to = lineMoved(caret_, -page);
                break;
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
        if (select) publishSelection();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // The click lands on the text as painted: no catching up with new text first.
    moveCaret(positionAt(event->position().toPoint()),
              event->modifiers().testFlag(Qt::ShiftModifier));
    // From here on followsEnd() and moveCaretToEnd() hold still until the button is released.
    dragging_ = true;
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    // A release that went elsewhere (a window that took the grab) ends the drag.
    if (dragging_ && !event->buttons().testFlag(Qt::LeftButton)) dragging_ = false;
    if (!dragging_) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    moveCaret(positionAt(event->position().toPoint()), true);
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        // The selection is offered once, when it is complete. A plain click leaves it empty, and
        // then nothing is published.
        publishSelection();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // Select the word (a run of characters between blanks) under the pointer.
    const std::uint64_t at = positionAt(event->position().toPoint());
    const std::size_t line = buffer_.lineOf(at);
    const std::uint64_t start = buffer_.lineStart(line);
    const std::uint64_t end = buffer_.lineEnd(line);
    std::uint64_t from = at;
    std::uint64_t to = at;
    while (from > start && IsWordByte(buffer_.byteAt(from - 1))) --from;
    while (to < end && IsWordByte(buffer_.byteAt(to))) ++to;
    anchor_ = from;
    caret_ = to;
    ensureCaretVisible();
    viewport()->update();
    updateActions();
    publishSelection();
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    // Brings the labels and enabled states up to date just before they are seen.
    updateActions();
    menu_->popup(event->globalPos());
}

void LogView::openFindBar() {
    const bool wasVisible = findBar_->isVisible();
    // Called also when the bar is already open; only the layout is skipped then.
    findBar_->open();
    if (!wasVisible) {
        placeFindBar();
        syncNow();
    }
}

void LogView::closeFindBar() {
    search_.reset();
    searchTimer_.stop();
    findBar_->setStatus({});
    // Asked before hiding, because Qt takes the focus away from a widget that is hidden.
    const bool hadFocus = findBar_->isAncestorOf(QApplication::focusWidget());
    findBar_->hide();
    placeFindBar();
    syncNow();
    if (hadFocus) setFocus(Qt::OtherFocusReason);
}

void LogView::findNext() {
    if (!findBar_->isVisible()) return openFindBar();
    // Starting after the selection keeps the search from finding the current match again. Without
    // a selection it starts at the top line in view.
    const std::uint64_t from =
        hasSelection() ? selectionEnd()
                       : buffer_.lineStart(static_cast<std::size_t>(verticalScrollBar()->value()));
    startSearch(LogSearch::Direction::kForward, from);
}

void LogView::findPrevious() {
    if (!findBar_->isVisible()) return openFindBar();
    // A backward search checks starts before this position, so the current match itself is left
    // out.
    const std::uint64_t from =
        hasSelection() ? selectionBegin()
                       : buffer_.lineStart(static_cast<std::size_t>(verticalScrollBar()->value()));
    startSearch(LogSearch::Direction::kBackward, from);
}

// Replaces a search in progress. The first turn runs at once, so a near match shows without
// waiting for the timer. An empty needle leaves the search idle, and the timer stops.
void LogView::startSearch(LogSearch::Direction direction, std::uint64_t from) {
    search_.start(buffer_, findBar_->text().toStdString(), findBar_->matchCase(), direction, from);
    findBar_->setStatus({});
    searchClock_.start();
    if (search_.state() == LogSearch::State::kRunning) {
        searchTimer_.start();
        runSearch();
    } else {
        searchTimer_.stop();
    }
}

void LogView::runSearch() {
    // A few slices per turn of the event loop, for a few milliseconds at most.
    constexpr qint64 kBudgetNs = 8'000'000;
    constexpr int kSlicesPerTurn = 8;
    constexpr qint64 kSearchingShownAfterMs = 300;
    QElapsedTimer turn;
    turn.start();
    // The first step is outside the loop because a search that had found nothing turns to running
    // only inside step(), when new text has arrived.
    LogSearch::State state = search_.step(buffer_);
    for (int slices = 1; state == LogSearch::State::kRunning && slices < kSlicesPerTurn &&
                         turn.nsecsElapsed() < kBudgetNs;
         ++slices) {
        state = search_.step(buffer_);
    }
    switch (state) {
        case LogSearch::State::kRunning:
            if (searchClock_.elapsed() >= kSearchingShownAfterMs) {
                findBar_->setStatus(tr("searching\u2026"));
            }
            return;
        case LogSearch::State::kFound: {
            searchTimer_.stop();
            const LogMatch match = *search_.match();
            findBar_->setStatus({});
            anchor_ = match.begin;
            caret_ = match.end;
            updateActions();
            revealRange(match.begin, match.end);
            publishSelection();
            return;
        }
        // The timer rests here; appendText() starts it again when enough new text has come.
        case LogSearch::State::kNotFound:
            searchTimer_.stop();
            findBar_->setStatus(tr("Not found (new text is searched as it arrives)"));
            return;
        case LogSearch::State::kIdle:
            searchTimer_.stop();
            return;
    }
}

void LogView::saveLog() {
    if (saver_) return;
    const bool selection = hasSelection();
    const QString name = QStringLiteral("skerrow-%1.txt")
                             .arg(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
    const QString path = dialogs_->saveFileName(
        this, selection ? tr("Save selection as") : tr("Save log as"), QDir::home().filePath(name));
    if (path.isEmpty()) return;
    // Everything appended up to now; what arrives meanwhile stays in the log.
    const std::uint64_t begin = selection ? selectionBegin() : 0;
    const std::uint64_t end = selection ? selectionEnd() : buffer_.size();
    saver_ = new LogSaver(buffer_, begin, end, path, this, sliceBytes_);
    connect(saver_, &LogSaver::progressed, this,
            [this](int percent) { saveAction_->setText(tr("Saving\u2026 %1 %").arg(percent)); });
    connect(saver_, &LogSaver::finished, this, &LogView::onSaveFinished);
    // With saver_ set, this disables saving and clearing until onSaveFinished(). The signals are
    // connected before start(), so no progress is missed.
    updateActions();
    saveAction_->setText(tr("Saving\u2026 0 %"));
    saver_->start();
}

void LogView::onSaveFinished(const QString& error) {
    // Copied because the message below needs the path after the saver has been given up. The saver
    // is emitting this very signal, so it is deleted later, not here.
    const QString path = saver_->path();
    saver_->deleteLater();
    saver_ = nullptr;
    updateActions();
    if (!error.isEmpty()) {
        dialogs_->showError(
            this,
            tr("The log could not be saved to %1:\n%2").arg(QDir::toNativeSeparators(path), error));
    }
    emit saveFinished(error);
}

void LogView::clearLog() {
    // Clearing during a save would remove the range being written, so the request is ignored then.
    if (saver_ || !dialogs_->confirmClear(this)) return;
    // A copy running reads text that goes now; the clipboard keeps what it had.
    cancelCopy();
    buffer_.clear();
    anchor_ = caret_ = 0;
    // Tells a selection published earlier that its range is gone.
    ++clearCount_;
    repaintPending_ = true;
    updateActions();
    syncNow();
    // A search goes on in the text that comes.
    if (search_.state() != LogSearch::State::kIdle && findBar_->isVisible()) {
        // On the empty log this ends at once as not found, with the resume point at 0, so the
        // first text to arrive is searched from its start.
        startSearch(LogSearch::Direction::kForward, 0);
    }
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The caret is drawn only with the focus, so gaining or losing it needs a repaint.
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // A dialog that opened under the pressed button gets its release.
    if (event->reason() != Qt::PopupFocusReason) dragging_ = false;
    viewport()->update();
}

}  // namespace skerrow
