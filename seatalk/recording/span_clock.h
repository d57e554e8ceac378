#pragma once

#include <cstdint>
#include <optional>

#include "seatalk/recording/recording_format.h"

namespace skerrow {

// A replay's clock over recorded times that may go backwards (recordings
// joined end to end): a time earlier than the one before starts a new span,
// which goes on from where the span before ended, by the same steps as its
// recorded times. The clock never goes back.
class SpanClock {
public:
    explicit SpanClock(std::int64_t startMicros) : startMicros_(startMicros) {}

    // The clock's time for a chunk recorded at `recorded` microseconds after
    // the start; nullopt when the spans run past the year 2200 (crafted).
    std::optional<std::int64_t> RunTime(std::int64_t recorded) {
        if (previous_ && recorded < *previous_) shift_ += *previous_ - recorded;
        previous_ = recorded;
        const std::int64_t run = recorded + shift_;
        if (run > kLatestRecordingMicros - startMicros_) return std::nullopt;
        return run;
    }
    // The time recorded last, if any.
    const std::optional<std::int64_t>& Previous() const { return previous_; }

private:
    std::int64_t startMicros_;
    std::optional<std::int64_t> previous_;
    std::int64_t shift_ = 0;
};

}  // namespace skerrow
