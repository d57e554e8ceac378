/*
 * Plays a file of line edges back as characters. Read takes a block of the file only once every
 * character decoded so far has been handed on; the block becomes edge records, the records become
 * the marked stream, and DeliverDue passes on one chunk per character. marked_, starts_ and
 * firstBytes_ describe the same characters and are emptied together, with nextCharacter_ as the
 * place reached in them. A bad line is kept in failure_ until the characters before it are
 * delivered.
 */
#include "sources/edge_file_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sources/marked_characters.h"

namespace skerrow {
namespace {

constexpr std::string_view kPrefix = "edges:";

}  // namespace

EdgeFileSource::EdgeFileSource(SourceRequest request)
    : request_(std::move(request)), decoder_(request_.inversion) {
    // "edges:bus.txt" and "bus.txt" both give the path "bus.txt". request_ is used because the
    // parameter has been moved from.
    path_ = request_.name.substr(request_.name.starts_with(kPrefix) ? kPrefix.size() : 0);
    decoder_.SetCharacterTimes(&starts_);
}

bool EdgeFileSource::Open() {
    if (request_.from || request_.to) {
        Fail("--from and --to go with a timed recording, not an edge file", true);
        return false;
    }
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        Fail("cannot open " + path_ + ": " + std::strerror(errno));
        return false;
    }
    startMicros_ = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    return true;
}

void EdgeFileSource::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

SourceTraits EdgeFileSource::Traits() const {
    SourceTraits traits;
    traits.grouping = request_.eventsGiven ? request_.events : EventGrouping::Byte;
    traits.header = RecordingHeader{startMicros_, request_.name, "edge file"};
    return traits;
}

SourceWait EdgeFileSource::NextWait() const {
    if (nextCharacter_ < starts_.size() && request_.pace > 0) {
        return {-1, DueTime(starts_[nextCharacter_])};
    }
    return {};
}

// Needs firstNs_ set and a pace above 0. At pace 2, a character 3 s after the first edge falls due
// 1.5 s after playStart_.
std::chrono::steady_clock::time_point EdgeFileSource::DueTime(std::int64_t startNs) const {
    const double seconds = static_cast<double>(startNs - *firstNs_) / 1e9 / request_.pace;
    return playStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
}

void EdgeFileSource::Decode(bool end) {
    const std::size_t before = marked_.size();
    for (const EdgeRecord& record : records_) {
        // The first edge ties the file's time to the steady clock, once for the whole run; records
        // of other kinds do not set it.
        if (record.kind == EdgeRecord::Kind::Edge && !firstNs_) {
            firstNs_ = record.edge.timeNs;
            playStart_ = std::chrono::steady_clock::now();
        }
    }
    decoder_.Feed(records_, marked_);
    records_.clear();
    if (end) decoder_.Finish(marked_);
    MarkedCharacterStarts(marked_, before, firstBytes_);
}

BusSource::Status EdgeFileSource::Read(const Deliver& deliver) {
    if (nextCharacter_ == starts_.size() && !endOfInput_ && failure_.empty()) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got < 0) {
            if (errno == EINTR) return Status::Reading;
            return Fail("cannot read " + path_ + ": " + std::strerror(errno));
        }
        bool good = true;
        if (got == 0) {
            endOfInput_ = true;
            good = reader_.Finish(records_);
        } else {
            good = reader_.Feed(std::string_view(buffer_.data(), static_cast<std::size_t>(got)),
                                records_);
        }
        // Only noted here: returning at once would drop the good characters decoded from the same
        // block.
        if (!good) failure_ = path_ + ": " + reader_.Error();
        // After a bad line the character in progress is not finished: only
        // what the good lines hold is handed on.
        Decode(endOfInput_ && good);
    }
    if (!DeliverDue(deliver)) return Status::Reading;
    if (nextCharacter_ < starts_.size()) return Status::Reading;
    if (!failure_.empty()) return Fail(failure_);
    return endOfInput_ ? Status::Ended : Status::Reading;
}

bool EdgeFileSource::DeliverDue(const Deliver& deliver) {
    std::size_t end = starts_.size();
    if (request_.pace > 0) {
        const auto now = std::chrono::steady_clock::now();
        end = nextCharacter_;
        while (end < starts_.size() && DueTime(starts_[end]) <= now) ++end;
    }
    if (end == nextCharacter_) return true;
    // A chunk per character at its time, as a port reading each character
    // as it arrives delivers them, whatever the grouping of the reader.
    bool more = true;
    const auto wall = std::chrono::system_clock::now();
    // A false from deliver stops the loop after the counter has moved on, so the character just
    // given counts as delivered and the next call starts with the one after it.
    for (; more && nextCharacter_ < end; ++nextCharacter_) {
        // For the marked bytes 84 FF 00 A5 the starts are 0 and 1: the first chunk is 84, the
        // second is FF 00 A5, which runs to the end of marked_.
        const std::size_t fromByte = firstBytes_[nextCharacter_];
        const std::size_t toByte = nextCharacter_ + 1 < firstBytes_.size()
                                       ? firstBytes_[nextCharacter_ + 1]
                                       : marked_.size();
        more = deliver({std::span(marked_).subspan(fromByte, toByte - fromByte),
                        BusTime(starts_[nextCharacter_] - *firstNs_),
                        wall,
                        {}});
    }
    // Emptied only when all are delivered, because the stored positions point into marked_.
    // firstNs_ stays, so the next block keeps the same time scale.
    if (nextCharacter_ == starts_.size()) {
        marked_.clear();
        starts_.clear();
        firstBytes_.clear();
        nextCharacter_ = 0;
    }
    return more;
}

std::string EdgeFileSource::Health() const {
    std::string text = WireLine(decoder_.Statistics());
    for (const std::string& hint : WireHints(decoder_.Statistics())) text += "\n  " + hint;
    return text;
}

}  // namespace skerrow
