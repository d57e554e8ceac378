// Reading $STALK text as a converter sends it: the simulated bus's datagrams
// written as $STALK sentences with CR LF, fed in 4 KB reads (as a socket or
// serial port hands them on) to the sentence decoder, which splits the lines,
// checks each checksum and marks each datagram. SentenceDecoding stops there;
// SentencesThroughThePipeline also feeds every chunk through the receive
// pipeline into the log's text, as a sentence source does.
//
// bytes_per_second is of sentence text; the goal is 20 MB/s for the decoder.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/output/stalk_sentences.h"
#include "seatalk/sentences/sentence_decoder.h"
#include "seatalk/simulate/bus_generator.h"

namespace {

constexpr std::size_t kReadSize = 4096;

// About 8 MB of $STALK lines from a fully loaded simulated bus.
const std::string& StalkText() {
    static const std::string text = [] {
        skerrow::BusGenerator generator(5);
        std::string out;
        while (out.size() < 8'000'000) {
            for (const auto& datagram : generator.NextSecond()) {
                out += skerrow::StalkSentence(datagram.bytes);
            }
        }
        return out;
    }();
    return text;
}

template <typename OnChunk>
void FeedInReads(skerrow::SentenceDecoder& decoder, const std::string& text, OnChunk&& onChunk) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size(); at += kReadSize) {
        decoder.Feed({bytes + at, std::min(kReadSize, text.size() - at)}, onChunk);
    }
    decoder.Finish(onChunk);
}

void SentenceDecoding(benchmark::State& state) {
    const std::string& text = StalkText();
    std::size_t markedBytes = 0;
    for (auto _ : state) {
        skerrow::SentenceDecoder decoder;
        FeedInReads(decoder, text,
                    [&](std::span<const std::uint8_t> chunk) { markedBytes += chunk.size(); });
        benchmark::DoNotOptimize(markedBytes);
        if (decoder.Counts().stalk == 0) state.SkipWithError("no sentence read");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(SentenceDecoding)->Unit(benchmark::kMillisecond);

void SentencesThroughThePipeline(benchmark::State& state) {
    const std::string& text = StalkText();
    for (auto _ : state) {
        skerrow::SentenceDecoder decoder;
        skerrow::LogTextWriter log;
        skerrow::ReceivePipeline pipeline(log, skerrow::TextLocale{});
        FeedInReads(decoder, text, [&](std::span<const std::uint8_t> chunk) {
            pipeline.Feed(chunk);
            if (log.Text().size() > (1 << 20)) log.Text().clear();
        });
        pipeline.Finish();
        benchmark::DoNotOptimize(log.Text().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(SentencesThroughThePipeline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
