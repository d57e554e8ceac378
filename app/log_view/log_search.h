#pragma once

// Finding a text in the log in small steps, so that the window stays
// responsive on a log of hundreds of MB while the bus keeps appending.
//
// Each step reads one slice of the log through LogBuffer's public interface
// (plus the needle's length less one byte of overlap, so that a match across
// two slices is not missed) and searches it. The log only grows at its end, so
// a forward search that reaches the end simply goes on as more text arrives:
// a line appended after the search started is found. Only whole matches count:
// a match must lie in text that has already been appended.
//
// Case-insensitive search folds ASCII letters; the log's own text is ASCII.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/log_view/log_buffer.h"

namespace skerrow {

struct LogMatch {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool operator==(const LogMatch&) const = default;
};

class LogSearch {
public:
    enum class Direction { kForward, kBackward };
    enum class State {
        kIdle,      // nothing to search for
        kRunning,   // more of the log to read
        kFound,     // match() holds the match
        kNotFound,  // the whole log read; forward searches resume on new text
    };

    static constexpr std::size_t kDefaultSliceBytes = std::size_t{1} << 20;

    explicit LogSearch(std::size_t sliceBytes = kDefaultSliceBytes);

    // Starts a search for `needle`. A forward search looks at matches that
    // start at or after `from`, then wraps around to the start of the log; a
    // backward search looks at matches that start before `from`, then wraps
    // around from the end of the log.
    void start(const LogBuffer& buffer, std::string needle, bool matchCase, Direction direction,
               std::uint64_t from);
    // Reads at most one slice. Returns the state after it.
    State step(const LogBuffer& buffer);
    // Forgets the search (the log was cleared, or the find bar closed).
    void reset();

    State state() const { return state_; }
    const std::optional<LogMatch>& match() const { return match_; }
    const std::string& needle() const { return needle_; }
    // A search that found nothing goes on when text arrives after what it read.
    bool hasNewText(const LogBuffer& buffer) const;

private:
    std::optional<std::uint64_t> findIn(std::string& slice, std::uint64_t sliceBegin,
                                        std::uint64_t firstStart, std::uint64_t lastStart,
                                        bool last) const;
    void stepForward(const LogBuffer& buffer);
    void stepBackward(const LogBuffer& buffer);
    void found(std::uint64_t start);

    std::size_t sliceBytes_;
    std::string needle_;
    bool matchCase_ = false;
    Direction direction_ = Direction::kForward;
    State state_ = State::kIdle;
    std::optional<LogMatch> match_;

    // Forward: the pass from origin_ to the end of the text, then (wrapped)
    // the starts before origin_; next_ is the first start not yet checked.
    // Backward: the starts before origin_ from the top down, then (wrapped)
    // those from the end of the text down to origin_; next_ is one past the
    // last start not yet checked.
    std::uint64_t origin_ = 0;
    std::uint64_t next_ = 0;
    bool wrapped_ = false;
    // The first start that a pass which reached the end of the text did not
    // check: where a search that found nothing resumes on new text.
    std::uint64_t readTo_ = 0;
    std::string slice_;
};

}  // namespace skerrow
