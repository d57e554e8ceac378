#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/log_view/log_buffer.h"
#include "app/log_view/log_search.h"

class QAction;
class QMenu;
class QMimeData;
class QProgressDialog;

namespace skerrow {

class AsciiGlyphs;
class FindBar;
class LogCopy;
class LogSaver;
class QuietScrollBar;
class LogViewDialogs;

// The log box: one growing text whose lines end with CR LF, shown in a
// fixed-pitch font without wrapping. Read-only for the user, who can scroll,
// select, copy, find and save while the window appends to it.
//
// Text is only ever appended at the end. The view follows the end only while
// it is scrolled to the end and nothing is selected: a reader who scrolled
// back, or selected, keeps the view and the selection while text arrives;
// scrolling back to the end (or Ctrl+End) follows again.
//
// Only the visible lines are ever laid out and painted, so the cost of an
// append or a repaint does not grow with the log. Appends only store the text;
// the scroll bars and the picture catch up at most ten times a second, however
// many appends came in between, and the picture only when the new text is in
// view.
//
// The log's font: Courier, 9.75 points, bold (a fixed-pitch substitute where
// the system has no Courier).
QFont LogFont();

class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Repaints while text flows are at least this far apart.
    static constexpr int kSyncIntervalMs = 100;
    // The largest selection that Copy puts on the clipboard. The clipboard's
    // text stays in this process's memory until the next copy, and the program
    // that pastes it needs as much again or more (an editor takes several
    // bytes per byte of text), on a machine that may have 4 GB for everything.
    // Past this, "Save selection as…" writes a selection of any size to a file
    // with flat memory, and Copy says so. Offering the text only when a
    // program asks for it, as the primary selection does, would hold nothing,
    // but a paste would then read the whole range on the window's thread while
    // the pasting program waits, and a "Clear log" would empty the clipboard.
    static constexpr std::uint64_t kDefaultCopyLimitBytes = 250'000'000;
    // A copy still running after this long shows its progress and a Cancel.
    static constexpr int kDefaultCopyProgressDelayMs = 300;

    explicit LogView(QWidget* parent = nullptr,
                     std::size_t chunkSize = LogBuffer::kDefaultChunkSize,
                     std::uint64_t ramBudget = LogBuffer::kDefaultRamBudget);
    ~LogView() override;

    // Text beyond the log's memory budget goes to store from now on.
    void setSpillStore(std::unique_ptr<SpillStore> store) {
        buffer_.setSpillStore(std::move(store));
    }

    void appendText(std::string_view utf8);
    void setText(std::string_view utf8);
    std::string text() const { return buffer_.text(); }
    std::size_t textSize() const { return static_cast<std::size_t>(buffer_.size()); }
    // The caret goes to the end of the log, unless the user has a selection,
    // which stays. The view is left to the follow rule above.
    void moveCaretToEnd();

    const LogBuffer& buffer() const { return buffer_; }
    bool hasSelection() const { return anchor_ != caret_; }
    std::uint64_t selectionBegin() const { return std::min(anchor_, caret_); }
    std::uint64_t selectionEnd() const { return std::max(anchor_, caret_); }
    // The selected text with '\n' line ends, as Copy puts it on the clipboard.
    std::string selectedText() const;
    std::uint64_t caretPosition() const { return caret_; }
    // Counts "Clear log"s: positions taken before a clear mean nothing after it.
    std::uint64_t clearCount() const { return clearCount_; }
    // True while the view keeps the end of the log in view as text arrives.
    bool followsEnd() const;

    // Copies the selection to the clipboard; nothing without a selection. A
    // small selection is on the clipboard when this returns; a larger one is
    // copied a little at a time while the window goes on, and replaces the
    // clipboard's text only once complete. A new Copy replaces a copy still
    // running; a "Clear log" ends it.
    void copy();
    bool copying() const { return copy_ != nullptr; }
    // Ends a running copy; the clipboard keeps what it had.
    void cancelCopy();
    // The dialog that shows a long copy's progress; null while none shows.
    QProgressDialog* copyProgress() const { return copyProgress_; }
    void setCopyLimitBytes(std::uint64_t bytes) { copyLimitBytes_ = bytes; }
    void setCopyProgressDelayMs(int ms) { copyProgressDelayMs_ = ms; }
    // Selects [begin, end) and scrolls it into view; the view then stays
    // there while text arrives, as with a selection made by the user.
    void showRange(std::uint64_t begin, std::uint64_t end);
    void selectAll();
    // The selection as the X11 primary selection offers it: the text is read
    // from the log only when a program asks for it. Null for a selection past
    // Copy's limit, which the primary selection does not offer.
    std::unique_ptr<QMimeData> selectionMimeData() const;

