#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "seatalk/sentences/sentence_counts.h"
#include "seatalk/sentences/sentence_line.h"

namespace skerrow {

// Turns the text a converter sends into the marked stream the receive pipeline
// reads from a serial port: each sentence that carries a datagram becomes one
// chunk, its command byte flagged (FF 00 X) and a data byte FF doubled (FF FF),
// handed on as soon as its line has ended. Bytes come in any pieces; lines end
// at CR, LF or CR LF. Every line is counted by kind (Counts()).
//
// A datagram whose byte count disagrees with its attribute byte is handed on
// as a serial port delivers a datagram cut short: a short one as it is, a long
// one only up to one byte before the length its attribute gives, so that the
// next command byte cuts it off and it is never read as whole.
//
// Memory is bounded: a line longer than kMaxLineLength characters is dropped
// and counted once, and the rest of it is skipped up to the next line end.
class SentenceDecoder {
public:
    static constexpr std::size_t kMaxLineLength = 1000;

    // Reads `bytes` and calls onChunk(std::span<const std::uint8_t>) with the
    // marked chunk of each datagram whose line ended in them. The chunk is
    // valid during the call only.
    template <typename OnChunk>
    void Feed(std::span<const std::uint8_t> bytes, OnChunk&& onChunk) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            std::size_t end = at;
            while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
            const std::span<const std::uint8_t> piece = bytes.subspan(at, end - at);
            if (end == bytes.size()) {
                Hold(piece);
                lastWasCr_ = false;
                break;
            }
            const bool crLf = piece.empty() && bytes[end] == '\n' && lastWasCr_;
            lastWasCr_ = bytes[end] == '\r';
            if (!crLf) {
                const std::span<const std::uint8_t> chunk = EndLine(piece);
                if (!chunk.empty()) onChunk(chunk);
            }
            at = end + 1;
        }
    }

    // The end of the stream, or of a network packet that holds whole lines: a
    // last line without a line end is read as a line.
    template <typename OnChunk>
    void Finish(OnChunk&& onChunk) {
        lastWasCr_ = false;
        if (held_.empty() && !skipping_) return;
        const std::span<const std::uint8_t> chunk = EndLine({});
        if (!chunk.empty()) onChunk(chunk);
    }

    const SentenceCounts& Counts() const { return counts_; }
    // The memory held for a line that has not ended: at most about
    // kMaxLineLength, whatever comes in.
    std::size_t HeldCapacity() const { return held_.capacity(); }

    // The marked chunk of one sentence's datagram (empty for other lines),
    // counted by kind; valid until the next call.
    std::span<const std::uint8_t> TakeLine(std::string_view line);

private:
    // A marked datagram: every byte doubled at most, the command byte after FF 00.
    static constexpr std::size_t kMaxChunkLength = 3 + 2 * kMaxDatagramLength;

    // Keeps the start of a line that has not ended yet.
    void Hold(std::span<const std::uint8_t> piece);
    // The line ends after `piece` (with what is held before it).
    std::span<const std::uint8_t> EndLine(std::span<const std::uint8_t> piece);
    std::span<const std::uint8_t> Mark(const SentenceLine& line);

    SentenceCounts counts_;
    std::string held_;
    // Inside a line already cut for its length: skip up to its end.
    bool skipping_ = false;
    bool lastWasCr_ = false;
    std::array<std::uint8_t, kMaxChunkLength> chunk_{};
};

}  // namespace skerrow
