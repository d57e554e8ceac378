#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "monitor/bus_source.h"
#include "monitor/source_request.h"
#include "seatalk/recording/recording_reader.h"
#include "seatalk/recording/span_clock.h"
#include "seatalk/sentences/sentence_decoder.h"

namespace skerrow {

// A recording as a bus source, from a file or standard input ("-"), read with
// read(2) so that a live stream through a pipe is delivered as it arrives.
// Ready once its first bytes tell whether it is timed. A timed recording
// delivers its chunks with their recorded times, only those between --from
// and --to, at the recording's pace scaled by --pace or as fast as possible.
// A time earlier than the one before starts a new span (recordings joined end
// to end): --from and --to select in every span, and the run's clock (rates,
// ages, pace, a copy's times) goes on from the span before; --json keeps the
// recorded times.
// A bare marked stream has no times: from a file it runs on the time its
// characters take on the wire; standard input may be live, so it runs on the
// steady clock. A converter's sentences ($STALK, $PSMDST: the first non-empty
// line begins with '$', '!' or '\') are decoded into a chunk a datagram, as
// fast as possible, on the same clocks as a bare stream.
class RecordingSource final : public BusSource {
public:
    explicit RecordingSource(SourceRequest request);
    ~RecordingSource() override { Close(); }

    bool Open() override;
    bool Ready() const override { return started_; }
    SourceTraits Traits() const override;
    SourceWait NextWait() const override;
    Status Read(const Deliver& deliver) override;
    void Close() override;
    // For a converter's sentences: their counts (see SentenceHealthLine).
    std::string Health() const override;

private:
    bool Timed() const { return !Sentences() && reader_.GetKind() == RecordingReader::Kind::Timed; }
    bool Sentences() const { return sentences_.value_or(false); }
    // Hands what was read to the recording reader or the sentence decoder,
    // once the first bytes have told which.
    void Take(std::span<const std::uint8_t> bytes);
    Status DeliverSentences(const Deliver& deliver);
    Status Begin(const char* withoutTimes);
    bool FromStandardInput() const { return request_.name == "-"; }
    // Reads once more from the descriptor; false with the failure set.
    bool ReadMore(Status& failure);
    Status DeliverBare(const Deliver& deliver);
    Status DeliverTimed(const Deliver& deliver);
    // Where a --from or --to lies in the recording.
    std::int64_t OffsetOf(const RecordingMoment& moment) const;
    std::chrono::steady_clock::time_point DueTime(std::uint64_t offsetMicros);
    // The end of a timed recording: Ended, or Failed when --from and --to
    // were given and selected nothing of it.
    Status EndOfSelection();

    SourceRequest request_;
    int fd_ = -1;
    RecordingReader reader_;
    bool started_ = false;
    bool endOfInput_ = false;
    // Whether a chunk lay between --from and --to, and the earliest and
    // latest time read, to say where the recording lies when none did.
    bool selectedAny_ = false;
    std::int64_t earliestAt_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t latestAt_ = std::numeric_limits<std::int64_t>::min();
    // The run's clock over the spans of the recorded times.
    std::optional<SpanClock> clock_;
    // The next timed chunk, taken from the reader but not due yet.
    std::optional<RecordedChunk> held_;
    std::chrono::steady_clock::time_point dueAt_;
    // What the read that decided the kind brought waits in the reader.
    bool buffered_ = false;
    std::optional<std::int64_t> firstPlayed_;
    std::chrono::steady_clock::time_point playStart_;
    BusTime bareStart_{};
    std::int64_t startMicros_ = 0;
    std::array<std::uint8_t, 65536> buffer_{};
    // Whether the input is sentences; unknown while it held only blanks.
    std::optional<bool> sentences_;
    std::vector<std::uint8_t> undecided_;
    // Sentences read and not yet decoded.
    std::vector<std::uint8_t> text_;
    SentenceDecoder decoder_;
};

}  // namespace skerrow
