#include "app/log_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace skerrow {
namespace {
bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
}  // namespace

// Offsets are divided by the chunk size, so it must be at least 1.
LogBuffer::LogBuffer(std::size_t chunkSize) : chunkSize_(std::max<std::size_t>(chunkSize, 1)) {
    clear();
}

// The counters must be reset before startLine, which adds the old last line's length to the
// maximum and numbers the new line from lineCount_.
void LogBuffer::clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
    lastByte_ = 0;
    pages_.clear();
    pages_.shrink_to_fit();
    lineCount_ = 0;
    longestEndedLine_ = 0;
    lastLineLength_ = 0;
    startLine(0);
}

void LogBuffer::assign(std::string_view bytes) {
    clear();
    append(bytes);
}

void LogBuffer::append(std::string_view bytes) {
    // Index the new bytes first: the scan needs only the byte before each one.
    char previous = lastByte_;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == '\n' && previous == '\r') {
            // The CR already ended the line; the LF belongs to that break.
            moveLastLineStartByOne();
        } else if (byte == '\n' || byte == '\r') {
            startLine(size_ + i + 1);
        } else if (!IsUtf8Continuation(byte)) {
            ++lastLineLength_;
        }
        previous = byte;
    }

    std::size_t copied = 0;
    while (copied < bytes.size()) {
        const std::size_t used = static_cast<std::size_t>(size_ % chunkSize_);
        // A chunk is added only when all are full. With chunks of 4 and 6 bytes stored, used is 2,
        // so 2 more bytes fit into the second chunk first.
        if (used == 0 && size_ / chunkSize_ == chunks_.size()) {
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkSize_));
        }
        const std::size_t n = std::min(chunkSize_ - used, bytes.size() - copied);
        std::memcpy(chunks_.back().get() + used, bytes.data() + copied, n);
        copied += n;
        size_ += n;
    }
    if (!bytes.empty()) lastByte_ = bytes.back();
}

void LogBuffer::startLine(std::uint64_t start) {
    longestEndedLine_ = std::max(longestEndedLine_, lastLineLength_);
    lastLineLength_ = 0;
    // Keep one spare value in each delta so that a following LF can move it.
    constexpr std::uint64_t kMaxDelta = std::numeric_limits<std::uint32_t>::max() - 1;
    if (pages_.empty() || pages_.back().deltas.size() == kPageLines ||
        start - pages_.back().base > kMaxDelta) {
        // lineCount_ is not yet raised, so it is the number of the line being added.
        IndexPage page{lineCount_, start, {}};
        page.deltas.reserve(kPageLines);
        pages_.push_back(std::move(page));
    }
    IndexPage& page = pages_.back();
    page.deltas.push_back(static_cast<std::uint32_t>(start - page.base));
    ++lineCount_;
}

// If the page holds only this line, the base moves and the delta stays 0. The base thus remains
// the start of the page's first line, and an offset at the LF is found in the page before.
void LogBuffer::moveLastLineStartByOne() {
    IndexPage& page = pages_.back();
    if (page.deltas.size() == 1) {
        ++page.base;
    } else {
        ++page.deltas.back();
    }
}

// The line must be below lineCount_. A page that ended early shifts the later ones, so the guess
// can miss; then the search finds the last page that begins at or before the line.
const LogBuffer::IndexPage& LogBuffer::pageOf(std::size_t line) const {
    // Pages are nearly always full, so the guess is almost always right.
    const std::size_t guess = std::min(line / kPageLines, pages_.size() - 1);
    const IndexPage& guessed = pages_[guess];
    if (guessed.firstLine <= line && line - guessed.firstLine < guessed.deltas.size()) {
        return guessed;
    }
    auto after =
        std::upper_bound(pages_.begin(), pages_.end(), line,
                         [](std::size_t l, const IndexPage& page) { return l < page.firstLine; });
    return *(after - 1);
}

std::uint64_t LogBuffer::lineStart(std::size_t line) const {
    if (line >= lineCount_) return size_;
    const IndexPage& page = pageOf(line);
    return page.base + page.deltas[line - page.firstLine];
}

std::uint64_t LogBuffer::lineEnd(std::size_t line) const {
    if (line + 1 >= lineCount_) return size_;
    const std::uint64_t start = lineStart(line);
    const std::uint64_t next = lineStart(line + 1);
    std::uint64_t end = next - 1;  // the break's last byte
    if (byteAt(end) == '\n' && end > start && byteAt(end - 1) == '\r') --end;
    return end;
}

std::size_t LogBuffer::lineOf(std::uint64_t offset) const {
    if (offset >= size_) return lineCount_ - 1;
    // The last page whose base is at or before offset, then the last line in
    // it that starts at or before offset.
    auto after =
        std::upper_bound(pages_.begin(), pages_.end(), offset,
                         [](std::uint64_t o, const IndexPage& page) { return o < page.base; });
    const IndexPage& page = *(after - 1);
    const std::uint64_t delta = offset - page.base;
    // With deltas 0, 4 and 9, an offset 6 past the base stops at 9, and the entry before it, 4, is
    // the line.
    auto in = std::upper_bound(page.deltas.begin(), page.deltas.end(), delta);
    return page.firstLine + static_cast<std::size_t>(in - page.deltas.begin()) - 1;
}

// The last line can still grow, so its length is kept apart until a break ends it.
std::size_t LogBuffer::maxLineLength() const {
    return std::max(longestEndedLine_, lastLineLength_);
}

char LogBuffer::byteAt(std::uint64_t offset) const {
    return chunks_[static_cast<std::size_t>(offset / chunkSize_)]
                  [static_cast<std::size_t>(offset % chunkSize_)];
}

// A range may cross chunks: with chunks of 4, [2, 9) is copied as 2, 4 and 1 bytes. What out
// already holds stays in front.
void LogBuffer::appendTo(std::uint64_t begin, std::uint64_t end, std::string& out) const {
    end = std::min(end, size_);
    if (begin >= end) return;
    out.reserve(out.size() + static_cast<std::size_t>(end - begin));
    while (begin < end) {
        const std::size_t chunk = static_cast<std::size_t>(begin / chunkSize_);
        const std::size_t at = static_cast<std::size_t>(begin % chunkSize_);
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize_ - at, end - begin));
        out.append(chunks_[chunk].get() + at, n);
        begin += n;
    }
}

std::string LogBuffer::substr(std::uint64_t begin, std::uint64_t end) const {
    std::string out;
    appendTo(begin, end, out);
    return out;
}

}  // namespace skerrow
