#include "seatalk/sentences/sentence_decoder.h"

namespace skerrow {
namespace {

constexpr std::uint8_t kMark = 0xFF;

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The length byte 1 (the attribute) gives: its low nibble plus 3.
std::size_t AttributeLength(const SentenceLine& line) {
    return static_cast<std::size_t>(line.bytes[1] & 0x0F) + 3;
}

// How many of the datagram's bytes go on. A datagram whose length agrees with
// its attribute goes whole; a short one as it is; a long one stops a byte short
// of its attribute's length, so the pipeline holds it unfinished as it would
// a short one from a serial port.
std::size_t BytesPassedOn(const SentenceLine& line) {
    if (line.byteCount < 2) return line.byteCount;
    const std::size_t expected = AttributeLength(line);
    return line.byteCount <= expected ? line.byteCount : expected - 1;
}

}  // namespace

void SentenceDecoder::Hold(std::span<const std::uint8_t> piece) {
    if (skipping_ || piece.empty()) return;
    if (held_.size() + piece.size() > kMaxLineLength) {
        ++counts_.tooLong;
        held_.clear();
        skipping_ = true;
        return;
    }
    if (held_.capacity() < kMaxLineLength) held_.reserve(kMaxLineLength);
    held_.append(AsText(piece));
}

std::span<const std::uint8_t> SentenceDecoder::EndLine(std::span<const std::uint8_t> piece) {
    if (skipping_) {
        skipping_ = false;
        return {};
    }
    if (held_.empty()) {
        if (piece.size() > kMaxLineLength) {
            ++counts_.tooLong;
            return {};
        }
        return TakeLine(AsText(piece));
    }
    Hold(piece);
    if (skipping_) {
        skipping_ = false;
        return {};
    }
    const std::span<const std::uint8_t> chunk = TakeLine(held_);
    held_.clear();
    return chunk;
}

std::span<const std::uint8_t> SentenceDecoder::TakeLine(std::string_view text) {
    const SentenceLine line = ReadSentenceLine(text);
    switch (line.kind) {
        case SentenceKind::Stalk:
            ++counts_.stalk;
            return Mark(line);
        case SentenceKind::Psmdst:
            ++counts_.psmdst;
            return Mark(line);
        case SentenceKind::SentByConverter:
            ++counts_.sentByConverter;
            break;
        case SentenceKind::BadChecksum:
            ++counts_.badChecksum;
            break;
        case SentenceKind::OtherNmea:
            ++counts_.otherNmea;
            break;
        case SentenceKind::NotNmea:
            ++counts_.notNmea;
            break;
        case SentenceKind::Blank:
            ++counts_.blank;
            break;
    }
    return {};
}

std::span<const std::uint8_t> SentenceDecoder::Mark(const SentenceLine& line) {
    const std::size_t count = BytesPassedOn(line);
    if (line.byteCount < 2 || line.byteCount != AttributeLength(line)) ++counts_.lengthDisagrees;
    std::size_t at = 0;
    chunk_[at++] = kMark;
    chunk_[at++] = 0x00;
    chunk_[at++] = line.bytes[0];
    for (std::size_t i = 1; i < count; ++i) {
        if (line.bytes[i] == kMark) chunk_[at++] = kMark;
        chunk_[at++] = line.bytes[i];
    }
    return {chunk_.data(), at};
}

}  // namespace skerrow
