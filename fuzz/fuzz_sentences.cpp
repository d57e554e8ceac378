// The sentence decoder on arbitrary text, fed in pieces whose lengths the
// first byte picks: whatever the pieces, the same chunks and counts as when
// fed at once; every chunk one marked datagram (a flagged command byte, then
// at most 17 data bytes); each chunk read through the receive pipeline.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/marked_stream.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/sentences/sentence_decoder.h"

namespace {

using Chunks = std::vector<std::vector<std::uint8_t>>;

Chunks Decode(std::span<const std::uint8_t> text, std::size_t piece,
              skerrow::SentenceCounts& counts) {
    skerrow::SentenceDecoder decoder;
    Chunks chunks;
    const auto keep = [&](std::span<const std::uint8_t> chunk) {
        chunks.emplace_back(chunk.begin(), chunk.end());
    };
    for (std::size_t at = 0; at < text.size(); at += piece) {
        decoder.Feed(text.subspan(at, std::min(piece, text.size() - at)), keep);
    }
    decoder.Finish(keep);
    counts = decoder.Counts();
    return chunks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::span<const std::uint8_t> text(data + 1, size - 1);
    skerrow::SentenceCounts whole;
    skerrow::SentenceCounts pieces;
    const Chunks chunks = Decode(text, text.size() + 1, whole);
    if (Decode(text, piece, pieces) != chunks || !(pieces == whole)) std::abort();
    if (whole.stalk + whole.psmdst != chunks.size()) std::abort();

    skerrow::LogTextWriter log;
    skerrow::ReceivePipeline pipeline(log, skerrow::TextLocale{});
    for (const auto& chunk : chunks) {
        const std::vector<skerrow::ReceivedByte> bytes = skerrow::DecodeMarkedStream(chunk);
        if (bytes.empty() || bytes.size() > skerrow::kMaxDatagramLength) std::abort();
        if (!bytes.front().parityError) std::abort();
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            if (bytes[i].parityError) std::abort();
        }
        pipeline.Feed(chunk);
    }
    pipeline.Finish();
    return 0;
}
