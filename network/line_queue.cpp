#include "network/line_queue.h"

namespace skerrow {

void BoundedLineQueue::Push(std::string line) {
    if (line.size() > capacity_) {
        ++dropped_;
        return;
    }
    // The oldest line may be half sent: it stays, or the client would read a
    // garbled sentence. Every later line may go.
    while (bytes_ + line.size() > capacity_) {
        const std::size_t victim = sentOfFront_ > 0 ? 1 : 0;
        if (victim >= lines_.size()) break;
        bytes_ -= lines_[victim].size();
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(victim));
        ++dropped_;
    }
    if (bytes_ + line.size() > capacity_) {
        ++dropped_;
        return;
    }
    bytes_ += line.size();
    lines_.push_back(std::move(line));
}

std::string_view BoundedLineQueue::Pending() const {
    if (lines_.empty()) return {};
    return std::string_view(lines_.front()).substr(sentOfFront_);
}

void BoundedLineQueue::Consume(std::size_t bytes) {
    while (bytes > 0 && !lines_.empty()) {
        const std::size_t left = lines_.front().size() - sentOfFront_;
        const std::size_t now = bytes < left ? bytes : left;
        sentOfFront_ += now;
        bytes_ -= now;
        bytes -= now;
        if (sentOfFront_ == lines_.front().size()) {
            lines_.pop_front();
            sentOfFront_ = 0;
        }
    }
}

}  // namespace skerrow
