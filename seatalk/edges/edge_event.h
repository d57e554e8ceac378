#pragma once

#include <cstdint>

namespace skerrow {

// One change of the input pin: when (nanoseconds from any origin, increasing)
// and the level it changed to, as read from the pin (before any inversion).
// The first event of a stream may carry the level without a change.
struct EdgeEvent {
    std::int64_t timeNs = 0;
    std::uint8_t level = 0;
    bool operator==(const EdgeEvent&) const = default;
};

// What a source of edges yields in order: an event, or a number of events
// the kernel lost before the next one.
struct EdgeRecord {
    enum class Kind : std::uint8_t { Edge, Lost };
    Kind kind = Kind::Edge;
    EdgeEvent edge;
    std::uint64_t lost = 0;
    bool operator==(const EdgeRecord&) const = default;
};

}  // namespace skerrow
