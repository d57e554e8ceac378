/*
 * Turns the edges on a GPIO line into bus characters, in timed batches. Open takes the line and
 * queues its present level as the first record; each Read then drains the waiting events through
 * the parser into records_, and Take writes them to the optional edge file, decodes them and
 * delivers a chunk per character. Event times, the origin and the time given to the decoder are
 * all on the monotonic clock, so they can be compared directly. Open has to succeed before Read.
 */
#include "sources/gpio_source.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "seatalk/edges/edge_file.h"
#include "sources/marked_characters.h"

namespace skerrow {
namespace {

constexpr std::string_view kPrefix = "gpio:";

// The events' clock: CLOCK_MONOTONIC, which is also the steady clock's.
std::int64_t MonotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast comes before the multiplication, so the product is computed in 64 bits even where
    // time_t has 32.
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// write may take only part of the text, so the loop goes on from what was taken. On false, errno
// still holds the reason, which Take puts in its message.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

GpioSource::GpioSource(SourceRequest request)
    : request_(std::move(request)), decoder_(request_.inversion) {
    decoder_.SetCharacterTimes(&starts_);
}

GpioSource::~GpioSource() {
    Close();
}

bool GpioSource::Open() {
    if (request_.pace > 0 || request_.from || request_.to) {
        Fail("--pace, --from and --to go with a file as SOURCE, not a GPIO pin", true);
        return false;
    }
    // Relies on the name beginning with the prefix: "gpio:GPIO4" leaves "GPIO4".
    const std::string lineText = request_.name.substr(kPrefix.size());
    const auto id = ParseGpioLineId(lineText);
    if (!id) {
        Fail("\"" + lineText +
                 "\" names no GPIO line: give its name (gpio:GPIO4) or chip and "
                 "offset (gpio:gpiochip0:4)",
             true);
        return false;
    }
    std::string error;
    if (!line_.Open(*id, request_.bias, error)) {
        Fail(error);
        return false;
    }
    std::uint8_t level = 0;
    std::int64_t nowNs = 0;
    if (!line_.ReadLevel(level, nowNs, error)) {
        Fail(error);
        // The line is already held at this point, so it has to be given back before Open reports
        // failure.
        Close();
        return false;
    }
    origin_ = BusTime(nowNs);
    startMicros_ = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    if (request_.recordEdges) {
        // O_TRUNC empties an existing file at once; the header waits in recordText_ and reaches
        // the file with the first batch.
        recordFd_ =
            ::open(request_.recordEdges->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (recordFd_ < 0) {
            Fail("cannot write the edges to " + *request_.recordEdges + ": " +
                 std::strerror(errno));
            Close();
            return false;
        }
        AppendEdgeFileHeader(recordText_);
    }
    nextRead_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadIntervalMs);
    // The level the pin has now is where the decoder starts.
    records_.push_back({EdgeRecord::Kind::Edge, {nowNs, level}, 0});
    return true;
}

void GpioSource::Close() {
    line_.Close();
    if (recordFd_ >= 0) ::close(recordFd_);
    recordFd_ = -1;
}

SourceTraits GpioSource::Traits() const {
    SourceTraits traits;
    traits.grouping = EventGrouping::Byte;
    traits.live = true;
    traits.endsStream = false;
    traits.steadyClock = true;
    traits.header = RecordingHeader{startMicros_, request_.name, line_.Description()};
    traits.origin = origin_;
    return traits;
}

SourceWait GpioSource::NextWait() const {
    // On a timer, not on the descriptor: a wake-up per edge would cost some
    // 2,400 a second on a loaded bus, a batch every 100 ms ten.
    return {-1, nextRead_};
}

BusSource::Status GpioSource::Read(const Deliver& deliver) {
    // Set before the work, so the interval runs from the start of one read to the start of the
    // next and the time spent delivering does not add to it.
    nextRead_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadIntervalMs);
    std::string error;
    bytes_.clear();
    if (!line_.ReadWaiting(bytes_, error)) return Fail(error);
    parser_.Feed(bytes_, records_);
    return Take(MonotonicNs(), deliver);
}

BusSource::Status GpioSource::Take(std::int64_t nowNs, const Deliver& deliver) {
    // Written before decoding, so the file also gets the edges of a batch that completes no
    // character. The first batch includes the starting level queued by Open.
    if (recordFd_ >= 0) {
        for (const EdgeRecord& record : records_) {
            if (record.kind == EdgeRecord::Kind::Lost) {
                AppendLostLine(recordText_, record.lost);
            } else {
                AppendEdgeLine(recordText_, record.edge);
            }
        }
        if (!WriteAll(recordFd_, recordText_)) {
            return Fail("writing the edges to " + *request_.recordEdges + ": " +
                        std::strerror(errno));
        }
        recordText_.clear();
    }
    marked_.clear();
    starts_.clear();
    decoder_.Feed(records_, marked_);
    records_.clear();
    // An idle line gives no edges, so a character whose last bits stay at one level has no edge to
    // end it; telling the decoder the time lets it be completed.
    decoder_.Advance(nowNs, marked_);
    if (starts_.empty()) return Status::Reading;
    // A chunk per character at its time, as a port reading each character
    // as it arrives delivers them.
    firstBytes_.clear();
    MarkedCharacterStarts(marked_, 0, firstBytes_);
    const auto wall = std::chrono::system_clock::now();
    for (std::size_t i = 0; i < firstBytes_.size() && i < starts_.size(); ++i) {
        const std::size_t toByte = i + 1 < firstBytes_.size() ? firstBytes_[i + 1] : marked_.size();
        if (!deliver({std::span(marked_).subspan(firstBytes_[i], toByte - firstBytes_[i]),
                      BusTime(starts_[i]),
                      wall,
                      {}})) {
            break;
        }
    }
    return Status::Reading;
}

std::string GpioSource::Health() const {
    std::string text = WireLine(decoder_.Statistics());
    for (const std::string& hint : WireHints(decoder_.Statistics())) text += "\n  " + hint;
    return text;
}

}  // namespace skerrow
