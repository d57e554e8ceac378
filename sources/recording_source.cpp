/*
 * Replays captured input from a file or standard input, which may hold sentences, a timed
 * recording or a bare marked stream. The first bytes decide which: Take gathers them until they
 * do, then sends everything to text_ or to reader_. Read works in two stages: once the kind is
 * known, Begin checks the options and returns without delivering, so that the caller can take the
 * traits; later calls deliver. A paced chunk waits in held_ until it falls due, and no more input
 * is read meanwhile.
 */
#include "sources/recording_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "seatalk/sentences/sentence_detection.h"

namespace skerrow {
namespace {

BusTime SteadyNow() {
    return std::chrono::duration_cast<BusTime>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

RecordingSource::RecordingSource(SourceRequest request) : request_(std::move(request)) {}

bool RecordingSource::Open() {
    if (FromStandardInput()) {
        fd_ = STDIN_FILENO;
    } else {
        fd_ = ::open(request_.name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            Fail("cannot open " + request_.name + ": " + std::strerror(errno));
            return false;
        }
    }
    bareStart_ = SteadyNow();
    return true;
}

void RecordingSource::Close() {
    if (fd_ >= 0 && !FromStandardInput()) ::close(fd_);
    fd_ = -1;
}

std::string RecordingSource::Health() const {
    if (!Sentences()) return {};
    return SentenceHealthLine(decoder_.Counts()) + "\n" + std::string(kSentenceSourceNote);
}

// Depends on what Read has found: before Begin the start time is not yet set, and a timed
// recording's header exists only once enough input has been read.
SourceTraits RecordingSource::Traits() const {
    SourceTraits traits;
    const bool timed = Timed();
    traits.grouping = timed && !request_.eventsGiven ? EventGrouping::PerRead : request_.events;
    traits.live = false;
    traits.endsStream = true;
    traits.steadyClock = !timed && FromStandardInput();
    // A copy of a timed recording keeps its start, port and times.
    traits.header = timed ? *reader_.Header() : RecordingHeader{startMicros_, request_.name, ""};
    // A sentence a chunk, as a converter's live sources deliver them.
    if (Sentences() && !request_.eventsGiven) traits.grouping = EventGrouping::PerRead;
    traits.origin = traits.steadyClock ? bareStart_ : BusTime{};
    return traits;
}

SourceWait RecordingSource::NextWait() const {
    // A held chunk comes first, because it needs only time, not input. buffered_ means that bytes
    // already read wait for delivery, so waiting on the descriptor could stall although there is
    // data.
    if (held_) return {-1, dueAt_};
    if (endOfInput_ || buffered_) return {};
    return {fd_, std::nullopt};
}

bool RecordingSource::ReadMore(Status& failure) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0) {
        // A signal: the read loop looks at it and reads again.
        if (errno == EINTR) return true;
        failure = Fail("cannot read " + request_.name + ": " + std::strerror(errno));
        return false;
    }
    if (got == 0) {
        // Nothing but blanks, or nothing at all: not sentences.
        if (!sentences_) Take({});
        // Finishes only the reader that was fed; the sentence decoder gets its Finish in
        // DeliverSentences, where there is a receiver for what it still holds.
        if (!Sentences()) reader_.Finish();
        endOfInput_ = true;
    } else {
        Take(std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(got)));
    }
    return true;
}

void RecordingSource::Take(std::span<const std::uint8_t> bytes) {
    std::span<const std::uint8_t> start = bytes;
    // sentences_ has three states: empty while undecided, then true or false. This tests whether
    // it is set, not its value.
    if (!sentences_) {
        // Blanks and line ends alone decide nothing: they are held until a
        // byte that does, or the end of the input.
        undecided_.insert(undecided_.end(), bytes.begin(), bytes.end());
        sentences_ = LooksLikeSentences(undecided_);
        if (!sentences_ && !bytes.empty()) return;
        if (!sentences_) sentences_ = false;
        // Everything gathered goes on, not just the last read: if a first read brought only "\r\n"
        // and the second one decided, both are passed.
        start = undecided_;
    }
    if (*sentences_) {
        text_.insert(text_.end(), start.begin(), start.end());
    } else {
        reader_.Feed(start);
    }
    // Cleared last, because `start` may be a view into undecided_.
    undecided_.clear();
    undecided_.shrink_to_fit();
}

