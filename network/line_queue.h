#pragma once

// The lines waiting for one network client, bounded in memory: when a client
// reads too slowly, its oldest whole lines not yet begun are dropped (and
// counted), so that a stalled reader costs a fixed amount of memory and the
// lines it does get are never cut. The bound counts each line's bytes and its
// bookkeeping (kLineOverhead); the bytes sit in blocks of a deque, not in a
// heap allocation per line, whose overhead would double the cost of a short
// NMEA sentence.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

namespace skerrow {

class BoundedLineQueue {
public:
    // What each queued line costs besides its bytes: its length.
    static constexpr std::size_t kLineOverhead = sizeof(std::uint32_t);

    explicit BoundedLineQueue(std::size_t capacityBytes) : capacity_(capacityBytes) {}

    // Adds a line, dropping the oldest unsent ones to make room. A line larger
    // than the whole capacity is dropped itself.
    void Push(std::string_view line);

    bool Empty() const { return lengths_.empty(); }
    // The next bytes to send, all of the oldest line's unsent part or a piece
    // of it; valid until the next call.
    std::string_view Pending();
    // Marks bytes given by Pending as sent.
    void Consume(std::size_t bytes);

    // Unsent bytes of the lines queued.
    std::size_t QueuedBytes() const { return bytes_; }
    // What the bound is measured against: QueuedBytes plus each line's overhead.
    std::size_t ChargedBytes() const { return bytes_ + lengths_.size() * kLineOverhead; }
    std::uint64_t DroppedLines() const { return dropped_; }

private:
    void DropLine(std::size_t index);

    std::size_t capacity_;
    std::deque<char> data_;
    std::deque<std::uint32_t> lengths_;  // unsent bytes of each line, oldest first
    std::size_t bytes_ = 0;
    bool frontBegun_ = false;  // part of the oldest line is on the wire
    std::uint64_t dropped_ = 0;
    std::array<char, 2048> piece_{};
};

}  // namespace skerrow
