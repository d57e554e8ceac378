#pragma once

// A copy of a range of the log for the clipboard: the text with '\n' line
// ends, in UTF-8, built a few slices at a time so that the window can go on
// between them (text arrives, the view scrolls and paints). The range must
// stay in the log until the copy ends; text appended meanwhile does not touch
// it, a "Clear log" does (the view drops the copy before clearing).
//
// Every step runs on the window's thread, where find and save read the log
// too: the log is not thread-safe, and a step of a few milliseconds keeps the
// window responsive.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "app/log_view/log_buffer.h"
#include "app/log_view/log_saver.h"

namespace skerrow {

class LogCopy {
public:
    // A step copies at most this many slices' worth of bytes, and stops
    // after its time budget.
    static constexpr std::size_t kSlicesPerStep = 8;
    static constexpr std::int64_t kStepBudgetNs = 8'000'000;
    static constexpr std::int64_t kNoTimeLimit = INT64_MAX;

    LogCopy(std::uint64_t begin, std::uint64_t end, std::size_t sliceBytes);

    // Copies up to kSlicesPerStep slices' worth, for budgetNs at most; true
    // once the whole range is copied. The budget bounds the time the window
    // waits; without one, a selection of one step's worth is always copied
    // in one step.
    bool step(const LogBuffer& buffer, std::int64_t budgetNs = kStepBudgetNs);
    bool done() const { return next_ >= end_; }
    int percent() const;
    std::uint64_t size() const { return end_ - begin_; }
    // The copied text, once done.
    QByteArray takeText();

private:
    const std::uint64_t begin_;
    const std::uint64_t end_;
    const std::size_t sliceBytes_;
    std::uint64_t next_;
    LfLineEnds lineEnds_;
    // Room for the whole range (line ends only ever shrink it), filled up to
    // written_.
    QByteArray text_;
    std::size_t written_ = 0;
};

}  // namespace skerrow
