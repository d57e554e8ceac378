// The log's older text in a spill store: read back byte for byte, with its
// lines, across the boundary between the store and memory; and what happens
// when the store fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "app/log_view/log_buffer.h"
#include "app/log_view/spill_file.h"
#include "tests/app/log_lines.h"
#include "tests/support/memory_spill_store.h"
#include "tests/support/temp_dir.h"

namespace skerrow {
namespace {

using testing::ExpectLinesMatch;
using testing::MemorySpillState;
using testing::MemorySpillStore;
using testing::SampleLog;
using testing::TempDir;

// A log whose older text goes to a real file in a directory of its own.
struct FileBackedLog {
    FileBackedLog(std::size_t chunkSize, std::uint64_t ramBudget) : log(chunkSize, ramBudget) {
        SpillFileOpening opening = OpenSpillFile(dir.path());
        EXPECT_TRUE(opening.file) << opening.problem;
        log.setSpillStore(std::move(opening.file));
    }
    TempDir dir;
    LogBuffer log;
};

// A log whose older text goes to a store in memory that the test can watch.
struct MemoryBackedLog {
    MemoryBackedLog(std::size_t chunkSize, std::uint64_t ramBudget) : log(chunkSize, ramBudget) {
        log.setSpillStore(std::make_unique<MemorySpillStore>(store));
    }
    std::shared_ptr<MemorySpillState> store = std::make_shared<MemorySpillState>();
    LogBuffer log;
};

// Every byte, and ranges of every length near the boundary and far across it.
void ExpectBytesMatch(const LogBuffer& log, const std::string& text) {
    ASSERT_EQ(log.size(), text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        ASSERT_EQ(log.byteAt(at), text[at]) << "offset " << at;
    }
    const auto boundary = static_cast<std::size_t>(log.spilledSize());
    for (const std::size_t before : {0u, 1u, 2u, 100u, 70000u}) {
        for (const std::size_t after : {0u, 1u, 2u, 100u, 70000u}) {
            const std::size_t begin = boundary - std::min(before, boundary);
            const std::size_t end = std::min(boundary + after, text.size());
            ASSERT_EQ(log.substr(begin, end), text.substr(begin, end - begin))
                << begin << ".." << end;
        }
    }
    EXPECT_EQ(log.text(), text);
}

TEST(LogSpill, TextAndLinesReadBackFromTheFileWhateverTheAppendSizes) {
    // Several index pages, each split over many chunks; most of it in the file.
    const std::string text = SampleLog(20000);
    for (const std::size_t chunkSize : {std::size_t{7}, std::size_t{64}, std::size_t{4096}}) {
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{3}, std::size_t{50}, text.size()}) {
            SCOPED_TRACE("chunk " + std::to_string(chunkSize) + ", piece " + std::to_string(piece));
            FileBackedLog file(chunkSize, 3 * chunkSize);
            LogBuffer& log = file.log;
            for (std::size_t at = 0; at < text.size(); at += piece) {
                log.append(std::string_view(text).substr(at, piece));
                if (at % (piece * 4099) == 0) {
                    ASSERT_EQ(log.text(), text.substr(0, at + std::min(piece, text.size() - at)));
                }
            }
            EXPECT_GE(log.spilledSize(), text.size() - 3 * chunkSize);
            ExpectBytesMatch(log, text);
            ExpectLinesMatch(log, text);
            EXPECT_EQ(log.spillWriteError(), 0);
            EXPECT_EQ(log.spillReadError(), 0);
        }
    }
}

