#pragma once

// The text of the log, kept compactly for a program that runs for weeks.
//
// The bytes live in fixed-size chunks (about one byte of memory per byte of
// log, and no reallocation that would briefly double it). With a spill store,
// only the newest chunks stay in memory: once the text in memory passes the
// budget, the oldest chunk is written to the store and its memory reused for
// the next one, so memory stays flat however long the log grows. Reads of text
// in the store go through a small cache of blocks, so a screenful of nearby
// lines costs one or two reads.
//
// The line index keeps the start of every line in pages of up to 4096 lines,
// each start 4 bytes from its page's base. Once a page's text is in the store,
// only the page's base and line count stay in memory (some 48 bytes for 4096
// lines); its starts are found again by scanning its text when asked for, and
// the last few pages so scanned are kept. A page also ends early when its lines
// span more than a megabyte, which bounds that scan.
//
// Line breaks: the log writes CR LF. A lone LF or a lone CR also ends a line,
// so no byte is ever hidden inside a line and a text from elsewhere still shows
// its lines. A CR LF split across two appends is one break: the CR opens a new
// (empty) line and the LF that follows it moves that line's start past itself.
// The stored bytes are always exactly those appended.
//
// When the store fails a write (a full disk), the text stays in memory from
// then on and spillWriteError() says why; nothing is lost. A failed read gives
// NUL bytes in place of the text and spillReadError() says why.
//
// Positions are byte offsets into the text. Lengths of lines are counted in
// characters (UTF-8 code points), which is what a fixed-pitch view needs.
//
// Not thread-safe: even the const functions share the read cache.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/log_view/spill_store.h"

namespace skerrow {

class LogBuffer {
public:
    static constexpr std::size_t kDefaultChunkSize = std::size_t{1} << 20;
    // Text kept in memory when there is a spill store.
    static constexpr std::uint64_t kDefaultRamBudget = std::uint64_t{8} << 20;

    explicit LogBuffer(std::size_t chunkSize = kDefaultChunkSize,
                       std::uint64_t ramBudget = kDefaultRamBudget);
    ~LogBuffer();
    LogBuffer(const LogBuffer&) = delete;
    LogBuffer& operator=(const LogBuffer&) = delete;

    // From now on, text beyond the memory budget goes to store. Without one,
    // all of the text stays in memory.
    void setSpillStore(std::unique_ptr<SpillStore> store);

    void append(std::string_view bytes);
    // Replaces the whole text.
    void assign(std::string_view bytes);
    void clear();

    std::uint64_t size() const { return size_; }
    std::string text() const { return substr(0, size_); }
    // The bytes in [begin, end), clamped to the text.
    std::string substr(std::uint64_t begin, std::uint64_t end) const;
    // Appends the bytes in [begin, end) to out, clamped to the text.
    void appendTo(std::uint64_t begin, std::uint64_t end, std::string& out) const;
    char byteAt(std::uint64_t offset) const;

    // Hands the bytes in [begin, end), clamped to the text, to visit in order,
    // in consecutive slices of at most sliceBytes, without ever holding more
    // than one slice: the way to copy, save or search a range of any size.
    // Text in the store is read sliceBytes at a time into one reused buffer,
    // past the read cache; text in memory is handed out where it lies. A slice
    // is valid only during its call, and a CR LF may be split between two
    // slices. Stops as soon as visit returns false, and then returns false.
    bool forEachSlice(std::uint64_t begin, std::uint64_t end, std::size_t sliceBytes,
                      const std::function<bool(std::string_view)>& visit) const;

    // A text with n line breaks has n + 1 lines; the last may be empty.
    std::size_t lineCount() const { return lineCount_; }
    std::uint64_t lineStart(std::size_t line) const;
    // The end of the line's characters, before its line break.
    std::uint64_t lineEnd(std::size_t line) const;
    std::string line(std::size_t line) const { return substr(lineStart(line), lineEnd(line)); }
    // The line that holds offset (an offset inside a line break belongs to the
    // line that the break ends).
    std::size_t lineOf(std::uint64_t offset) const;
    // The length in characters of the longest line.
    std::size_t maxLineLength() const;

    // The text before this offset is in the spill store.
    std::uint64_t spilledSize() const { return spilled_; }
    // The errno of the first failed write or read of the store; 0 while none failed.
    int spillWriteError() const { return writeError_; }
    int spillReadError() const { return readError_; }
    // Memory held for the text, the line index and the caches, in bytes.
    std::uint64_t memoryUse() const;

private:
    // Line starts in pages, each an offset from the page's base. Only pages
    // whose text is still in memory keep their deltas; lineCount and lastDelta
    // describe a page once its deltas are dropped.
    struct IndexPage {
        std::size_t firstLine;
        std::uint64_t base;
        std::uint32_t lineCount;
        std::uint32_t lastDelta;
        std::vector<std::uint32_t> deltas;
    };
    static constexpr std::size_t kPageLines = 4096;
    static constexpr std::uint64_t kMaxPageSpan = std::uint64_t{1} << 20;

    struct CachedBlock {
        std::uint64_t start = 0;
        std::size_t length = 0;
        std::uint64_t lastUse = 0;
        std::unique_ptr<char[]> bytes;
    };
    struct ScannedPage {
        std::size_t page = SIZE_MAX;
        std::uint64_t lastUse = 0;
        std::vector<std::uint32_t> deltas;
    };
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kCachedBlocks = 4;
    static constexpr std::size_t kScannedPages = 4;

    void startLine(std::uint64_t start);
    void moveLastLineStartByOne();
    std::size_t pageIndexOf(std::size_t line) const;
    // The deltas of a page, scanned again from its text if they were dropped.
    const std::vector<std::uint32_t>& deltasOf(std::size_t page) const;
    void storeBytes(std::string_view bytes);
    char* newChunk();
    bool spillOldestChunk();
    void dropSpilledPageDeltas();
    // Reads spilled text; failures leave NUL bytes and are remembered.
    void readSpilled(std::uint64_t offset, char* out, std::size_t length) const;
    const CachedBlock& cachedBlock(std::uint64_t offset) const;
    void copyOut(std::uint64_t begin, std::uint64_t end, char* out) const;

    std::size_t chunkSize_;
    std::size_t maxRamChunks_;
    std::unique_ptr<SpillStore> store_;
    // Chunks from number firstChunk_ on; the earlier ones are in the store.
    // A vector: the front goes only once a megabyte, and it holds a handful.
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::unique_ptr<char[]> spareChunk_;
    std::uint64_t firstChunk_ = 0;
    std::uint64_t spilled_ = 0;
    std::uint64_t size_ = 0;
    char lastByte_ = 0;
    int writeError_ = 0;
    mutable int readError_ = 0;

    std::vector<IndexPage> pages_;
    // Pages before this one have dropped their deltas.
    std::size_t firstPageInMemory_ = 0;
    std::size_t lineCount_ = 0;
    std::size_t longestEndedLine_ = 0;
    std::size_t lastLineLength_ = 0;

    mutable std::array<CachedBlock, kCachedBlocks> blocks_;
    mutable std::array<ScannedPage, kScannedPages> scanned_;
    mutable std::uint64_t useClock_ = 0;
};

}  // namespace skerrow
