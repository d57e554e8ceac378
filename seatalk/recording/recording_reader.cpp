#include "seatalk/recording/recording_reader.h"

#include <algorithm>

namespace skerrow {
namespace {

std::uint64_t ReadLittleEndian(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// A length field (two or four bytes) as a size: it fits a size_t of 32 bits too.
std::size_t ReadLittleEndianSize(const std::uint8_t* bytes, int count) {
    return static_cast<std::size_t>(ReadLittleEndian(bytes, count));
}

constexpr std::size_t kMagicBytes = sizeof kRecordingMagic;

}  // namespace

void RecordingReader::Feed(std::span<const std::uint8_t> bytes) {
    if (kind_ == Kind::Damaged) return;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    if (kind_ == Kind::Undecided) Decide();
    if (kind_ == Kind::Timed && !header_) ReadHeader();
}

void RecordingReader::Finish() {
    finished_ = true;
    if (kind_ == Kind::Undecided) kind_ = Kind::Bare;
    if (kind_ == Kind::Timed && !header_) {
        kind_ = Kind::Damaged;
        error_ = "the recording ends inside its header";
    }
}

void RecordingReader::Decide() {
    const std::size_t compared = std::min(buffer_.size(), kMagicBytes);
    if (!std::equal(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(compared),
                    std::begin(kRecordingMagic))) {
        kind_ = Kind::Bare;
    } else if (compared == kMagicBytes) {
        kind_ = Kind::Timed;
    }
}

void RecordingReader::ReadHeader() {
    std::optional<RecordingHeader> header = ParseHeaderAt(0);
    if (!header) return;
    firstStartMicros_ = header->startMicros;
    startMicros_ = header->startMicros;
    header_ = std::move(header);
}

// A header at `at` in the buffer: nullopt while it is not whole, or when it
// is damaged (then kind_ says so). Once whole, read_ is past it.
std::optional<RecordingHeader> RecordingReader::ParseHeaderAt(std::size_t at) {
    // magic, version, start time, then two names with their lengths
    const std::size_t fixed = at + kMagicBytes + 1 + 8;
    if (buffer_.size() < fixed + 2) return std::nullopt;
    const std::uint8_t version = buffer_[at + kMagicBytes];
    if (version != kRecordingVersion) {
        kind_ = Kind::Damaged;
        error_ = "the recording is of version " + std::to_string(version) +
                 ", this program reads version " + std::to_string(kRecordingVersion);
        return std::nullopt;
    }
    std::size_t next = fixed;
    const std::size_t portLength = ReadLittleEndianSize(&buffer_[next], 2);
    next += 2;
    if (buffer_.size() < next + portLength + 2) return std::nullopt;
    const std::size_t portAt = next;
    next += portLength;
    const std::size_t driverLength = ReadLittleEndianSize(&buffer_[next], 2);
    next += 2;
    if (buffer_.size() < next + driverLength) return std::nullopt;

    RecordingHeader header;
    header.startMicros =
        static_cast<std::int64_t>(ReadLittleEndian(&buffer_[at + kMagicBytes + 1], 8));
    if (header.startMicros < 0 || header.startMicros > kLatestRecordingMicros) {
        kind_ = Kind::Damaged;
        error_ = "the recording is damaged: its start time is not between 1970 and 2200";
        return std::nullopt;
    }
    header.port.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(portAt),
                       buffer_.begin() + static_cast<std::ptrdiff_t>(portAt + portLength));
    header.driver.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(next),
                         buffer_.begin() + static_cast<std::ptrdiff_t>(next + driverLength));
    read_ = next + driverLength;
    return header;
}

// Another recording's header where a chunk would begin: recordings joined
// end to end (cat). Its chunks' times count from its own start. It is never
// a chunk: read as a chunk's time, the magic lies long past 2200. False
// while a header is not whole, or is damaged.
bool RecordingReader::ReadJoinedHeaders() {
    while (buffer_.size() - read_ >= kMagicBytes &&
           std::equal(std::begin(kRecordingMagic), std::end(kRecordingMagic),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(read_))) {
        std::optional<RecordingHeader> header = ParseHeaderAt(read_);
        if (!header) return false;
        startMicros_ = header->startMicros;
    }
    return true;
}

std::optional<RecordedChunk> RecordingReader::Next() {
    if (kind_ != Kind::Timed || !header_) return std::nullopt;
    if (!ReadJoinedHeaders()) {
        if (kind_ != Kind::Damaged) Compact();
        return std::nullopt;
    }
    const std::size_t available = buffer_.size() - read_;
    if (available < kRecordedChunkHeadBytes) {
        Compact();
        return std::nullopt;
    }
    const std::uint8_t* head = &buffer_[read_];
    const std::uint64_t offset = ReadLittleEndian(head, 8);
    const std::size_t length = ReadLittleEndianSize(head + 8, 4);
    if (length == 0 || length > kMaxRecordedChunkBytes) {
        kind_ = Kind::Damaged;
        error_ = "the recording is damaged: a chunk of " + std::to_string(length) + " bytes";
        return std::nullopt;
    }
    if (available < kRecordedChunkHeadBytes + length) {
        Compact();
        return std::nullopt;
    }
    if (offset > static_cast<std::uint64_t>(kLatestRecordingMicros - startMicros_)) {
        kind_ = Kind::Damaged;
        error_ = "the recording is damaged: a chunk " + std::to_string(offset) +
                 " microseconds after the start, past the year 2200";
        return std::nullopt;
    }
    RecordedChunk chunk;
    chunk.offsetMicros = static_cast<std::int64_t>(offset) + (startMicros_ - firstStartMicros_);
    const auto begin =
        buffer_.begin() + static_cast<std::ptrdiff_t>(read_ + kRecordedChunkHeadBytes);
    chunk.bytes.assign(begin, begin + static_cast<std::ptrdiff_t>(length));
    read_ += kRecordedChunkHeadBytes + length;
    return chunk;
}

std::vector<std::uint8_t> RecordingReader::TakeBare() {
    if (kind_ != Kind::Bare) return {};
    std::vector<std::uint8_t> bytes;
    bytes.swap(buffer_);
    read_ = 0;
    return bytes;
}

// Drops what was read, so that a long recording is held one chunk at a time.
void RecordingReader::Compact() {
    if (read_ == 0) return;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(read_));
    read_ = 0;
}

}  // namespace skerrow
