/*
 * Keeps a growing text as fixed-size chunks in memory, addressed by byte offset from the start of
 * the log, and moves the oldest full chunks to a SpillStore once a budget is reached. Bytes below
 * spilled_ are read from the store, the rest from chunks_. Appending also indexes line starts in
 * pages of 32-bit deltas; a page whose text has been spilled drops its deltas, and they are found
 * again by scanning the text when needed. Small reads from the store and rescanned pages go
 * through little least-recently-used caches, which const methods update too.
 */
#include "app/log_view/log_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace skerrow {
namespace {
// Continuation bytes have the form 10xxxxxx. Skipping them counts characters: C3 A9 is two bytes
// but adds one to the line length.
bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
}  // namespace

// The budget is rounded up to whole chunks, with a minimum of two: a budget of 10 bytes in chunks
// of 4 gives (10 + 3) / 4 = 3 chunks. maxRamChunks_ is computed from chunkSize_, so chunkSize_
// must be initialised first.
LogBuffer::LogBuffer(std::size_t chunkSize, std::uint64_t ramBudget)
    : chunkSize_(std::max<std::size_t>(chunkSize, 1)),
      // The budget in whole chunks, the one being filled included.
      maxRamChunks_(static_cast<std::size_t>(
          std::max<std::uint64_t>(2, (ramBudget + chunkSize_ - 1) / chunkSize_))) {
    clear();
}

LogBuffer::~LogBuffer() = default;

void LogBuffer::setSpillStore(std::unique_ptr<SpillStore> store) {
    // Offsets below spilled_ can only be read from the store that took them, so the store cannot
    // be exchanged until clear() has set spilled_ back to 0.
    if (spilled_ != 0) throw std::logic_error("the log already spilled to another store");
    store_ = std::move(store);
    while (store_ && writeError_ == 0 && chunks_.size() > maxRamChunks_ && spillOldestChunk()) {
    }
    // Each spill leaves its chunk as the spare; no new chunk is waiting for it here, so the memory
    // is released.
    spareChunk_.reset();
}

void LogBuffer::clear() {
    chunks_.clear();
    spareChunk_.reset();
    firstChunk_ = 0;
    spilled_ = 0;
    if (store_) store_->truncate(0);
    size_ = 0;
    // Forgetting the last byte keeps an LF at the start of the new text from being joined to a CR
    // of the old one.
    lastByte_ = 0;
    pages_.clear();
    pages_.shrink_to_fit();
    firstPageInMemory_ = 0;
    lineCount_ = 0;
    longestEndedLine_ = 0;
    lastLineLength_ = 0;
    // Cached blocks and scanned pages describe the old text. Length 0 and page SIZE_MAX mark them
    // as matching nothing, while their memory stays for reuse.
    for (CachedBlock& block : blocks_) block.length = 0;
    for (ScannedPage& page : scanned_) page.page = SIZE_MAX;
    // Even an empty log has one line, starting at 0; the lookups rely on pages_ never being empty.
    startLine(0);
}

void LogBuffer::assign(std::string_view bytes) {
    clear();
    append(bytes);
}

// A CR starts a new line at once, without waiting to see whether an LF follows. For "ab\r\nc" in
// an empty log, the CR sets the next start to 3 and the LF moves it to 4. As lastByte_ outlives
// the call, a CR LF split over two appends is still one break.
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
    // The loop above computes starts from the old size_, which storeBytes advances, so storing has
    // to come second.
    storeBytes(bytes);
    if (!bytes.empty()) lastByte_ = bytes.back();
}

void LogBuffer::storeBytes(std::string_view bytes) {
    std::size_t copied = 0;
    while (copied < bytes.size()) {
        const std::size_t used = static_cast<std::size_t>(size_ % chunkSize_);
        // size_ at a chunk boundary with every chunk full: with chunks of 4, size_ 8, firstChunk_
        // 1 and one chunk held, 8 / 4 equals 1 + 1, so another is needed.
        if (used == 0 && size_ / chunkSize_ == firstChunk_ + chunks_.size()) newChunk();
        const std::size_t n = std::min(chunkSize_ - used, bytes.size() - copied);
        std::memcpy(chunks_.back().get() + used, bytes.data() + copied, n);
        copied += n;
        size_ += n;
    }
}