    // Find: the bar under the log, and the search it runs in slices.
    void openFindBar();
    void closeFindBar();
    void findNext();
    void findPrevious();
    FindBar* findBar() const { return findBar_; }
    const LogSearch& search() const { return search_; }
    // Bytes read per slice of a search, a save or a copy (tests use small ones).
    void setSliceBytes(std::size_t bytes);

    // Save log as…: the selection, or the whole log, with LF line ends.
    void saveLog();
    bool saving() const { return saver_ != nullptr; }
    // Clear log, after the user confirms.
    void clearLog();

    // The file dialog and message boxes; the view does not own them.
    void setDialogs(LogViewDialogs* dialogs);

    // The context menu: Copy, Select All, Find…, Save log as…, Clear log,
    // then what the window adds here.
    void addContextAction(QAction* action);
    QMenu* contextMenu() const { return menu_; }
    QAction* copyAction() const { return copyAction_; }
    QAction* selectAllAction() const { return selectAllAction_; }
    QAction* findAction() const { return findAction_; }
    QAction* saveAction() const { return saveAction_; }
    QAction* clearAction() const { return clearAction_; }

    // Brings the scroll bars and the view up to date with the text now,
    // instead of at the next repaint.
    void syncNow();
    // Repaints of the text so far (to measure that they stay few).
    int paintCount() const { return paintCount_; }

signals:
    // A save ended; `error` is empty when the file holds the whole range.
    void saveFinished(const QString& error);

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
    void buildContextMenu();
    void updateActions();
    void publishSelection() const;
    void scheduleSync();
    void updateFontMetrics();
    void updateScrollBars();
    void placeFindBar();
    // Repaints the part of the view from this line down.
    void updateLinesFrom(std::size_t line);
    void ensureCaretVisible();
    void revealRange(std::uint64_t begin, std::uint64_t end);
    void moveCaret(std::uint64_t position, bool keepAnchor);
    bool handleCommandKey(QKeyEvent* event);
    bool caretInView() const;
    int visibleLines() const;
    std::uint64_t positionAt(QPoint viewportPoint) const;
    // Column (in characters) of a position within its line, and back.
    std::size_t columnOf(std::uint64_t position, std::size_t line) const;
    std::uint64_t positionOfColumn(std::size_t line, std::size_t column) const;
    std::uint64_t previousPosition(std::uint64_t position) const;
    std::uint64_t nextPosition(std::uint64_t position) const;
    std::uint64_t lineMoved(std::uint64_t position, long long lines) const;

    void runCopy(std::int64_t budgetNs);
    void endCopy();
    void showCopyProgress();
    void closeCopyProgress();

    void startSearch(LogSearch::Direction direction, std::uint64_t from);
    void runSearch();
    void onSaveFinished(const QString& error);

    LogBuffer buffer_;
    QuietScrollBar* verticalBar_ = nullptr;
    QuietScrollBar* horizontalBar_ = nullptr;
    std::uint64_t anchor_ = 0;
    std::uint64_t caret_ = 0;
    std::uint64_t clearCount_ = 0;
    bool revealCaretPending_ = false;
    bool dragging_ = false;
    qreal charWidth_ = 1;
    // Remade with the font.
    std::unique_ptr<AsciiGlyphs> asciiGlyphs_;
    int lineHeight_ = 1;
    int ascent_ = 0;

    // Catching up with appended text.
    QTimer syncTimer_;
    QElapsedTimer sinceSync_;
    std::uint64_t syncedSize_ = 0;
    bool repaintPending_ = false;
    int paintCount_ = 0;

    QMenu* menu_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* selectAllAction_ = nullptr;
    QAction* findAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* clearAction_ = nullptr;
    bool hasAddedActions_ = false;

    FindBar* findBar_ = nullptr;
    LogSearch search_;
    QTimer searchTimer_;
    QElapsedTimer searchClock_;

    std::size_t sliceBytes_;
    LogSaver* saver_ = nullptr;

    std::unique_ptr<LogCopy> copy_;
    QTimer copyTimer_;
    QElapsedTimer copyClock_;
    QProgressDialog* copyProgress_ = nullptr;
    std::uint64_t copyLimitBytes_ = kDefaultCopyLimitBytes;
    int copyProgressDelayMs_ = kDefaultCopyProgressDelayMs;

    LogViewDialogs* dialogs_ = nullptr;
};

}  // namespace skerrow
