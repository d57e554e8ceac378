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
        const double start = static_cast<double>(reader_.Header()->startMicros) / 1e6;
        while (auto chunk = reader_.Next()) {
            time_ = start + static_cast<double>(chunk->offsetMicros) / 1e6;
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
