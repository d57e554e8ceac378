#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "seatalk/edges/edge_event.h"

namespace skerrow {

// Turns what read(2) returns on a GPIO line's file descriptor, records of
// struct gpio_v2_line_event, into edge events, and the jumps of the line's
// sequence numbers into counts of lost events. The kernel hands out whole
// records; a record split across reads (as through a pipe) is kept until its
// rest comes.
class GpioEventParser {
public:
    void Feed(std::span<const std::uint8_t> bytes, std::vector<EdgeRecord>& out);

    // Bytes of a record begun but not complete.
    std::size_t PartialBytes() const { return partial_.size(); }

private:
    void Record(const std::uint8_t* bytes, std::vector<EdgeRecord>& out);

    std::vector<std::uint8_t> partial_;
    // The kernel numbers a line's events from 1 from its request on.
    std::uint64_t expectedSeqno_ = 1;
};

}  // namespace skerrow
