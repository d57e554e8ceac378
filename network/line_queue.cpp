/*
 * Holds the waiting lines as one run of bytes with a parallel list of lengths, so both must change
 * together. Push makes room by dropping whole lines, while Pending and Consume work on the front
 * line, possibly in pieces.
 */
#include "network/line_queue.h"

#include <algorithm>

namespace skerrow {

void BoundedLineQueue::Push(std::string_view line) {
    const std::size_t cost = line.size() + kLineOverhead;
    // Checked first, so that a line that can never fit does not push out the others.
    if (cost > capacity_) {
        ++dropped_;
        return;
    }
    // The oldest line may be half sent: it stays, or the client would read a
    // garbled sentence. Every later line may go.
    while (ChargedBytes() + cost > capacity_) {
        // With a capacity of 100, an 82-byte line is charged 86, so a 20-byte line at 24 does not
        // fit. The first is dropped if unsent; if it is begun there is no other victim, and the
        // new line is dropped below.
        const std::size_t victim = frontBegun_ ? 1 : 0;
        if (victim >= lengths_.size()) break;
        DropLine(victim);
    }
    if (ChargedBytes() + cost > capacity_) {
        ++dropped_;
        return;
    }
    data_.insert(data_.end(), line.begin(), line.end());
    lengths_.push_back(static_cast<std::uint32_t>(line.size()));
    bytes_ += line.size();
}

void BoundedLineQueue::DropLine(std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) start += lengths_[i];
    const auto first = data_.begin() + static_cast<std::ptrdiff_t>(start);
    data_.erase(first, first + static_cast<std::ptrdiff_t>(lengths_[index]));
    bytes_ -= lengths_[index];
    lengths_.erase(lengths_.begin() + static_cast<std::ptrdiff_t>(index));
    ++dropped_;
}

std::string_view BoundedLineQueue::Pending() {
    if (lengths_.empty()) return {};
    // A line longer than piece_ comes out over several rounds of Pending and Consume.
    const std::size_t n = std::min<std::size_t>(lengths_.front(), piece_.size());
    std::copy_n(data_.begin(), n, piece_.begin());
    return {piece_.data(), n};
}

void BoundedLineQueue::Consume(std::size_t bytes) {
    while (bytes > 0 && !lengths_.empty()) {
        const std::size_t now = std::min<std::size_t>(bytes, lengths_.front());
        data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(now));
        bytes_ -= now;
        bytes -= now;
        lengths_.front() -= static_cast<std::uint32_t>(now);
        // While true, this keeps Push from dropping the rest of a line the client has partly
        // received.
        frontBegun_ = lengths_.front() > 0;
        if (!frontBegun_) lengths_.pop_front();
    }
}

}  // namespace skerrow