char* LogBuffer::newChunk() {
    // The chunk that goes to the store lends its memory to the new one.
    std::unique_ptr<char[]> chunk;
    // Spilling before the push keeps the count at maxRamChunks_. After a write error no further
    // spill is tried, and the log goes on growing in memory.
    if (store_ && writeError_ == 0 && chunks_.size() >= maxRamChunks_ && spillOldestChunk()) {
        chunk = std::move(spareChunk_);
    }
    if (!chunk) chunk = std::make_unique_for_overwrite<char[]>(chunkSize_);
    chunks_.push_back(std::move(chunk));
    return chunks_.back().get();
}

// Writes the front chunk, which must be full, at the end of the spilled text. Only after the write
// succeeds do firstChunk_ and spilled_ move on together, so spilled_ stays firstChunk_ *
// chunkSize_ and each byte has one place to be read from.
bool LogBuffer::spillOldestChunk() {
    const std::string_view oldest(chunks_.front().get(), chunkSize_);
    if (const int error = store_->write(spilled_, oldest)) {
        writeError_ = error;
        // Give back what a partial write took; the text stays in memory.
        store_->truncate(spilled_);
        return false;
    }
    spareChunk_ = std::move(chunks_.front());
    chunks_.erase(chunks_.begin());
    ++firstChunk_;
    spilled_ += chunkSize_;
    dropSpilledPageDeltas();
    return true;
}

void LogBuffer::dropSpilledPageDeltas() {
    // The next page's base marks the end of this page's text, so the deltas go only once all of
    // that text is in the store. The last page has no next one and keeps its deltas, which appends
    // still change.
    while (firstPageInMemory_ + 1 < pages_.size() &&
           pages_[firstPageInMemory_ + 1].base <= spilled_) {
        IndexPage& page = pages_[firstPageInMemory_];
        page.lastDelta = page.deltas.back();
        // Swapping with an empty vector frees the memory; clear() would keep the capacity.
        std::vector<std::uint32_t>().swap(page.deltas);
        ++firstPageInMemory_;
    }
}

// Ends the current line and records the next one's start. A page is closed when it has kPageLines
// lines or spans too many bytes for its deltas, so pages with long lines can hold fewer lines than
// kPageLines.
void LogBuffer::startLine(std::uint64_t start) {
    longestEndedLine_ = std::max(longestEndedLine_, lastLineLength_);
    lastLineLength_ = 0;
    if (pages_.empty() || pages_.back().lineCount == kPageLines ||
        start - pages_.back().base > kMaxPageSpan) {
        IndexPage page{lineCount_, start, 0, 0, {}};
        page.deltas.reserve(kPageLines);
        pages_.push_back(std::move(page));
    }
    IndexPage& page = pages_.back();
    page.deltas.push_back(static_cast<std::uint32_t>(start - page.base));
    ++page.lineCount;
    ++lineCount_;
}

void LogBuffer::moveLastLineStartByOne() {
    IndexPage& page = pages_.back();
    // A page's first delta is 0 by rule, and deltasOf rebuilds it as such, so a page with a single
    // line moves its base instead.
    if (page.deltas.size() == 1) {
        ++page.base;
    } else {
        ++page.deltas.back();
    }
}

// Needs line < lineCount_. Where earlier pages were closed early, the guess lands too low and the
// binary search takes over: it finds the first page that begins after line and steps back one.
std::size_t LogBuffer::pageIndexOf(std::size_t line) const {
    // Pages are nearly always full, so the guess is almost always right.
    const std::size_t guess = std::min(line / kPageLines, pages_.size() - 1);
    const IndexPage& guessed = pages_[guess];
    if (guessed.firstLine <= line && line - guessed.firstLine < guessed.lineCount) return guess;
    auto after =
        std::upper_bound(pages_.begin(), pages_.end(), line,
                         [](std::size_t l, const IndexPage& page) { return l < page.firstLine; });
    return static_cast<std::size_t>(after - pages_.begin()) - 1;
}

