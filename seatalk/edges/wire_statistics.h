#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skerrow {

// Whether the pin's level is the bus's level turned over (an optocoupler
// usually does that): decided from the idle level, or forced.
enum class Inversion : std::uint8_t { Auto, Yes, No };

// What the edge decoder measured on the wire since it started.
struct WireStatistics {
    Inversion setting = Inversion::Auto;
    std::optional<bool> inverted;           // forced, or once decided
    std::optional<std::uint8_t> idleLevel;  // the pin's level at rest, as read
    std::optional<double> baud;             // the sender's, from its edges
    std::uint64_t edges = 0;                // level changes, glitches included
    std::uint64_t glitches = 0;             // pulses too short to be a bit
    std::uint64_t framingErrors = 0;        // characters whose stop bit was low
    std::uint64_t lostEvents = 0;           // events the kernel dropped
    std::uint64_t characters = 0;           // characters framed, good or not
};

inline constexpr double kBusBaud = 4800.0;

// The one line the overview and --stats show, for example
// "wire: baud 4812 (+0.3 %), idle high, inverted no (auto), glitches 0,
// framing errors 0, lost events 0".
std::string WireLine(const WireStatistics& statistics);

// What to check, one hint a line, when a figure is off; empty when all is well.
std::vector<std::string> WireHints(const WireStatistics& statistics);

}  // namespace skerrow
