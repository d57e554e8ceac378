#include "tools/skerrow_log/cli_options.h"

#include <charconv>
#include <chrono>
#include <functional>
#include <map>
#include <string_view>

namespace skerrow {

const char* const kCliUsage =
    "usage: skerrow-log [--mode bus|simulation] [--hex|--no-hex] [--decoded|--no-decoded]\n"
    "                   [--datagrams|--no-datagrams] [--events byte|burst] [--lf]\n"
    "                   [--record FILE] [--pace original|fast|N] [--from T] [--to T]\n"
    "                   [--json] [--stats]\n"
    "                   [--output log|nmea0183|stalk|json] [--serve tcp:PORT]\n"
    "                   [--udp HOST:PORT] [--web [ADDRESS:]PORT] [--quiet] SOURCE\n"
    "       skerrow-log [options] --simulate [--seconds N] [--seed N] [--fast]\n"
    "SOURCE is a serial device under /dev, a recording (timed, or a bare marked\n"
    "stream), or - for standard input. --simulate reads the built-in simulated bus.\n";

const char* const kCliOptionHelp =
    "options:\n"
    "  --mode bus|simulation  input mode: Instrument Bus or Simulation (default)\n"
    "  --hex, --no-hex        show the hex trace of the input (default on)\n"
    "  --decoded, --no-decoded  show the reading of each datagram (default on)\n"
    "  --datagrams, --no-datagrams  show each datagram's bytes (default on)\n"
    "  --events byte|burst    from a file: a byte per event (default), or as read at once\n"
    "  --lf                   end lines with LF instead of CR LF\n"
    "  --record FILE          also record the input to FILE (a regular file) with the\n"
    "                         time each chunk arrived\n"
    "  --pace original|fast|N  a timed recording at its own pace, as fast as possible\n"
    "                         (default) or N times faster (N may be a fraction)\n"
    "  --from T, --to T       only the part of a timed recording from/to T: a UTC time\n"
    "                         (2026-12-15T10:00:00Z) or an offset from its start\n"
    "                         (90s, 1:30, 1:02:30)\n"
    "  --output FORMAT        what goes to standard output: log (default), nmea0183\n"
    "                         (NMEA 0183 sentences, talker II), stalk ($STALK sentences)\n"
    "                         or json (one JSON object per datagram)\n"
    "  --json                 the same as --output json\n"
    "  --stats                the bus overview to standard error at the end and on SIGUSR1\n"
    "  --serve tcp:PORT       also serve the output's lines to TCP clients (10110 by\n"
    "                         convention); not the log\n"
    "  --udp HOST:PORT        also send the output's lines as UDP datagrams (broadcast allowed)\n"
    "  --web [ADDRESS:]PORT   also serve a read-only web page of the bus (overview, health,\n"
    "                         log, plots) on every address, or only on ADDRESS\n"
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

// Only digits, at most twelve of them.
std::optional<std::int64_t> ParseDigits(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Seconds with an optional fraction of up to six digits, in microseconds.
std::optional<std::int64_t> ParseSecondsMicros(std::string_view text) {
    const auto dot = text.find('.');
    const auto whole = ParseDigits(text.substr(0, dot));
    if (!whole) return std::nullopt;
    std::int64_t micros = *whole * 1'000'000;
    if (dot != std::string_view::npos) {
        std::string fraction(text.substr(dot + 1));
        if (fraction.empty() || fraction.size() > 6) return std::nullopt;
        fraction.resize(6, '0');
        const auto digits = ParseDigits(fraction);
        if (!digits) return std::nullopt;
        micros += *digits;
    }
    return micros;
}

// Seconds of a minute: two digits and an optional fraction, below 60.
std::optional<std::int64_t> ParseSecondsOfMinute(std::string_view text) {
    if (text.size() < 2 || (text.size() > 2 && text[2] != '.')) return std::nullopt;
    const auto micros = ParseSecondsMicros(text);
    if (!micros || *micros >= 60'000'000) return std::nullopt;
    return micros;
}

// YYYY-MM-DDTHH:MM:SS[.ffffff]Z
std::optional<std::int64_t> ParseUtcMicros(std::string_view text) {
    if (text.size() < 20 || text.back() != 'Z' || text[4] != '-' || text[7] != '-' ||
        text[10] != 'T' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto year = ParseDigits(text.substr(0, 4));
    const auto month = ParseDigits(text.substr(5, 2));
    const auto day = ParseDigits(text.substr(8, 2));
    const auto hour = ParseDigits(text.substr(11, 2));
    const auto minute = ParseDigits(text.substr(14, 2));
    const auto second = ParseSecondsOfMinute(text.substr(17, text.size() - 18));
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok()) return std::nullopt;
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    return ((days * 24 + *hour) * 60 + *minute) * 60'000'000 + *second;
}

// "S[.f][s]", "M:SS[.f]" or "H:MM:SS[.f]", each with an optional leading "+".
std::optional<std::int64_t> ParseOffsetMicros(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const auto colon = text.find(':', at);
        parts.push_back(text.substr(at, colon == std::string_view::npos ? colon : colon - at));
        if (colon == std::string_view::npos) break;
        at = colon + 1;
    }
    if (parts.size() == 1) {
        if (text.ends_with('s')) text.remove_suffix(1);
        return ParseSecondsMicros(text);
    }
    if (parts.size() > 3) return std::nullopt;
    const auto seconds = ParseSecondsOfMinute(parts.back());
    const auto minutes = ParseDigits(parts[parts.size() - 2]);
    const auto hours = parts.size() == 3 ? ParseDigits(parts[0]) : std::optional<std::int64_t>(0);
    if (!seconds || !minutes || !hours) return std::nullopt;
    if (parts.size() == 3 && (parts[1].size() != 2 || *minutes > 59)) return std::nullopt;
    // Far beyond any recording, and far enough below the microseconds' range
    // that the sum below cannot overflow.
    constexpr std::int64_t kMaxOffsetHours = 1'000'000;
    if (*hours > kMaxOffsetHours || *minutes > kMaxOffsetHours * 60) return std::nullopt;
    return (*hours * 60 + *minutes) * 60'000'000 + *seconds;
}

std::optional<double> ParsePace(const std::string& text) {
    if (text == "original") return 1.0;
    if (text == "fast") return 0.0;
    double factor = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, factor);
    if (text.empty() || result.ec != std::errc{} || result.ptr != end || !(factor > 0) ||
        factor > 1e6) {
        return std::nullopt;
    }
    return factor;
}