BusSource::Status RecordingSource::DeliverSentences(const Deliver& deliver) {
    const bool wire = !FromStandardInput();
    // All sentences of one read share its times. A file has no arrival time, hence the empty bus
    // time; for standard input the moment of reading is used.
    const ReadChunk read{
        {}, wire ? std::nullopt : std::optional(SteadyNow()), std::chrono::system_clock::now(), {}};
    bool stopped = false;
    const auto deliverChunk = [&](std::span<const std::uint8_t> chunk) {
        if (stopped) return;
        ReadChunk each = read;
        each.bytes = chunk;
        stopped = !deliver(each);
    };
    decoder_.Feed(text_, deliverChunk);
    text_.clear();
    // After a refusal, Finish is left to the next call, which then finds text_ empty and can end
    // the stream.
    if (stopped) return Status::Reading;
    if (endOfInput_) {
        decoder_.Finish(deliverChunk);
        return Status::Ended;
    }
    return Status::Reading;
}

BusSource::Status RecordingSource::Read(const Deliver& deliver) {
    if (!held_ && !endOfInput_ && !buffered_) {
        Status failure{};
        if (!ReadMore(failure)) return failure;
    }
    buffered_ = false;
    if (Sentences()) {
        if (started_) return DeliverSentences(deliver);
        return Begin(" holds a converter's sentences, without times");
    }
    if (!sentences_ && !endOfInput_) return Status::Reading;
    const auto kind = reader_.GetKind();
    if (!started_) {
        if (kind == RecordingReader::Kind::Damaged) {
            return Fail(request_.name + ": " + reader_.Error());
        }
        // A timed recording can be recognised before its whole header has arrived; starting then
        // would leave Traits without a header to copy.
        if (kind == RecordingReader::Kind::Undecided || (Timed() && !reader_.Header())) {
            return endOfInput_ ? Status::Ended : Status::Reading;
        }
        return Begin(Timed() ? nullptr : " is a bare marked stream without times");
    }
    const Status status = Timed() ? DeliverTimed(deliver) : DeliverBare(deliver);
    if (status != Status::Reading) return status;
    if (reader_.GetKind() == RecordingReader::Kind::Damaged) {
        return Fail(request_.name + ": " + reader_.Error());
    }
    if (endOfInput_ && !held_) {
        if (Timed() && reader_.UnreadBytes() > 0) {
            Note(request_.name + ": the last " + std::to_string(reader_.UnreadBytes()) +
                 " bytes are a chunk cut short (the recording was interrupted); left out");
        }
        return Timed() ? EndOfSelection() : Status::Ended;
    }
    return Status::Reading;
}

// The read that told what the input is: input without times (named by
// `withoutTimes`) refuses --pace, --from and --to; otherwise the run starts
// now, and takes the traits before the first chunk.
BusSource::Status RecordingSource::Begin(const char* withoutTimes) {
    if (withoutTimes && (request_.pace > 0 || request_.from || request_.to)) {
        return Fail(
            request_.name + withoutTimes + "; --pace, --from and --to need a timed recording",
            true);
    }
    startMicros_ = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    started_ = true;
    // The bytes that revealed the kind are still undelivered; this makes the next Read hand them
    // out before it reads more.
    buffered_ = true;
    return Status::Reading;
}

BusSource::Status RecordingSource::DeliverBare(const Deliver& deliver) {
    const std::vector<std::uint8_t> chunk = reader_.TakeBare();
    if (chunk.empty()) return Status::Reading;
    const bool wire = !FromStandardInput();
    ReadChunk read{chunk,
                   wire ? std::nullopt : std::optional(SteadyNow()),
                   std::chrono::system_clock::now(),
                   {}};
    // Replayed a byte per event, the stream stands for a port reading each
    // character as it arrives, and is recorded so.
    if (request_.events == EventGrouping::Byte) {
        // From a file, each character's offset is worked out from its place in the chunk; from
        // standard input all characters share the time of the read, so the offset is zero.
        if (wire) {
            read.characterOffset = [](std::size_t n) { return WireTime(n); };
        } else {
            read.characterOffset = [](std::size_t) { return BusTime{}; };
        }
    }
    deliver(read);
    return Status::Reading;
}

