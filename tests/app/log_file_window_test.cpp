// The window's log with its older text in a file on a disk that fills up: the
// log says so once, loses nothing, and the window goes on appending and
// showing text.
#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <functional>
#include <memory>
#include <string>

#include "app/log_view/log_view.h"
#include "app/log_view/spill_file.h"
#include "app/main_window/main_window.h"
#include "tests/app/window_fixture.h"
#include "tests/support/memory_spill_store.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tiny_file_system.h"

namespace skerrow {
namespace {

using testing::DatagramLine;
using testing::MemorySpillState;
using testing::MemorySpillStore;
using testing::TinyFileSystem;
using testing::WindowFixture;

const std::string kCrLf = "\r\n";
const std::string kNotice =
    "Log file full: newer text stays in memory from here on (No space left on device)";

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The view's picture with the given line at the top.
QImage Picture(LogView& view, int topLine) {
    view.syncNow();
    view.verticalScrollBar()->setValue(topLine);
    view.horizontalScrollBar()->setValue(0);
    return view.viewport()->grab().toImage();
}

// Fills the log of a window whose file holds one MiB past its memory budget,
// and checks what the user sees.
void FillTheLogPastAFullDisk(WindowFixture& f) {
    std::string expected = f.Log();
    for (int i = 0; i < 12000; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(1000, static_cast<char>('a' + i % 26));
        f.window->AddText(line, kCrLf);
        expected += kCrLf + line;
    }
    const LogBuffer& log = f.window->txtSeaTalk->buffer();
    ASSERT_GT(log.spilledSize(), 0u);
    EXPECT_EQ(log.spillWriteError(), ENOSPC);

    // The message once, where the disk filled; nothing lost around it.
    std::string shown = f.Log();
    EXPECT_EQ(Count(shown, kNotice), 1u);
    const std::size_t at = shown.find(kCrLf + kNotice + kCrLf);
    ASSERT_NE(at, std::string::npos);
    shown.erase(at, kNotice.size() + 2 * kCrLf.size());
    EXPECT_EQ(shown, expected);

    // The window goes on: a datagram still reaches the log, and no second message.
    f.Datagram({0x57, 0x00, 0x11});
    EXPECT_TRUE(testing::EndsWith(f.Log(), "57f00 11 \r\n" + DatagramLine("57 00 11") + kCrLf));
    EXPECT_EQ(Count(f.Log(), kNotice), 1u);

    // Lines from the file show exactly as the same text held in memory.
    LogView& view = *f.window->txtSeaTalk;
    ASSERT_LT(log.lineStart(100), log.spilledSize());
    LogView inMemory;
    inMemory.setFont(view.font());
    inMemory.resize(view.size());
    inMemory.setText(f.Log());
    for (const int top : {100, 9000, static_cast<int>(log.lineCount()) - 5}) {
        const QImage picture = Picture(view, top);
        EXPECT_EQ(picture, Picture(inMemory, top)) << "top line " << top;
        const QColor base = view.palette().color(QPalette::Base);
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) inked += picture.pixelColor(x, y) != base;
        }
        EXPECT_GT(inked, 100) << "top line " << top;
    }
}

TEST(LogFileWindow, TinyFileSystemFillsUp) {
    TinyFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    WindowFixture f;
    f.window->UseLogFile(OpenSpillFile(disk.path()));
    FillTheLogPastAFullDisk(f);
}

TEST(LogFileWindow, StoreThatRunsOutOfRoom) {
    WindowFixture f;
    auto store = std::make_shared<MemorySpillState>();
    store->capacity = std::size_t{1} << 20;
    f.window->txtSeaTalk->setSpillStore(std::make_unique<MemorySpillStore>(store));
    FillTheLogPastAFullDisk(f);
    EXPECT_EQ(store->failedWrites, 1);
}

TEST(LogFileWindow, FailedReadIsSaidOnceAtTheNextAddition) {
    WindowFixture f;
    auto store = std::make_shared<MemorySpillState>();
    f.window->txtSeaTalk->setSpillStore(std::make_unique<MemorySpillStore>(store));
    const std::string line(1000, 'x');
    for (int i = 0; i < 10000; ++i) f.window->AddText(line, kCrLf);
    ASSERT_GT(store->bytes.size(), 0u);
    store->readError = EIO;

    Picture(*f.window->txtSeaTalk, 100);  // shows text that no longer reads back
    const std::string notice =
        "Log file unreadable: some older text cannot be shown (Input/output error)";
    EXPECT_EQ(Count(f.Log(), notice), 0u);
    f.window->AddText("next", kCrLf);
    f.window->AddText("and next", kCrLf);
    EXPECT_TRUE(testing::EndsWith(
        f.Log(), line + kCrLf + "next" + kCrLf + notice + kCrLf + kCrLf + "and next"));
    EXPECT_EQ(Count(f.Log(), notice), 1u);
}

TEST(LogFileWindow, NoFileIsSaidOnceAtStartAndTheLogStaysInMemory) {
    WindowFixture f;
    f.window->UseLogFile(OpenSpillFile(""));
    EXPECT_EQ(
        f.Added(),
        "\r\nNo log file: all of the log stays in memory (no cache directory: HOME is not set)");
    f.Datagram({0x57, 0x00, 0x11});
    EXPECT_TRUE(testing::EndsWith(f.Log(), DatagramLine("57 00 11") + kCrLf));
}

}  // namespace
}  // namespace skerrow
