#pragma once

// The text of the log, kept compactly for a program that runs for days.
//
// The bytes live in fixed-size chunks (about one byte of memory per byte of
// log, and no reallocation that would briefly double it), and a line index
// holds the start offset of every line in 4 bytes. Both only grow at the end,
// so an append costs the same at 1 MB as at 500 MB.
//
// Line breaks: the log writes CR LF. A lone LF or a lone CR also ends a line,
// so no byte is ever hidden inside a line and a text from elsewhere still shows
// its lines. A CR LF split across two appends is one break: the CR opens a new
// (empty) line and the LF that follows it moves that line's start past itself.
// The stored bytes are always exactly those appended.
//
// Positions are byte offsets into the text. Lengths of lines are counted in
// characters (UTF-8 code points), which is what a fixed-pitch view needs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skerrow {

class LogBuffer {
public:
    static constexpr std::size_t kDefaultChunkSize = std::size_t{1} << 20;

    explicit LogBuffer(std::size_t chunkSize = kDefaultChunkSize);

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

private:
    // Line starts in pages of at most kPageLines entries, each an offset from
    // the page's base; a page also ends early when an offset would not fit.
    struct IndexPage {
        std::size_t firstLine;
        std::uint64_t base;
        std::vector<std::uint32_t> deltas;
    };
    static constexpr std::size_t kPageLines = 4096;

    void startLine(std::uint64_t start);
    void moveLastLineStartByOne();
    const IndexPage& pageOf(std::size_t line) const;

    std::size_t chunkSize_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::uint64_t size_ = 0;
    char lastByte_ = 0;

    std::vector<IndexPage> pages_;
    std::size_t lineCount_ = 0;
    std::size_t longestEndedLine_ = 0;
    std::size_t lastLineLength_ = 0;
};

}  // namespace skerrow
