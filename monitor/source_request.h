#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gpio/gpio_line.h"
#include "seatalk/edges/wire_statistics.h"
#include "seatalk/framing/event_framer.h"

namespace skerrow {

// A point in a timed recording given by --from or --to: a time of day in UTC
// (microseconds since the Unix epoch) or an offset from the recording's start.
struct RecordingMoment {
    bool absolute = false;
    std::int64_t micros = 0;
    bool operator==(const RecordingMoment&) const = default;
};

// What the user asked of a source, in either program: its name (skerrow-log's
// SOURCE, or an entry of the window's port list) and the options a source
// takes. Each kind of source reads what concerns it.
struct SourceRequest {
    std::string name;
    // A stream without reads of its own (a file): a byte per event, or as if
    // read at once. A timed recording is grouped as it was read unless given.
    EventGrouping events = EventGrouping::Byte;
    bool eventsGiven = false;
    // A timed recording: 0 as fast as possible, 1 at its own pace, N times faster.
    double pace = 0;
    std::optional<RecordingMoment> from;
    std::optional<RecordingMoment> to;
    // The simulated bus: its seed, how many bus seconds (unbounded when
    // absent), and as fast as possible instead of at bus pace.
    std::uint64_t seed = 1;
    std::optional<std::uint64_t> seconds;
    bool fast = false;
    // The bus heard as edges (a GPIO pin, an edge file): whether the input
    // is inverted (by default decided from its idle level); a pin's pull
    // resistor, and a file that gets the pin's events as an edge file.
    Inversion inversion = Inversion::Auto;
    GpioBias bias = GpioBias::PullUp;
    std::optional<std::string> recordEdges;
    // A converter's serial port (stalk:DEVICE): its speed, 8N1.
    int baud = 4800;
};

}  // namespace skerrow
