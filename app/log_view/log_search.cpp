/*
 * Finds a needle in the log one slice per step(), in two passes: from the origin to one end of the
 * text, then wrapped around to the origin from the other side. Both directions count in possible
 * match starts, not in bytes read, and each read reaches far enough to hold a whole match at its
 * last start. A search that found nothing remembers the first start it could not check, and step()
 * resumes there once enough text has arrived.
 */
#include "app/log_view/log_search.h"

#include <algorithm>

namespace skerrow {
namespace {

void FoldAsciiCase(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

}  // namespace

LogSearch::LogSearch(std::size_t sliceBytes) : sliceBytes_(std::max<std::size_t>(sliceBytes, 1)) {}

void LogSearch::start(const LogBuffer& buffer, std::string needle, bool matchCase,
                      Direction direction, std::uint64_t from) {
    reset();
    if (needle.empty()) return;
    needle_ = std::move(needle);
    matchCase_ = matchCase;
    if (!matchCase_) FoldAsciiCase(needle_);
    direction_ = direction;
    origin_ = std::min(from, buffer.size());
    next_ = origin_;
    state_ = State::kRunning;
}

void LogSearch::reset() {
    needle_.clear();
    state_ = State::kIdle;
    match_.reset();
    wrapped_ = false;
    origin_ = next_ = readTo_ = 0;
    slice_.clear();
    slice_.shrink_to_fit();
}

// A needle of 3 bytes with readTo_ at 98 needs a size of at least 101 before one more start can
// hold a whole match.
bool LogSearch::hasNewText(const LogBuffer& buffer) const {
    return state_ == State::kNotFound && buffer.size() >= readTo_ + needle_.size();
}

LogSearch::State LogSearch::step(const LogBuffer& buffer) {
    if (state_ == State::kNotFound && hasNewText(buffer)) {
        // Only the text after what was read can hold a match now.
        direction_ = Direction::kForward;
        // With the origin at 0 the wrapped pass has no starts left, so the resumed search ends
        // after the new text.
        origin_ = 0;
        next_ = readTo_;
        wrapped_ = false;
        state_ = State::kRunning;
    }
    if (state_ != State::kRunning) return state_;
    if (direction_ == Direction::kForward) {
        stepForward(buffer);
    } else {
        stepBackward(buffer);
    }
    return state_;
}

// Folds the slice in place when case is ignored; the needle was folded in start(). Starts outside
// firstStart to lastStart, both included, are refused.
std::optional<std::uint64_t> LogSearch::findIn(std::string& slice, std::uint64_t sliceBegin,
                                               std::uint64_t firstStart, std::uint64_t lastStart,
                                               bool last) const {
    if (!matchCase_) FoldAsciiCase(slice);
    const auto from = static_cast<std::size_t>(firstStart - sliceBegin);
    const auto to = static_cast<std::size_t>(lastStart - sliceBegin);
    const std::size_t at = last ? slice.rfind(needle_, to) : slice.find(needle_, from);
    if (at == std::string::npos || at < from || at > to) return std::nullopt;
    return sliceBegin + at;
}

void LogSearch::stepForward(const LogBuffer& buffer) {
    const std::uint64_t n = needle_.size();
    const std::uint64_t size = buffer.size();
    if (!wrapped_) {
        // Starts from next_ on, as far as the text reaches.
        if (next_ + n > size) {
            readTo_ = next_;
            wrapped_ = true;
            next_ = 0;
            return;
        }
        // With slices of 10 bytes and a needle of 3, a read from 0 ends at 12 and checks starts 0
        // to 9; the next one begins at 10.
        const std::uint64_t end = std::min(size, next_ + sliceBytes_ + n - 1);
        slice_.clear();
        buffer.appendTo(next_, end, slice_);
        if (const auto at = findIn(slice_, next_, next_, end - n, false)) return found(*at);
        next_ = end - n + 1;
        return;
    }
    // Wrapped around: starts before origin_.
    if (next_ >= origin_ || next_ + n > size) {
        state_ = State::kNotFound;
        return;
    }
    // No underflow here: the test above leaves origin_ above next_ and size at least n.
    const std::uint64_t lastStart = std::min({origin_ - 1, next_ + sliceBytes_ - 1, size - n});
    slice_.clear();
    buffer.appendTo(next_, lastStart + n, slice_);
    if (const auto at = findIn(slice_, next_, next_, lastStart, false)) return found(*at);
    next_ = lastStart + 1;
}

void LogSearch::stepBackward(const LogBuffer& buffer) {
    const std::uint64_t n = needle_.size();
    const std::uint64_t size = buffer.size();
    // Starts in [floor, next_), read from the top down.
    const std::uint64_t floor = wrapped_ ? origin_ : 0;
    if (next_ <= floor || size < n) {
        if (!wrapped_ && size >= n) {
            wrapped_ = true;
            // One past the last start that fits: 98 for 100 bytes and a needle of 3.
            readTo_ = size - n + 1;
            next_ = readTo_;
            return;
        }
        if (!wrapped_) readTo_ = 0;
        state_ = State::kNotFound;
        return;
    }
    const std::uint64_t lastStart = std::min(next_ - 1, size - n);
    const std::uint64_t low = std::max(floor, next_ > sliceBytes_ ? next_ - sliceBytes_ : 0);
    // Near the end of the text the slice may hold only starts too late for a whole match; then
    // nothing is read and next_ just moves down.
    if (low <= lastStart) {
        slice_.clear();
        buffer.appendTo(low, lastStart + n, slice_);
        if (const auto at = findIn(slice_, low, low, lastStart, true)) return found(*at);
    }
    next_ = low;
}

void LogSearch::found(std::uint64_t start) {
    match_ = LogMatch{start, start + needle_.size()};
    state_ = State::kFound;
}

}  // namespace skerrow
