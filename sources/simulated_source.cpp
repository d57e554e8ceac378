/*
 * A seeded generator deals the datagrams of one bus second at a time, and their times are computed
 * from counters, not read from a clock, so a fast run and a paced one carry the same times.
 * NextWait() turns the next due time into a wait and Read() delivers, dealing a new second when
 * the last is used up. Read() does not check the time itself: the pace depends on the caller
 * waiting first.
 */
#include "sources/simulated_source.h"

#include "seatalk/simulate/marked_stream_writer.h"

namespace skerrow {

bool SimulatedSource::Open() {
    start_ = std::chrono::steady_clock::now();
    startMicros_ = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    return true;
}

SourceTraits SimulatedSource::Traits() const {
    SourceTraits traits;
    traits.grouping = request_.events;
    traits.header = {startMicros_, "SIM", "simulated bus, seed " + std::to_string(request_.seed)};
    return traits;
}

double SimulatedSource::SentSeconds() const {
    // Datagrams follow each other without a gap: after 22 characters of second 3, the next starts
    // at 3 + 22 * kBusSecondsPerCharacter.
    return static_cast<double>(second_) +
           static_cast<double>(characters_) * kBusSecondsPerCharacter;
}

SourceWait SimulatedSource::NextWait() const {
    if (request_.fast || !dealt_) return {};
    // After the last datagram of a second, the next second starts on time.
    const double due = next_ < datagrams_.size() ? SentSeconds() : static_cast<double>(second_ + 1);
    return {-1, start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(due))};
}

bool SimulatedSource::NextSecond() {
    // The first call must not advance, or second 0 would be skipped. With a limit of 2, seconds 0
    // and 1 are dealt and the third call returns false.
    if (dealt_) ++second_;
    if (request_.seconds && second_ >= *request_.seconds) return false;
    datagrams_ = generator_.NextSecond();
    next_ = 0;
    characters_ = 0;
    dealt_ = true;
    return true;
}

bool SimulatedSource::DeliverNext(const Deliver& deliver) {
    const auto& datagram = datagrams_[next_++];
    // Read before characters_ grows, so that it is the datagram's start. The count takes the
    // datagram's own bytes, not the marked form, as only those take time on the bus.
    const double sent = SentSeconds();
    marked_.clear();
    AppendMarkedDatagram(marked_, datagram.bytes);
    characters_ += datagram.bytes.size();
    const auto at = std::chrono::duration_cast<BusTime>(std::chrono::duration<double>(sent));
    // The n-th character's time on the wire, rounded as the datagram's own.
    return deliver({marked_, at, std::chrono::system_clock::now(), [sent, at](std::size_t n) {
                        // Both times are rounded before subtracting, so at plus the offset is
                        // exactly the character's own rounded time, and character 0 has offset 0.
                        return std::chrono::duration_cast<BusTime>(std::chrono::duration<double>(
                                   sent + static_cast<double>(n) * kBusSecondsPerCharacter)) -
                               at;
                    }});
}

BusSource::Status SimulatedSource::Read(const Deliver& deliver) {
    if (!dealt_ || next_ >= datagrams_.size()) {
        if (!NextSecond()) return Status::Ended;
        // A second without datagrams: the next call deals the one after.
        if (datagrams_.empty()) return Status::Reading;
    }
    if (!request_.fast) {
        DeliverNext(deliver);
        return Status::Reading;
    }
    while (next_ < datagrams_.size()) {
        // next_ has already moved past the refused datagram; the rest of the second stays for a
        // later Read().
        if (!DeliverNext(deliver)) break;
    }
    return Status::Reading;
}

}  // namespace skerrow