std::optional<std::uint16_t> ParsePort(const std::string& text) {
    const auto number = ParseCount(text);
    if (!number || *number == 0 || *number > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*number);
}

}  // namespace

std::optional<RecordingMoment> ParseRecordingMoment(const std::string& text) {
    if (text.find('T') != std::string::npos) {
        const auto micros = ParseUtcMicros(text);
        if (!micros) return std::nullopt;
        return RecordingMoment{true, *micros};
    }
    const auto micros = ParseOffsetMicros(text);
    if (!micros) return std::nullopt;
    return RecordingMoment{false, *micros};
}

CliParseResult ParseCliOptions(const std::vector<std::string>& args) {
    CliOptions options;
    std::optional<std::uint64_t> seedValue;
    bool haveSource = false;
    bool onlyOperands = false;
    bool paceGiven = false;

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
            arg != "--seed" && arg != "--output" && arg != "--serve" && arg != "--udp" &&
            arg != "--pace" && arg != "--from" && arg != "--to" && arg != "--web") {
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
            options.eventsGiven = true;
            if (value == "byte") {
                options.events = EventGrouping::Byte;
            } else if (value == "burst") {
                options.events = EventGrouping::Burst;
            } else {
                return Fail("--events takes byte or burst, not: " + value);
            }
        } else if (arg == "--pace") {
            const auto pace = ParsePace(value);
            if (!pace) return Fail("--pace takes original, fast or a speed factor, not: " + value);
            options.pace = *pace;
            paceGiven = true;
        } else if (arg == "--from" || arg == "--to") {
            const auto moment = ParseRecordingMoment(value);
            if (!moment) {
                return Fail(arg +
                            " takes a UTC time (2026-12-15T10:00:00Z) or an offset (90s, 1:30, "
                            "1:02:30), not: " +
                            value);
            }
            (arg == "--from" ? options.from : options.to) = *moment;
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
        } else if (arg == "--web") {
            const auto colon = value.rfind(':');
            std::string address = colon == std::string::npos ? "" : value.substr(0, colon);
            if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
                address = address.substr(1, address.size() - 2);
            }
            const auto port =
                ParsePort(colon == std::string::npos ? value : value.substr(colon + 1));
            if (!port || (colon != std::string::npos && address.empty())) {
                return Fail("--web takes PORT or ADDRESS:PORT with PORT 1 to 65535, not: " + value);
            }
            options.webAddress = address;
            options.webPort = *port;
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
    if (options.simulate && (paceGiven || options.from || options.to)) {
        return Fail("--pace, --from and --to go with a recording as SOURCE");
    }
    if (options.from && options.to && options.from->absolute == options.to->absolute &&
        options.from->micros > options.to->micros) {
        return Fail("--from comes after --to");
    }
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
