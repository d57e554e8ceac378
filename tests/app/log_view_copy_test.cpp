// Copy of a selection too large to copy at once: it goes on a little at a time
// while text arrives, shows its progress, can be cancelled, ends with a
// "Clear log", and puts exactly the selected text on the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <memory>
#include <string>

#include "app/log_view/log_copy.h"
#include "app/log_view/log_saver.h"
#include "app/log_view/log_view.h"
#include "tests/app/recording_log_dialogs.h"
#include "tests/support/event_loop.h"
#include "tests/support/memory_spill_store.h"

namespace skerrow {
namespace {

using testing::ProcessEventsUntil;

// Each line ends in a degree sign, which is two bytes in UTF-8. Small slices can cut it in half,
// so a copy that decoded each slice by itself would damage it.
std::string Lines(const std::string& prefix, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += prefix + " 00 02 00 1A 00 m:Depth " + std::to_string(i) + " ft\xC2\xB0\r\n";
    }
    return text;
}

std::string WithLf(const std::string& text) {
    std::string out;
    LfLineEnds().appendTo(text, out);
    return out;
}

// A shown log that keeps 256 bytes in memory and the rest in a store, copying
// 16 bytes a slice: a few kilobytes take many turns of the event loop.
class LogViewCopyTest : public ::testing::Test {
protected:
    // The word "before" on the clipboard is a marker: a test that still finds it knows that
    // nothing was copied.
    LogViewCopyTest() : view(nullptr, 16, 256) {
        view.setSpillStore(std::make_unique<testing::MemorySpillStore>(store));
        view.setSliceBytes(16);
        view.setDialogs(&dialogs);
        view.resize(400, 200);
        view.show();
        view.setFocus();
        QApplication::processEvents();
        QGuiApplication::clipboard()->setText("before");
    }

    // sendEvent() returns after the view has handled the key, without turning the event loop. What
    // a test sees right after it is the work of the key press alone.
    void CtrlC() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(&view, &press);
    }

    static std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

    // Shared with the store that the view owns, so that tests can see how much has left memory. It
    // and the dialogs are declared before the view and so are destroyed after it.
    std::shared_ptr<testing::MemorySpillState> store =
        std::make_shared<testing::MemorySpillState>();
    testing::RecordingLogDialogs dialogs;
    LogView view;
};

TEST_F(LogViewCopyTest, CopyGoesOnWhileLinesArriveAndEndsWithExactlyTheSelection) {
    const std::string text = Lines("P1 x2", 100);
    view.setText(text);
    view.appendText("tail");
    // From inside the second line to inside the last but one, from the store
    // into memory.
    const std::uint64_t begin = text.find('\n') + 5;
    // The last full line, number 99, has 38 bytes, so this end is 8 bytes into it. The line after
    // it is "tail".
    const std::uint64_t end = text.size() - 30;
    view.showRange(begin, end);
    ASSERT_GT(store->bytes.size(), begin);

    CtrlC();
    ASSERT_TRUE(view.copying());
    EXPECT_EQ(Clipboard(), "before");
    int arrivedWhileCopying = 0;
    // Each round appends first and then lets the copy go on. More than one round shows that the
    // copy gave control back to the event loop before it was done.
    while (view.copying()) {
        view.appendText(Lines("\r\nQ0 xA", 1));
        ++arrivedWhileCopying;
        QApplication::processEvents();
    }
    EXPECT_GT(arrivedWhileCopying, 1);
    EXPECT_EQ(Clipboard(), WithLf(text.substr(begin, end - begin)));
    // Other programs may ask for the raw bytes instead of the text, so both forms are compared.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/plain").toStdString(),
              WithLf(text.substr(begin, end - begin)));
    // The lines that arrived are in the log, and the selection stayed.
    const std::size_t arrived = static_cast<std::size_t>(arrivedWhileCopying);
    // The 4 is the length of "tail".
    EXPECT_EQ(view.textSize(), text.size() + 4 + arrived * Lines("\r\nQ0 xA", 1).size());
    EXPECT_EQ(view.selectionBegin(), begin);
    EXPECT_EQ(view.selectionEnd(), end);
}

TEST_F(LogViewCopyTest, ASelectionOfOneStepIsOnTheClipboardAtOnce) {
    const std::string text = Lines("P1 x2", 100);
    view.setText(text);
    // One step's worth over line breaks, from the store into memory.
    const std::uint64_t size = LogCopy::kSlicesPerStep * 16;
    // Half of the range is the last text in the store and the other half the first text in memory.
    const std::uint64_t begin = store->bytes.size() - size / 2;
    view.showRange(begin, begin + size);
    CtrlC();
    EXPECT_FALSE(view.copying());
    EXPECT_EQ(Clipboard(), WithLf(text.substr(begin, size)));

    // One byte more than a step can take, so the copy is still running when the key press returns.
    view.showRange(begin, begin + size + 1);
    CtrlC();
    EXPECT_TRUE(view.copying());
}

