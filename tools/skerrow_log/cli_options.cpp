#include "tools/skerrow_log/cli_options.h"

#include <charconv>
#include <functional>
#include <map>

namespace skerrow {

const char* const kCliUsage =
    "usage: skerrow-log [--mode bus|simulation] [--hex|--no-hex] [--decoded|--no-decoded]\n"
    "                   [--datagrams|--no-datagrams] [--events byte|burst] [--lf]\n"
    "                   [--record FILE] [--json] [--stats]\n"
    "                   [--output log|nmea0183|stalk|json] [--serve tcp:PORT]\n"
    "                   [--udp HOST:PORT] [--quiet] SOURCE\n"
    "       skerrow-log [options] --simulate [--seconds N] [--seed N] [--fast]\n"
    "SOURCE is a serial device under /dev, a file holding a recorded marked stream,\n"
    "or - for standard input. --simulate reads the built-in simulated bus instead.\n";

const char* const kCliOptionHelp =
    "options:\n"
    "  --mode bus|simulation  input mode: Instrument Bus or Simulation (default)\n"
    "  --hex, --no-hex        show the hex trace of the input (default on)\n"
    "  --decoded, --no-decoded  show the reading of each datagram (default on)\n"
    "  --datagrams, --no-datagrams  show each datagram's bytes (default on)\n"
    "  --events byte|burst    from a file: a byte per event (default), or as read at once\n"
    "  --lf                   end lines with LF instead of CR LF\n"
    "  --record FILE          also write the marked stream as read to FILE (a regular file)\n"
    "  --output FORMAT        what goes to standard output: log (default), nmea0183\n"
    "                         (NMEA 0183 sentences, talker II), stalk ($STALK sentences)\n"
    "                         or json (one JSON object per datagram)\n"
    "  --json                 the same as --output json\n"
    "  --stats                the bus overview to standard error at the end and on SIGUSR1\n"
    "  --serve tcp:PORT       also serve the output's lines to TCP clients (10110 by\n"
    "                         convention); not the log\n"
    "  --udp HOST:PORT        also send the output's lines as UDP datagrams (broadcast allowed)\n"
    "  --quiet                nothing to standard output (with --serve or --udp)\n"
    "  --simulate             read the built-in simulated bus instead of SOURCE\n"
    "  --seconds N            with --simulate: stop after N bus seconds\n"
    "  --seed N               with --simulate: the simulation's seed (default 1)\n"
    "  --fast                 with --simulate: as fast as possible, not at bus pace\n"
    "  -h, --help             show this help\n";

namespace {

CliParseResult Fail(std::string message) {
    return {std::nullopt, std::move(message)};
}

std::optional<std::uint64_t> ParseCount(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != end) return std::nullopt;
    return value;
}

std::optional<std::uint16_t> ParsePort(const std::string& text) {
    const auto number = ParseCount(text);
    if (!number || *number == 0 || *number > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*number);
}

}  // namespace

CliParseResult ParseCliOptions(const std::vector<std::string>& args) {
    CliOptions options;
    std::optional<std::uint64_t> seedValue;
    bool haveSource = false;
    bool onlyOperands = false;

    const std::map<std::string, std::function<void()>> flags{
        {"--hex", [&] { options.log.showInputHex = 1; }},
        {"--no-hex", [&] { options.log.showInputHex = 0; }},
        {"--decoded", [&] { options.log.showDecoded = 1; }},
        {"--no-decoded", [&] { options.log.showDecoded = 0; }},
        {"--datagrams", [&] { options.log.showDatagrams = 1; }},
        {"--no-datagrams", [&] { options.log.showDatagrams = 0; }},
        {"--lf", [&] { options.lineFeedOnly = true; }},
        {"--simulate", [&] { options.simulate = true; }},
        {"--fast", [&] { options.fast = true; }},
        {"--json", [&] { options.json = true; }},
        {"--stats", [&] { options.stats = true; }},
        {"--quiet", [&] { options.quiet = true; }},
        {"--help", [&] { options.help = true; }},
        {"-h", [&] { options.help = true; }},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
            if (haveSource) return Fail("more than one SOURCE given: " + arg);
            options.source = arg;
            haveSource = true;
            continue;
        }
        if (arg == "--") {
            onlyOperands = true;
            continue;
        }
        if (auto flag = flags.find(arg); flag != flags.end()) {
            flag->second();
            continue;
        }

        // Options with a value: "--name value" or "--name=value".
        std::string value;
        bool inlineValue = false;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            inlineValue = true;
        }
        if (arg != "--mode" && arg != "--events" && arg != "--record" && arg != "--seconds" &&
            arg != "--seed" && arg != "--output" && arg != "--serve" && arg != "--udp") {
            return Fail("unknown option: " + args[i]);
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) return Fail(arg + " needs a value");
            value = args[++i];
        }
        if (arg == "--mode") {
            if (value == "bus") {
                options.mode = 1;
            } else if (value == "simulation") {
                options.mode = 2;
            } else {
                return Fail("--mode takes bus or simulation, not: " + value);
            }
        } else if (arg == "--events") {
            if (value == "byte") {
                options.events = EventGrouping::Byte;
            } else if (value == "burst") {
                options.events = EventGrouping::Burst;
            } else {
                return Fail("--events takes byte or burst, not: " + value);
            }
        } else if (arg == "--seconds" || arg == "--seed") {
            const auto number = ParseCount(value);
            if (!number) return Fail(arg + " takes a whole number, not: " + value);
            (arg == "--seconds" ? options.seconds : seedValue) = *number;
        } else if (arg == "--output") {
            if (value == "log") {
                options.output = OutputFormat::Log;
            } else if (value == "nmea0183") {
                options.output = OutputFormat::Nmea0183;
            } else if (value == "stalk") {
                options.output = OutputFormat::Stalk;
            } else if (value == "json") {
                options.output = OutputFormat::Json;
            } else {
                return Fail("--output takes log, nmea0183, stalk or json, not: " + value);
            }
        } else if (arg == "--serve") {
            const auto port = value.starts_with("tcp:") ? ParsePort(value.substr(4)) : std::nullopt;
            if (!port) return Fail("--serve takes tcp:PORT with PORT 1 to 65535, not: " + value);
            options.servePort = *port;
        } else if (arg == "--udp") {
            const auto colon = value.rfind(':');
            const bool hostGiven =
                colon != std::string::npos && colon > 0 && value.substr(0, colon) != "[]";
            if (!hostGiven || !ParsePort(value.substr(colon + 1))) {
                return Fail("--udp takes HOST:PORT with PORT 1 to 65535, not: " + value);
            }
            options.udpTarget = value;
        } else {
            if (value.empty()) return Fail("--record needs a file name");
            options.recordPath = value;
        }
    }
    if (seedValue) options.seed = *seedValue;
    if (options.help) return {options, {}};
    if (options.simulate && haveSource) return Fail("--simulate takes no SOURCE");
    if (!options.simulate && (options.seconds || seedValue || options.fast)) {
        return Fail("--seconds, --seed and --fast go with --simulate");
    }
    if (!haveSource && !options.simulate) return Fail("no SOURCE given");
    if (options.json) options.output = OutputFormat::Json;
    options.json = options.output == OutputFormat::Json;
    if ((options.servePort || options.udpTarget) && options.output == OutputFormat::Log) {
        return Fail(
            "--serve and --udp send lines for other programs: add --output nmea0183, stalk or "
            "json");
    }
    return {options, {}};
}

}  // namespace skerrow
