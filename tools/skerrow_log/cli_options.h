#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "seatalk/framing/receive_handler.h"

namespace skerrow {

// How events are formed from a recorded marked stream.
enum class EventGrouping {
    Byte,   // every byte its own receive event, as a port at bus pace delivers them
    Burst,  // as if the whole input were read at once
};

struct CliOptions {
    std::int16_t mode = 2;  // 1 instrument bus, 2 simulation
    LogOptions log;
    EventGrouping events = EventGrouping::Byte;
    bool lineFeedOnly = false;
    std::optional<std::string> recordPath;
    std::string source;  // a device under /dev, a file, or "-" for standard input
    bool help = false;
};

struct CliParseResult {
    std::optional<CliOptions> options;
    std::string error;  // set when options is empty
};

CliParseResult ParseCliOptions(const std::vector<std::string>& args);

extern const char* const kCliUsage;

}  // namespace skerrow
