#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "seatalk/overview/bus_time.h"

namespace skerrow {

// One chunk of the marked stream as a source read it, with its times.
struct ReadChunk {
    std::span<const std::uint8_t> bytes;
    // When it arrived on the source's steady clock: rates, ages and the
    // offsets in a recording. Empty for a source without times of its own (a
    // bare marked stream from a file): the run then counts the time its
    // characters take on the wire.
    std::optional<BusTime> at;
    // The wall-clock time that JSON lines carry.
    std::chrono::system_clock::time_point wall;
    // Set when the chunk stands for a port that reads each character as it
    // arrives (the simulated bus, a stream replayed a byte per event): a
    // recording then keeps it a character a chunk, the n-th character
    // (FF 00 X and FF FF count as one) at `at` plus this.
    std::function<BusTime(std::size_t n)> characterOffset;
};

}  // namespace skerrow
