#include "seatalk/series/recording_series.h"

#include <algorithm>

namespace skerrow {
namespace {

// 11 bits a character at 4800 baud.
constexpr double kSecondsPerCharacter = 11.0 / 4800.0;

// The length of the character at `at` of a marked stream: FF 00 X (a byte
// with its mark) and FF FF (a data byte FF) are one character each.
std::size_t CharacterLength(std::span<const std::uint8_t> marked, std::size_t at) {
    if (marked[at] != 0xFF) return 1;
    return at + 1 < marked.size() && marked[at + 1] == 0x00 ? 3 : 2;
}

// A bare stream is fed in pieces of this many characters, each at its time.
constexpr std::uint64_t kBarePieceCharacters = 64;

}  // namespace

RecordingSeries::RecordingSeries(SeriesSet& series, double bareStartSeconds)
    : series_(series), bareStart_(bareStartSeconds), time_(bareStartSeconds) {}

void RecordingSeries::Feed(std::span<const std::uint8_t> bytes) {
    reader_.Feed(bytes);
    Drain();
}

void RecordingSeries::Finish() {
    reader_.Finish();
    Drain();
    if (pipeline_) pipeline_->Finish();
}

void RecordingSeries::Drain() {
    if (!error_.empty()) return;
    using Kind = RecordingReader::Kind;
    const Kind kind = reader_.GetKind();
    if (kind == Kind::Undecided || (kind == Kind::Timed && !reader_.Header())) return;
    if (kind == Kind::Damaged) {
        error_ = reader_.Error();
        return;
    }
    if (!pipeline_) {
        // Timed chunks are reads as they came; a bare stream a byte an event.
        pipeline_ = std::make_unique<ReceivePipeline>(
            *this, TextLocale{},
            kind == Kind::Timed ? EventGrouping::PerRead : EventGrouping::Byte);
        // Only the datagrams are wanted: no trace, readings or hex columns.
        pipeline_->SetLogOptions({0, 0, 0});
        pipeline_->SetReadingsWanted(false);
    }
    if (kind == Kind::Timed) {
        const std::int64_t startMicros = reader_.Header()->startMicros;
        if (!clock_) clock_.emplace(startMicros);
        while (auto chunk = reader_.Next()) {
            // On the replay's clock, which goes on where recordings joined
            // out of order go back: plotted times only go forward.
            const std::optional<std::int64_t> run = clock_->RunTime(chunk->offsetMicros);
            if (!run) {
                error_ = "the recording is damaged: its spans of times run past the year 2200";
                return;
            }
            time_ = static_cast<double>(startMicros + *run) / 1e6;
            pipeline_->Feed(chunk->bytes);
        }
        if (reader_.GetKind() == Kind::Damaged) error_ = reader_.Error();
        return;
    }
    const std::vector<std::uint8_t> bare = reader_.TakeBare();
    const std::span<const std::uint8_t> stream(bare);
    std::size_t pieceStart = 0;
    std::uint64_t pieceCharacters = 0;
    for (std::size_t at = 0; at < stream.size();) {
        at = std::min(stream.size(), at + CharacterLength(stream, at));
        if (++pieceCharacters < kBarePieceCharacters && at < stream.size()) continue;
        time_ = bareStart_ + static_cast<double>(bareCharacters_) * kSecondsPerCharacter;
        pipeline_->Feed(stream.subspan(pieceStart, at - pieceStart));
        bareCharacters_ += pieceCharacters;
        pieceStart = at;
        pieceCharacters = 0;
    }
}

}  // namespace skerrow