// Returns the page's own deltas or a rescanned copy in a cache slot. A later call may refill that
// slot, so the reference must not be kept across calls.
const std::vector<std::uint32_t>& LogBuffer::deltasOf(std::size_t index) const {
    const IndexPage& page = pages_[index];
    if (!page.deltas.empty()) return page.deltas;
    ScannedPage* slot = &scanned_[0];
    for (ScannedPage& scanned : scanned_) {
        if (scanned.page == index) {
            scanned.lastUse = ++useClock_;
            return scanned.deltas;
        }
        if (scanned.lastUse < slot->lastUse) slot = &scanned;
    }
    slot->page = index;
    slot->lastUse = ++useClock_;

    // A line starts after every LF, and after every CR that no LF follows. The
    // page's last start is known; the others lie before it.
    std::vector<std::uint32_t>& deltas = slot->deltas;
    deltas.clear();
    deltas.reserve(page.lineCount);
    deltas.push_back(0);
    std::string text(page.lastDelta, '\0');
    copyOut(page.base, page.base + page.lastDelta, text.data());
    // Stops before the last byte, which belongs to the break before the known last start; this
    // also keeps text[i + 1] in range. For "a\r\nb\n" with lastDelta 5 and three lines, the scan
    // yields 0 and 3, and the code below adds 5.
    for (std::size_t i = 0; i + 1 < text.size() && deltas.size() + 1 < page.lineCount; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n')) {
            deltas.push_back(static_cast<std::uint32_t>(i + 1));
        }
    }
    // A text that did not read back (the store failed) still gives the page
    // its number of lines, in order.
    while (deltas.size() < page.lineCount) deltas.push_back(page.lastDelta);
    deltas.back() = page.lastDelta;
    return deltas;
}

std::uint64_t LogBuffer::lineStart(std::size_t line) const {
    if (line >= lineCount_) return size_;
    const std::size_t index = pageIndexOf(line);
    const IndexPage& page = pages_[index];
    return page.base + deltasOf(index)[line - page.firstLine];
}

std::uint64_t LogBuffer::lineEnd(std::size_t line) const {
    // The last line has no break after it, so it ends where the text ends.
    if (line + 1 >= lineCount_) return size_;
    const std::uint64_t start = lineStart(line);
    const std::uint64_t next = lineStart(line + 1);
    std::uint64_t end = next - 1;  // the break's last byte
    if (byteAt(end) == '\n' && end > start && byteAt(end - 1) == '\r') --end;
    return end;
}

// An offset inside a line break counts to the line it ends. With deltas 0, 4, 9 and a delta of 6,
// upper_bound stops at 9 and one step back gives the page's second line.
std::size_t LogBuffer::lineOf(std::uint64_t offset) const {
    if (offset >= size_) return lineCount_ - 1;
    // The last page whose base is at or before offset, then the last line in
    // it that starts at or before offset.
    auto after =
        std::upper_bound(pages_.begin(), pages_.end(), offset,
                         [](std::uint64_t o, const IndexPage& page) { return o < page.base; });
    const std::size_t index = static_cast<std::size_t>(after - pages_.begin()) - 1;
    const std::vector<std::uint32_t>& deltas = deltasOf(index);
    const std::uint64_t delta = offset - pages_[index].base;
    auto in = std::upper_bound(deltas.begin(), deltas.end(), delta);
    return pages_[index].firstLine + static_cast<std::size_t>(in - deltas.begin()) - 1;
}

// Counts characters, not bytes, and includes the last line, which may still be growing.
std::size_t LogBuffer::maxLineLength() const {
    return std::max(longestEndedLine_, lastLineLength_);
}

// A failed read gives zero bytes rather than leaving out unset, and only the first error is kept.
void LogBuffer::readSpilled(std::uint64_t offset, char* out, std::size_t length) const {
    const int error = store_ ? store_->read(offset, std::span(out, length)) : EIO;
    if (error != 0) {
        std::memset(out, 0, length);
        if (readError_ == 0) readError_ = error;
    }
}

// Needs offset < spilled_. The returned block holds until a later call reuses its slot.
const LogBuffer::CachedBlock& LogBuffer::cachedBlock(std::uint64_t offset) const {
    const std::uint64_t start = offset / kBlockSize * kBlockSize;
    CachedBlock* slot = &blocks_[0];
    for (CachedBlock& block : blocks_) {
        // A block loaded at the end of the store may be shorter than kBlockSize. When more text
        // has been spilled since, offsets past its length miss here and the block is read again at
        // its new length.
        if (block.length != 0 && block.start == start && offset < start + block.length) {
            block.lastUse = ++useClock_;
            return block;
        }
        if (block.lastUse < slot->lastUse) slot = &block;
    }
    if (!slot->bytes) slot->bytes = std::make_unique_for_overwrite<char[]>(kBlockSize);
    slot->start = start;
    slot->length = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, spilled_ - start));
    slot->lastUse = ++useClock_;
    readSpilled(start, slot->bytes.get(), slot->length);
    return *slot;
}