TEST(LogSpill, LineBreaksSplitAtTheFileBoundaryAndAtIndexPages) {
    // Each case puts a break's bytes on both sides of the first spilled chunk's
    // end (offset 8), in separate appends, then spills well past it.
    struct Case {
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {{"0123456\r", "\nabc"}},     // CR LF split by the boundary and the appends
        {{"0123456\r\n", "abc"}},     // CR LF split by the boundary alone
        {{"0123456\r", "\r\nabc"}},   // CR, then CR LF
        {{"0123456\r", "abc"}},       // a lone CR last in the file
        {{"01234567", "\nabc"}},      // a lone LF first in memory
        {{"0123456\n", "\rabc"}},     // LF CR is two breaks
        {{"012345\r\n", "\r\nabc"}},  // a CR LF on each side
    };
    for (const Case& c : cases) {
        // The shift moves the index pages' first lines onto each kind of break.
        for (const std::string shift : {"", "\n", "\n\n"}) {
            MemoryBackedLog memory(8, 16);
            std::string text;
            for (const std::string& piece : c.pieces) {
                memory.log.append(piece);
                text += piece;
            }
            SCOPED_TRACE(::testing::PrintToString(text) + " shifted by " +
                         std::to_string(shift.size()));
            memory.log.append(shift);
            text += shift;
            // Enough lines for several index pages, all of them spilled but the last.
            for (int i = 0; i < 9000; ++i) {
                const std::string more = i % 3 == 0 ? "x\r" : i % 3 == 1 ? "\ny\r\n" : "z\n";
                memory.log.append(more);
                text += more;
            }
            ASSERT_GT(memory.log.spilledSize(), 8u);
            ExpectBytesMatch(memory.log, text);
            ExpectLinesMatch(memory.log, text);
        }
    }
}

TEST(LogSpill, LongLinesEndIndexPagesEarlyAndStillReadBack) {
    // Lines longer than an index page may span, some with breaks on chunk ends.
    MemoryBackedLog memory(4096, 8192);
    std::string text;
    for (int i = 0; i < 6; ++i) {
        const std::string line =
            std::string(static_cast<std::size_t>(700000 + i), static_cast<char>('a' + i)) + "\r\n";
        memory.log.append(line);
        text += line;
    }
    for (int i = 0; i < 5000; ++i) {
        const std::string line = "short " + std::to_string(i) + "\r\n";
        memory.log.append(line);
        text += line;
    }
    ASSERT_GT(memory.log.spilledSize(), 4'000'000u);
    ExpectLinesMatch(memory.log, text);
    EXPECT_EQ(memory.log.maxLineLength(), 700005u);
}

TEST(LogSpill, ForEachSliceHandsOutTheRangeInBoundedSlices) {
    MemoryBackedLog memory(16, 32);
    const std::string text = SampleLog(200);
    memory.log.append(text);
    const std::uint64_t boundary = memory.log.spilledSize();
    ASSERT_GT(boundary, 100u);
    struct Case {
        std::uint64_t begin, end;
        std::size_t slice;
    };
    const Case cases[] = {
        {0, text.size(), 1},
        {0, text.size(), 10},
        {boundary - 5, boundary + 5, 3},          // across the boundary
        {boundary, text.size(), 1000},            // memory alone
        {3, boundary - 7, 64},                    // the file alone
        {text.size() - 4, text.size() + 100, 8},  // clamped to the text
        {50, 50, 8},                              // empty
        {60, 40, 8},                              // reversed: empty
        {0, text.size(), 0},                      // a slice of 0 counts as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end) + " by " +
                     std::to_string(c.slice));
        std::string seen;
        std::size_t largest = 0;
        EXPECT_TRUE(memory.log.forEachSlice(c.begin, c.end, c.slice, [&](std::string_view slice) {
            EXPECT_FALSE(slice.empty());
            largest = std::max(largest, slice.size());
            seen += slice;
            return true;
        }));
        EXPECT_EQ(seen, memory.log.substr(c.begin, c.end));
        EXPECT_LE(largest, std::max<std::size_t>(c.slice, 1));
    }

    // The visitor stops it.
    std::string seen;
    EXPECT_FALSE(memory.log.forEachSlice(0, text.size(), 10, [&](std::string_view slice) {
        seen += slice;
        return seen.size() < 25;
    }));
    EXPECT_EQ(seen, text.substr(0, 30));
}

