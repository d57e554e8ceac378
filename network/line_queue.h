#pragma once

// The lines waiting for one network client, bounded in bytes: when a client
// reads too slowly, its oldest whole lines not yet begun are dropped (and
// counted), so that a stalled reader costs a fixed amount of memory and the
// lines it does get are never cut.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace skerrow {

class BoundedLineQueue {
public:
    explicit BoundedLineQueue(std::size_t capacityBytes) : capacity_(capacityBytes) {}

    // Adds a line, dropping the oldest unsent ones to make room. A line larger
    // than the whole capacity is dropped itself.
    void Push(std::string line);

    bool Empty() const { return lines_.empty(); }
    // What remains to send of the oldest line.
    std::string_view Pending() const;
    // Marks bytes of the oldest line as sent.
    void Consume(std::size_t bytes);

    std::size_t QueuedBytes() const { return bytes_; }
    std::uint64_t DroppedLines() const { return dropped_; }

private:
    std::size_t capacity_;
    std::deque<std::string> lines_;
    std::size_t bytes_ = 0;  // unsent bytes in lines_
    std::size_t sentOfFront_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace skerrow