TEST_F(LogViewCopyTest, ProgressShowsWhileCopyingAndCancelLeavesTheClipboardAlone) {
    // Without a delay the dialog is there as soon as the copy starts, however short the copy is.
    view.setCopyProgressDelayMs(0);
    view.setText(Lines("P1 x2", 100));
    view.selectAll();
    CtrlC();
    QProgressDialog* progress = view.copyProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    // Waiting for some progress makes sure that Cancel comes in the middle of the copy and not
    // before its first step.
    ASSERT_TRUE(ProcessEventsUntil([&] { return progress->value() > 0; }));
    EXPECT_LT(progress->value(), 100);

    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_FALSE(view.copying());
    EXPECT_EQ(view.copyProgress(), nullptr);
    // Gives a step that was still queued the time to run; the clipboard would show it.
    testing::ProcessEventsFor(20);
    EXPECT_EQ(Clipboard(), "before");
    EXPECT_TRUE(view.hasSelection());
}

TEST_F(LogViewCopyTest, ProgressGoesAwayWhenTheCopyEnds) {
    view.setCopyProgressDelayMs(0);
    const std::string text = Lines("P1 x2", 50);
    view.setText(text);
    view.selectAll();
    CtrlC();
    // The view lets go of the dialog when the copy ends, but the dialog object may be deleted in a
    // later turn of the event loop. The QPointer becomes null at that moment, which is why there
    // are two waits below.
    QPointer<QProgressDialog> progress = view.copyProgress();
    ASSERT_TRUE(progress);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !view.copying(); }));
    EXPECT_EQ(view.copyProgress(), nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return progress.isNull(); }));
    EXPECT_EQ(Clipboard(), WithLf(text));
}

TEST_F(LogViewCopyTest, ClearLogEndsTheCopyOfWhatItRemoves) {
    view.setText(Lines("P1 x2", 100));
    view.selectAll();
    CtrlC();
    ASSERT_TRUE(view.copying());
    dialogs.confirm = true;
    view.clearLog();
    EXPECT_FALSE(view.copying());
    // The new text takes the offsets that the ended copy was reading, so a copy that went on would
    // put some of it on the clipboard.
    view.appendText("new text\r\nafter the clear");
    testing::ProcessEventsFor(20);
    EXPECT_EQ(Clipboard(), "before");

    // The log goes on, and so does Copy.
    view.selectAll();
    CtrlC();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !view.copying(); }));
    EXPECT_EQ(Clipboard(), "new text\nafter the clear");
}

TEST_F(LogViewCopyTest, ANewCopyReplacesOneStillRunning) {
    const std::string text = Lines("P1 x2", 100);
    view.setText(text);
    view.selectAll();
    CtrlC();
    ASSERT_TRUE(view.copying());
    view.showRange(0, 5);
    CtrlC();
    EXPECT_FALSE(view.copying());
    // The short copy is already on the clipboard. The wait shows that the long one doesn't
    // overwrite it later.
    testing::ProcessEventsFor(20);
    EXPECT_EQ(Clipboard(), text.substr(0, 5));
}

TEST_F(LogViewCopyTest, ASelectionPastTheLimitIsNeitherCopiedNorOfferedAndSaveIsSuggested) {
    view.setCopyLimitBytes(20);
    view.setText(Lines("P1 x2", 10));
    struct Case {
        std::uint64_t size;
        bool copied;
    };
    // The limit itself is still allowed: 20 bytes are copied, 21 are refused with an error.
    for (const Case c : {Case{20, true}, Case{21, false}}) {
        QGuiApplication::clipboard()->setText("before");
        dialogs.errors.clear();
        view.showRange(3, 3 + c.size);
        CtrlC();
        // For the refused size no copy is running, and the wait ends at once.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !view.copying(); }));
        if (c.copied) {
            EXPECT_EQ(Clipboard(), WithLf(view.buffer().substr(3, 3 + c.size)));
            EXPECT_TRUE(dialogs.errors.isEmpty());
            ASSERT_NE(view.selectionMimeData(), nullptr);
            EXPECT_EQ(view.selectionMimeData()->text().toStdString(), Clipboard());
        } else {
            EXPECT_EQ(Clipboard(), "before");
            // Nor does the primary selection offer it.
            EXPECT_EQ(view.selectionMimeData(), nullptr);
            ASSERT_EQ(dialogs.errors.size(), 1);
            EXPECT_TRUE(dialogs.errors[0].contains("Save selection as"))
                << dialogs.errors[0].toStdString();
        }
    }
}

}  // namespace
}  // namespace skerrow