TEST(LogSpill, MemoryStaysWithinTheBudgetWhateverTheLogSize) {
    MemoryBackedLog memory(4096, 65536);
    LogBuffer inMemory(4096);
    std::string text;
    while (text.size() < 4'000'000) text += SampleLog(2000);
    memory.log.append(text);
    inMemory.append(text);
    // Reading from the file fills the caches too.
    memory.log.lineStart(100);
    memory.log.substr(1000, 1100);

    EXPECT_GE(memory.log.spilledSize(), text.size() - 65536);
    EXPECT_EQ(memory.store->bytes.size(), memory.log.spilledSize());
    EXPECT_LT(memory.log.memoryUse(), 600'000u);
    EXPECT_GT(inMemory.memoryUse(), text.size());
}

TEST(LogSpill, StoreSetOnALongLogSpillsAtOnce) {
    LogBuffer log(64, 256);
    const std::string text = SampleLog(2000);
    log.append(text);
    auto store = std::make_shared<MemorySpillState>();
    log.setSpillStore(std::make_unique<MemorySpillStore>(store));
    EXPECT_GE(log.spilledSize(), text.size() - 256);
    EXPECT_EQ(store->bytes, text.substr(0, store->bytes.size()));
    ExpectBytesMatch(log, text);
    ExpectLinesMatch(log, text);
}

TEST(LogSpill, FullStoreKeepsNewerTextInMemoryAndSaysWhy) {
    MemoryBackedLog memory(16, 32);
    memory.store->capacity = 100;  // room for six chunks and a part of the seventh
    const std::string text = SampleLog(2000);
    for (std::size_t at = 0; at < text.size(); at += 37) memory.log.append(text.substr(at, 37));

    EXPECT_EQ(memory.log.spillWriteError(), ENOSPC);
    EXPECT_EQ(memory.log.spilledSize(), 96u);
    // The part of the failed chunk that fit was taken back, and no write was
    // tried again.
    EXPECT_EQ(memory.store->bytes.size(), 96u);
    EXPECT_EQ(memory.store->failedWrites, 1);
    EXPECT_GT(memory.log.memoryUse(), text.size() - 96);
    ExpectBytesMatch(memory.log, text);
    ExpectLinesMatch(memory.log, text);
}

TEST(LogSpill, FailedReadsGiveNulsAndSayWhyButKeepTheIndexWhole) {
    MemoryBackedLog memory(64, 128);
    const std::string text = SampleLog(3000);
    memory.log.append(text);
    const std::uint64_t boundary = memory.log.spilledSize();
    ASSERT_GT(boundary, 10000u);
    memory.store->readError = EIO;

    EXPECT_EQ(memory.log.substr(0, 5), std::string(5, '\0'));
    EXPECT_EQ(memory.log.spillReadError(), EIO);
    // The text in memory still reads right, and every line stays in order.
    EXPECT_EQ(memory.log.substr(boundary, text.size()), text.substr(boundary));
    std::uint64_t previous = 0;
    for (std::size_t line = 0; line < memory.log.lineCount(); ++line) {
        const std::uint64_t start = memory.log.lineStart(line);
        ASSERT_GE(start, previous) << "line " << line;
        ASSERT_LE(memory.log.lineEnd(line), memory.log.size());
        previous = start;
    }
    EXPECT_EQ(memory.log.lineCount(), testing::ReferenceLines(text).size());
}

TEST(LogSpill, ReplacingTheTextEmptiesTheStore) {
    MemoryBackedLog memory(16, 32);
    memory.log.append(SampleLog(100));
    ASSERT_GT(memory.store->bytes.size(), 0u);
    memory.log.assign("Select SeaTalk Mode");
    EXPECT_TRUE(memory.store->bytes.empty());
    EXPECT_EQ(memory.log.spilledSize(), 0u);

    const std::string text = "Select SeaTalk Mode" + SampleLog(300);
    memory.log.append(text.substr(19));
    EXPECT_EQ(memory.store->bytes, text.substr(0, memory.store->bytes.size()));
    ExpectBytesMatch(memory.log, text);
    ExpectLinesMatch(memory.log, text);
}

}  // namespace
}  // namespace skerrow
