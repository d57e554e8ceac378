#include "tools/skerrow_log/cli_options.h"

#include <charconv>
#include <functional>
#include <map>

namespace skerrow {

const char* const kCliUsage =
    "usage: skerrow-log [--mode bus|simulation] [--hex|--no-hex] [--decoded|--no-decoded]\n"
    "                   [--datagrams|--no-datagrams] [--events byte|burst] [--lf]\n"
    "                   [--record FILE] [--json] [--stats] SOURCE\n"
    "       skerrow-log [options] --simulate [--seconds N] [--seed N] [--fast]\n"
    "SOURCE is a serial device under /dev, a file holding a recorded marked stream,\n"
    "or - for standard input. --simulate reads the built-in simulated bus instead.\n"
    "--json writes one JSON object per datagram instead of the log; --stats writes\n"
    "the bus overview to standard error at the end and on SIGUSR1.\n";

const char* const kCliOptionHelp =
    "options:\n"
    "  --mode bus|simulation  input mode: Instrument Bus or Simulation (default)\n"
    "  --hex, --no-hex        show the hex trace of the input (default on)\n"
    "  --decoded, --no-decoded  show the reading of each datagram (default on)\n"
    "  --datagrams, --no-datagrams  show each datagram's bytes (default on)\n"
    "  --events byte|burst    from a file: a byte per event (default), or as read at once\n"
    "  --lf                   end lines with LF instead of CR LF\n"
    "  --record FILE          also write the marked stream as read to FILE (a regular file)\n"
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
            arg != "--seed") {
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
    return {options, {}};
}

}  // namespace skerrow