// Absolute moments become offsets from the recording's start: with a start of 1,000,000
// microseconds, 4,500,000 gives 3,500,000. Relative ones are offsets already.
std::int64_t RecordingSource::OffsetOf(const RecordingMoment& moment) const {
    return moment.absolute ? moment.micros - reader_.Header()->startMicros : moment.micros;
}

// A selection that matches nothing is an error, not an empty success. The offsets are in
// microseconds, so an earliestAt_ of 250,000 is printed as 0.250 s.
BusSource::Status RecordingSource::EndOfSelection() {
    if (selectedAny_ || (!request_.from && !request_.to)) return Status::Ended;
    if (!clock_ || !clock_->Previous())
        return Fail(request_.name + ": --from and --to select nothing: it holds no chunk");
    char span[96];
    std::snprintf(span, sizeof span, "its chunks lie from %.3f s to %.3f s after its start",
                  static_cast<double>(earliestAt_) / 1e6, static_cast<double>(latestAt_) / 1e6);
    return Fail(request_.name + ": --from and --to select nothing: " + span);
}

std::chrono::steady_clock::time_point RecordingSource::DueTime(std::uint64_t offsetMicros) {
    const auto at = static_cast<std::int64_t>(offsetMicros);
    // The first chunk played, not the start of the recording, fixes the scale, so --from causes no
    // initial wait. At pace 2, with the first chunk at 10 s, one at 16 s is due 3 s after
    // playStart_.
    if (!firstPlayed_) {
        firstPlayed_ = at;
        playStart_ = std::chrono::steady_clock::now();
    }
    // A long recording played slowly lies further ahead than the clock counts
    // (2^63 ns); beyond a century the wait is as good as for ever.
    const double micros = std::min(static_cast<double>(at - *firstPlayed_) / request_.pace, 3.2e15);
    return playStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double, std::micro>(micros));
}

BusSource::Status RecordingSource::DeliverTimed(const Deliver& deliver) {
    const auto start = reader_.Header()->startMicros;
    while (true) {
        std::optional<RecordedChunk> chunk = std::move(held_);
        held_.reset();
        if (!chunk) chunk = reader_.Next();
        if (!chunk) return Status::Reading;
        // `at` is the offset as recorded and may go backwards; it serves the selection and the
        // wall-clock time. runAt, which comes from clock_, serves the pacing and the bus time.
        const std::int64_t at = chunk->offsetMicros;
        if (!clock_) clock_.emplace(start);
        const std::optional<std::int64_t> run = clock_->RunTime(at);
        // Noted before the selection tests, so EndOfSelection can state the range of the chunks
        // looked through, including those skipped.
        earliestAt_ = std::min(earliestAt_, at);
        latestAt_ = std::max(latestAt_, at);
        if (!run) {
            return Fail(request_.name +
                        ": the recording is damaged: its spans of times (each begun by a time "
                        "going backwards) run past the year 2200");
        }
        const std::int64_t runAt = *run;
        // Every span is looked through: a later one may hold times in range.
        if (request_.from && at < OffsetOf(*request_.from)) continue;
        if (request_.to && at > OffsetOf(*request_.to)) continue;
        selectedAny_ = true;
        if (request_.pace > 0) {
            const auto due = DueTime(static_cast<std::uint64_t>(runAt));
            if (due > std::chrono::steady_clock::now()) {
                held_ = std::move(chunk);
                dueAt_ = due;
                return Status::Reading;
            }
        }
        const ReadChunk read{
            chunk->bytes,
            std::chrono::duration_cast<BusTime>(std::chrono::microseconds(runAt)),
            std::chrono::system_clock::time_point(std::chrono::microseconds(start + at)),
            {}};
        // The chunk just given counts as delivered; those after it stay in reader_ for a later
        // call.
        if (!deliver(read)) return Status::Reading;
    }
}

}  // namespace skerrow