char LogBuffer::byteAt(std::uint64_t offset) const {
    if (offset < spilled_) {
        const CachedBlock& block = cachedBlock(offset);
        return block.bytes[static_cast<std::size_t>(offset - block.start)];
    }
    // chunks_ begins at chunk number firstChunk_: with chunks of 4 and firstChunk_ 2, offset 9 is
    // byte 1 of chunks_[0].
    return chunks_[static_cast<std::size_t>(offset / chunkSize_ - firstChunk_)]
                  [static_cast<std::size_t>(offset % chunkSize_)];
}

// Copies the stored part first, then the part in memory, so a range may cross spilled_. The caller
// keeps end within size_ and gives room for end - begin bytes.
void LogBuffer::copyOut(std::uint64_t begin, std::uint64_t end, char* out) const {
    if (begin < spilled_) {
        const std::uint64_t storeEnd = std::min(end, spilled_);
        const auto length = static_cast<std::size_t>(storeEnd - begin);
        if (length >= kBlockSize) {
            // A long range is read in one go, past the cache.
            readSpilled(begin, out, length);
            out += length;
            begin = storeEnd;
        }
        // Skipped after a direct read, as begin is then already storeEnd.
        while (begin < storeEnd) {
            const CachedBlock& block = cachedBlock(begin);
            const auto at = static_cast<std::size_t>(begin - block.start);
            const auto n = static_cast<std::size_t>(
                std::min<std::uint64_t>(block.length - at, storeEnd - begin));
            std::memcpy(out, block.bytes.get() + at, n);
            out += n;
            begin += n;
        }
    }
    while (begin < end) {
        const auto chunk = static_cast<std::size_t>(begin / chunkSize_ - firstChunk_);
        const auto at = static_cast<std::size_t>(begin % chunkSize_);
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize_ - at, end - begin));
        std::memcpy(out, chunks_[chunk].get() + at, n);
        out += n;
        begin += n;
    }
}

void LogBuffer::appendTo(std::uint64_t begin, std::uint64_t end, std::string& out) const {
    end = std::min(end, size_);
    if (begin >= end) return;
    const std::size_t old = out.size();
    out.resize(old + static_cast<std::size_t>(end - begin));
    copyOut(begin, end, out.data() + old);
}

std::string LogBuffer::substr(std::uint64_t begin, std::uint64_t end) const {
    std::string out;
    appendTo(begin, end, out);
    return out;
}

// Slices also end at chunk borders and at spilled_, so they may be shorter than sliceBytes and may
// split a character or a CR LF. A slice from the store lies in a buffer the next one overwrites,
// so visit must finish with it before returning. False means visit stopped the walk; an empty
// range gives true.
bool LogBuffer::forEachSlice(std::uint64_t begin, std::uint64_t end, std::size_t sliceBytes,
                             const std::function<bool(std::string_view)>& visit) const {
    end = std::min(end, size_);
    sliceBytes = std::max<std::size_t>(sliceBytes, 1);
    std::unique_ptr<char[]> buffer;
    while (begin < end) {
        std::string_view slice;
        if (begin < spilled_) {
            const auto n = static_cast<std::size_t>(
                std::min<std::uint64_t>(sliceBytes, std::min(end, spilled_) - begin));
            if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(sliceBytes);
            readSpilled(begin, buffer.get(), n);
            slice = std::string_view(buffer.get(), n);
        } else {
            const auto chunk = static_cast<std::size_t>(begin / chunkSize_ - firstChunk_);
            const auto at = static_cast<std::size_t>(begin % chunkSize_);
            const auto n = static_cast<std::size_t>(
                std::min<std::uint64_t>({chunkSize_ - at, end - begin, sliceBytes}));
            slice = std::string_view(chunks_[chunk].get() + at, n);
        }
        begin += slice.size();
        if (!visit(slice)) return false;
    }
    return true;
}

std::uint64_t LogBuffer::memoryUse() const {
    std::uint64_t bytes = (chunks_.size() + (spareChunk_ ? 1 : 0)) * std::uint64_t{chunkSize_};
    bytes += pages_.capacity() * sizeof(IndexPage);
    // Earlier pages have given up their deltas; their IndexPage records remain and are counted
    // above.
    for (std::size_t i = firstPageInMemory_; i < pages_.size(); ++i) {
        bytes += pages_[i].deltas.capacity() * sizeof(std::uint32_t);
    }
    for (const CachedBlock& block : blocks_) bytes += block.bytes ? kBlockSize : 0;
    for (const ScannedPage& page : scanned_) {
        bytes += page.deltas.capacity() * sizeof(std::uint32_t);
    }
    return bytes;
}

}  // namespace skerrow
