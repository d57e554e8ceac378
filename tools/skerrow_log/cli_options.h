#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/source_request.h"
#include "seatalk/framing/event_framer.h"
#include "seatalk/framing/log_pieces.h"

namespace skerrow {

// What goes to standard output (and to the network): the log text, one
// sentence, JSON object or InfluxDB line a line for other programs, or a
// whole CSV table or GPX track.
enum class OutputFormat { Log, Nmea0183, Stalk, Json, Influx, Csv, Gpx };

struct CliOptions {
    std::int16_t mode = 2;  // 1 instrument bus, 2 simulation
    LogOptions log;
    EventGrouping events = EventGrouping::Byte;
    bool eventsGiven = false;  // a timed recording is otherwise grouped as it was read
    bool lineFeedOnly = false;
    std::optional<std::string> recordPath;
    std::string source;  // a device under /dev, a file, or "-" for standard input
    // The built-in simulated bus as the source instead.
    bool simulate = false;
    std::optional<std::uint64_t> seconds;  // how long to simulate; unbounded when absent
    std::uint64_t seed = 1;
    bool fast = false;  // as fast as possible instead of at bus pace
    bool help = false;
    // Replaying a timed recording: 0 as fast as possible (the default), 1 at
    // its own pace, N times faster.
    double pace = 0;
    std::optional<RecordingMoment> from;  // the part of a timed recording to replay
    std::optional<RecordingMoment> to;
    // Standard output holds one JSON object per datagram instead of the log
    // (--json, or --output json).
    bool json = false;
    // The bus overview to standard error at the end and on SIGUSR1.
    bool stats = false;
    OutputFormat output = OutputFormat::Log;
    std::optional<std::uint16_t> servePort;  // --serve tcp:PORT, on every interface
    std::optional<std::string> udpTarget;    // --udp HOST:PORT
    // --web [ADDRESS:]PORT: the read-only web page, on every interface when
    // the address is empty.
    std::optional<std::uint16_t> webPort;
    std::string webAddress;
    bool quiet = false;  // nothing to standard output
    // A GPIO pin or an edge file as SOURCE: the input's inversion; a pin's
    // pull, and a file for the pin's events.
    Inversion gpioInvert = Inversion::Auto;
    std::optional<GpioBias> gpioBias;
    std::optional<std::string> recordEdges;
    std::optional<int> baud;  // a converter's serial port (stalk:DEVICE)
    // --output csv: the --fields list as given (checked against the
    // dictionary), and the interval of a row in microseconds.
    std::optional<std::string> fields;
    std::int64_t everyMicros = 1'000'000;
};

// Whether the output is one of the line formats that --serve and --udp send.
bool IsLineOutput(OutputFormat output);

struct CliParseResult {
    std::optional<CliOptions> options;
    std::string error;  // set when options is empty
};

// "90", "90s", "1.5s", "1:30", "+00:01:30" (offsets) or "2026-12-15T10:00:00Z".
std::optional<RecordingMoment> ParseRecordingMoment(const std::string& text);

CliParseResult ParseCliOptions(const std::vector<std::string>& args);

extern const char* const kCliUsage;
// One line per option, shown after the usage by --help.
extern const char* const kCliOptionHelp;

}  // namespace skerrow
