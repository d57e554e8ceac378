/*
 * Turns the command line into a CliOptions value or one error message, and holds the usage and
 * help texts. ParseCliOptions works in two passes of thought: its loop checks each argument by
 * itself and stops at the first bad one, and the tests after the loop judge combinations, which
 * are independent of the order the options were typed in. The small parsers in the unnamed
 * namespace return an empty optional for malformed text and leave the wording of the error to the
 * caller. Times end up as whole microseconds, so later comparisons need no floating point.
 */
#include "tools/skerrow_log/cli_options.h"

#include <charconv>
#include <chrono>
#include <functional>
#include <map>
#include <string_view>

#include "seatalk/export/field_catalogue.h"

namespace skerrow {

// Plain text that nothing checks against the parser: a new or renamed option has to be changed by
// hand here, in kCliOptionHelp and in ParseCliOptions. A const at namespace scope is local to its
// file by default; the extern declaration in the header is what lets other files link to it.
const char* const kCliUsage =
    "usage: skerrow-log [--mode bus|simulation] [--hex|--no-hex] [--decoded|--no-decoded]\n"
    "                   [--datagrams|--no-datagrams] [--events byte|burst] [--lf]\n"
    "                   [--record FILE] [--pace original|fast|N] [--from T] [--to T]\n"
    "                   [--json] [--stats]\n"
    "                   [--output log|nmea0183|stalk|json|influx] [--serve tcp:PORT]\n"
    "                   [--udp HOST:PORT] [--web [ADDRESS:]PORT] [--quiet]\n"
    "                   [--gpio-invert auto|yes|no] [--gpio-bias pull-up|pull-down|none]\n"
    "                   [--record-edges FILE] SOURCE\n"
    "       skerrow-log [options] --output csv [--fields LIST] [--every SECONDS] SOURCE\n"
    "       skerrow-log [options] --output gpx SOURCE\n"
    "       skerrow-log [options] --simulate [--seconds N] [--seed N] [--fast]\n"
    "SOURCE is a serial device under /dev, a recording (timed, or a bare marked\n"
    "stream), - for standard input, gpio:LINE for a bus wired to a GPIO pin, or\n"
    "edges:FILE for an edge file. --simulate reads the built-in simulated bus.\n";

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
    "  --pace original|fast|N  a timed recording or an edge file at its own pace, as fast\n"
    "                         as possible (default) or N times faster (0.001 to 1000000)\n"
    "  --from T, --to T       only the part of a timed recording from/to T: a UTC time\n"
    "                         (2026-12-15T10:00:00Z) or an offset from its start\n"
    "                         (90s, 1:30, 1:02:30)\n"
    "  --output FORMAT        what goes to standard output: log (default), nmea0183\n"
    "                         (NMEA 0183 sentences, talker II), stalk ($STALK sentences)\n"
    "                         json (one JSON object per datagram), influx (InfluxDB\n"
    "                         line protocol), csv (a table of the decoded fields) or\n"
    "                         gpx (the track, GPX 1.1)\n"
    "  --fields LIST          with --output csv: the columns, by JSON name (depth_m: every\n"
    "                         datagram that has it) or 0xNN.name, separated by commas;\n"
    "                         from a file every field heard when absent (two passes)\n"
    "  --every SECONDS        with --output csv: a row per interval (default 1)\n"
    "  --json                 the same as --output json\n"
    "  --stats                the bus overview to standard error at the end and on SIGUSR1\n"
    "  --serve tcp:PORT       also serve the output's lines to TCP clients (10110 by\n"
    "                         convention); not the log\n"
    "  --udp HOST:PORT        also send the output's lines as UDP datagrams (broadcast allowed)\n"
    "  --web [ADDRESS:]PORT   also serve a read-only web page of the bus (overview, health,\n"
    "                         log, plots) on every address, or only on ADDRESS\n"
    "  --quiet                nothing to standard output (with --serve or --udp)\n"
    "  --gpio-invert auto|yes|no  gpio: or edges: whether the input is inverted (an\n"
    "                         optocoupler); auto (default) decides from the idle level\n"
    "  --gpio-bias pull-up|pull-down|none  gpio: the pin's pull resistor (default pull-up)\n"
    "  --record-edges FILE    gpio: also write the pin's events to FILE as an edge file\n"
    "  --simulate             read the built-in simulated bus instead of SOURCE\n"
    "  --seconds N            with --simulate: stop after N bus seconds\n"
    "  --seed N               with --simulate: the simulation's seed (default 1)\n"
    "  --fast                 with --simulate: as fast as possible, not at bus pace\n"
    "  --baud N               with stalk:DEVICE: 4800 (default), 9600, 38400, 57600 or 115200\n"
    "  -h, --help             show this help\n";

namespace {

// Keeps the rule of CliParseResult that a message comes with empty options, so a caller never gets
// half-filled options along with an error.
CliParseResult Fail(std::string message) {
    return {std::nullopt, std::move(message)};
}

// Takes an unsigned decimal number that fills the whole text. std::from_chars skips no blanks and
// accepts no plus sign, reports a value beyond 64 bits through ec, and stops at the first other
// character, so "10x" fails because ptr is not at the end.
std::optional<std::uint64_t> ParseCount(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != end) return std::nullopt;
    return value;
}

// Only digits, at most twelve of them.
std::optional<std::int64_t> ParseDigits(std::string_view text) {
    // The limit of twelve digits protects the callers' arithmetic: 999999999999 seconds times
    // 1000000 is just under 10^18, while a signed 64-bit integer reaches about 9.2 * 10^18.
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
    // Without a dot find returns npos, and substr(0, npos) is then the whole text. Both ".5" and
    // "5." are refused, because digits are required on each side of a dot.
    const auto dot = text.find('.');
    const auto whole = ParseDigits(text.substr(0, dot));
    if (!whole) return std::nullopt;
    std::int64_t micros = *whole * 1'000'000;
    if (dot != std::string_view::npos) {
        std::string fraction(text.substr(dot + 1));
        if (fraction.empty() || fraction.size() > 6) return std::nullopt;
        // Padding on the right makes the fraction a count of microseconds: "1.5" gives 1000000 for
        // the whole part and "5" becomes "500000", together 1500000. Leading zeros keep their
        // weight, so "1.05" adds 50000.
        fraction.resize(6, '0');
        const auto digits = ParseDigits(fraction);
        if (!digits) return std::nullopt;
        micros += *digits;
    }
    return micros;
}

// Seconds of a minute: two digits and an optional fraction, below 60.
std::optional<std::int64_t> ParseSecondsOfMinute(std::string_view text) {
    // Checking the third character forces exactly two digits before the dot, so "5" and "123" fail
    // while "05" and "30.25" pass. The size test comes first so that text[2] is read only when it
    // exists.
    if (text.size() < 2 || (text.size() > 2 && text[2] != '.')) return std::nullopt;
    const auto micros = ParseSecondsMicros(text);
    if (!micros || *micros >= 60'000'000) return std::nullopt;
    return micros;
}

// YYYY-MM-DDTHH:MM:SS[.ffffff]Z
std::optional<std::int64_t> ParseUtcMicros(std::string_view text) {
    // The shortest valid form has 20 characters. Testing the size first keeps the fixed positions
    // below within the text and leaves at least two characters for the seconds.
    if (text.size() < 20 || text.back() != 'Z' || text[4] != '-' || text[7] != '-' ||
        text[10] != 'T' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto year = ParseDigits(text.substr(0, 4));
    const auto month = ParseDigits(text.substr(5, 2));
    const auto day = ParseDigits(text.substr(8, 2));
    const auto hour = ParseDigits(text.substr(11, 2));
    const auto minute = ParseDigits(text.substr(14, 2));
    // The seconds start at position 17 and end before the Z, which makes 18 characters that are
    // not part of them: 20 characters leave "00", and 22 characters leave "00.5".
    const auto second = ParseSecondsOfMinute(text.substr(17, text.size() - 18));
    // Seconds are already known to be below 60 here, so a leap second written as :60 is refused.
    // Month and day get no range check of their own; the calendar test below covers them.
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // Refuses dates that do not exist, such as month 13 or 30 February. It has to come before the
    // conversion to sys_days, whose result is unspecified for a date that is not ok.
    if (!date.ok()) return std::nullopt;
    // Days since 1970-01-01, negative for earlier dates. For 1970-01-02T00:00:01Z this is 1, and
    // the next line gives 1440 minutes times 60000000 plus 1000000, which is 86401000000
    // microseconds.
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    return ((days * 24 + *hour) * 60 + *minute) * 60'000'000 + *second;
}

// "S[.f][s]", "M:SS[.f]" or "H:MM:SS[.f]", each with an optional leading "+".
std::optional<std::int64_t> ParseOffsetMicros(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    std::vector<std::string_view> parts;
    // Splits at every colon and keeps empty parts, so "1::30" yields three parts and fails later
    // on the empty one. There is always at least one part, which makes parts.back() valid even for
    // empty text.
    for (std::size_t at = 0;;) {
        const auto colon = text.find(':', at);
        parts.push_back(text.substr(at, colon == std::string_view::npos ? colon : colon - at));
        if (colon == std::string_view::npos) break;
        at = colon + 1;
    }
    if (parts.size() == 1) {
        // The suffix is accepted only for plain seconds: "90s" becomes 90000000, but "1:30s" fails
        // in ParseSecondsOfMinute. A single number may exceed 59, unlike the seconds after a
        // colon.
        if (text.ends_with('s')) text.remove_suffix(1);
        return ParseSecondsMicros(text);
    }
    if (parts.size() > 3) return std::nullopt;
    const auto seconds = ParseSecondsOfMinute(parts.back());
    const auto minutes = ParseDigits(parts[parts.size() - 2]);
    // With two parts the hours count as zero, so "1:30" is 1 minute and 30 seconds, 90000000
    // microseconds, the same as "90s" or "00:01:30".
    const auto hours = parts.size() == 3 ? ParseDigits(parts[0]) : std::optional<std::int64_t>(0);
    if (!seconds || !minutes || !hours) return std::nullopt;
    // Minutes are bound to two digits and 59 only when hours stand before them. "90:00" is
    // therefore a valid hour and a half, while "1:90:00" and "1:2:30" are refused.
    if (parts.size() == 3 && (parts[1].size() != 2 || *minutes > 59)) return std::nullopt;
    // Far beyond any recording, and far enough below the microseconds' range
    // that the sum below cannot overflow.
    constexpr std::int64_t kMaxOffsetHours = 1'000'000;
    // At both limits the hours and the minutes each contribute 3.6 * 10^15 microseconds, so the
    // sum stays far inside 64 bits.
    if (*hours > kMaxOffsetHours || *minutes > kMaxOffsetHours * 60) return std::nullopt;
    return (*hours * 60 + *minutes) * 60'000'000 + *seconds;
}

// Returns the factor as CliOptions stores it, where 0 stands for no waiting. Only the word "fast"
// yields 0; a typed 0 falls below the lower limit and is refused.
std::optional<double> ParsePace(const std::string& text) {
    if (text == "original") return 1.0;
    if (text == "fast") return 0.0;
    double factor = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, factor);
    // A thousandth (a minute takes 17 hours) to a million times the bus's pace:
    // beyond, the waits are nonsense or too long for any clock to count.
    if (text.empty() || result.ec != std::errc{} || result.ptr != end || !(factor >= 1e-3) ||
        factor > 1e6) {
        return std::nullopt;
    }
    return factor;
}

std::optional<std::uint16_t> ParsePort(const std::string& text) {
    const auto number = ParseCount(text);
    // The range is checked on the 64-bit value before the cast, which would otherwise wrap 65537
    // to port 1.
    if (!number || *number == 0 || *number > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*number);
}

}  // namespace

// A capital T occurs in the UTC form and in no offset form, so it alone picks the parser. The flag
// in the result tells the two meanings of micros apart: since 1970 when true, since the start of
// the recording when false.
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

// Options may stand before or after SOURCE, and a repeated option simply overwrites its earlier
// value, so the last one wins. A second SOURCE is an error instead.
CliParseResult ParseCliOptions(const std::vector<std::string>& args) {
    CliOptions options;
    // Seed, pace, inversion and row interval have defaults that a user can also type. These
    // variables remember that the option was given, so that the checks after the loop can refuse
    // even "--seed 1" or "--pace fast" with the wrong source.
    std::optional<std::uint64_t> seedValue;
    bool haveSource = false;
    bool onlyOperands = false;
    bool paceGiven = false;
    bool gpioInvertGiven = false;
    bool everyGiven = false;

    // The lambdas write to the local options by reference, so the table must not outlive this
    // call.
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
        // An empty argument counts as an operand, and testing for it first keeps arg[0]
        // meaningful. A lone "-" is standard input rather than an option, and after "--" even a
        // name such as "-x" is a SOURCE.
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
        // The whole argument has to match, so "--hex=1" is not found here; it goes on to the value
        // options and is refused there as unknown.
        if (auto flag = flags.find(arg); flag != flags.end()) {
            flag->second();
            continue;
        }

        // Options with a value: "--name value" or "--name=value".
        std::string value;
        // Tells "--record=" from "--record": the first has an empty value and must not swallow the
        // next argument. The split is at the first equals sign, so "--record=a=b" names the file
        // "a=b".
        bool inlineValue = false;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            inlineValue = true;
        }
        // This list must agree with the branches below. The last branch takes whatever is left as
        // --record without testing the name, so an option added here without its own branch would
        // set the record path.
        if (arg != "--mode" && arg != "--events" && arg != "--record" && arg != "--seconds" &&
            arg != "--seed" && arg != "--output" && arg != "--serve" && arg != "--udp" &&
            arg != "--pace" && arg != "--from" && arg != "--to" && arg != "--gpio-invert" &&
            arg != "--gpio-bias" && arg != "--record-edges" && arg != "--baud" &&
            arg != "--fields" && arg != "--every" && arg != "--web") {
            return Fail("unknown option: " + args[i]);
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) return Fail(arg + " needs a value");
            // Takes the next argument as it is, even when it begins with a dash, and moves the
            // index so that the loop does not read it again as an option or SOURCE.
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
            // Byte is also the default grouping, so this flag is what shows that the user asked
            // for it.
            options.eventsGiven = true;
            if (value == "byte") {
                options.events = EventGrouping::Byte;
            } else if (value == "burst") {
                options.events = EventGrouping::Burst;
            } else {
                return Fail("--events takes byte or burst, not: " + value);
            }
        } else if (arg == "--gpio-invert") {
            if (value == "auto") {
                options.gpioInvert = Inversion::Auto;
            } else if (value == "yes") {
                options.gpioInvert = Inversion::Yes;
            } else if (value == "no") {
                options.gpioInvert = Inversion::No;
            } else {
                return Fail("--gpio-invert takes auto, yes or no, not: " + value);
            }
            gpioInvertGiven = true;
        } else if (arg == "--gpio-bias") {
            options.gpioBias = ParseGpioBias(value);
            if (!options.gpioBias) {
                return Fail("--gpio-bias takes pull-up, pull-down or none, not: " + value);
            }
        } else if (arg == "--record-edges") {
            if (value.empty()) return Fail("--record-edges needs a file name");
            options.recordEdges = value;
        } else if (arg == "--pace") {
            const auto pace = ParsePace(value);
            if (!pace)
                return Fail(
                    "--pace takes original, fast or a speed factor from 0.001 to 1000000, not: " +
                    value);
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
            // A given 0 is still a present value in the optional, so "--seconds 0" also counts as
            // given when the --simulate check comes.
            const auto number = ParseCount(value);
            if (!number) return Fail(arg + " takes a whole number, not: " + value);
            (arg == "--seconds" ? options.seconds : seedValue) = *number;
        } else if (arg == "--baud") {
            const auto number = ParseCount(value);
            if (!number || (*number != 4800 && *number != 9600 && *number != 38400 &&
                            *number != 57600 && *number != 115200)) {
                return Fail("--baud takes 4800, 9600, 38400, 57600 or 115200, not: " + value);
            }
            options.baud = static_cast<int>(*number);
        } else if (arg == "--output") {
            if (value == "log") {
                options.output = OutputFormat::Log;
            } else if (value == "nmea0183") {
                options.output = OutputFormat::Nmea0183;
            } else if (value == "stalk") {
                options.output = OutputFormat::Stalk;
            } else if (value == "json") {
                options.output = OutputFormat::Json;
            } else if (value == "influx") {
                options.output = OutputFormat::Influx;
            } else if (value == "csv") {
                options.output = OutputFormat::Csv;
            } else if (value == "gpx") {
                options.output = OutputFormat::Gpx;
            } else {
                return Fail("--output takes log, nmea0183, stalk, json, influx, csv or gpx, not: " +
                            value);
            }
        } else if (arg == "--fields") {
            std::string error;
            // The list is parsed here only to refuse a bad one early with its own message; the
            // options keep the text as typed.
            if (!SelectFields(value, error)) return Fail(error);
            options.fields = value;
        } else if (arg == "--every") {
            const auto micros = ParseSecondsMicros(value);
            // Up to a day: a row per day is the coarsest table that makes sense.
            if (!micros || *micros < 1000 || *micros > 86'400'000'000) {
                return Fail("--every takes seconds from 0.001 to 86400, not: " + value);
            }
            options.everyMicros = *micros;
            everyGiven = true;
        } else if (arg == "--serve") {
            const auto port = value.starts_with("tcp:") ? ParsePort(value.substr(4)) : std::nullopt;
            if (!port) return Fail("--serve takes tcp:PORT with PORT 1 to 65535, not: " + value);
            options.servePort = *port;
        } else if (arg == "--udp") {
            // Searching from the right leaves the colons of an IPv6 address in the host:
            // "[::1]:10110" splits before 10110. Without any colon hostGiven is false, and the
            // port is not looked at.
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
            // Brackets only separate an IPv6 address from the port and are dropped: "[::1]:8080"
            // stores "::1". The --udp target, by contrast, is kept whole.
            if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
                address = address.substr(1, address.size() - 2);
            }
            const auto port =
                ParsePort(colon == std::string::npos ? value : value.substr(colon + 1));
            // An empty address means every interface, but only when no colon was typed. ":8080"
            // and "[]:8080" are refused, so that a forgotten address does not open the page to
            // every interface.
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
    // Comes before the checks of combinations, so --help works without a SOURCE. A malformed
    // argument anywhere still wins, since the loop has already returned its error.
    if (options.help) return {options, {}};
    if (options.simulate && haveSource) return Fail("--simulate takes no SOURCE");
    if (!options.simulate && (options.seconds || seedValue || options.fast)) {
        return Fail("--seconds, --seed and --fast go with --simulate");
    }
    if (!haveSource && !options.simulate) return Fail("no SOURCE given");
    // With --simulate the source is empty, so this test refuses --baud there as well.
    if (options.baud && !options.source.starts_with("stalk:")) {
        return Fail("--baud goes with a converter's serial port, stalk:DEVICE");
    }
    if (options.simulate && (paceGiven || options.from || options.to)) {
        return Fail("--pace, --from and --to go with a recording as SOURCE");
    }
    const bool gpio = !options.simulate && options.source.starts_with("gpio:");
    const bool edges = !options.simulate && options.source.starts_with("edges:");
    if ((options.gpioBias || options.recordEdges) && !gpio) {
        return Fail("--gpio-bias and --record-edges go with a GPIO pin (gpio:LINE) as SOURCE");
    }
    if (gpioInvertGiven && !gpio && !edges) {
        return Fail("--gpio-invert goes with a GPIO pin (gpio:LINE) or an edge file (edges:FILE)");
    }
    // Two moments can be compared only when both are UTC times or both are offsets; a mixed pair
    // would need the start of the recording. "--from 90s --to 1:00" fails, as 90000000 is more
    // than 60000000, while equal moments pass.
    if (options.from && options.to && options.from->absolute == options.to->absolute &&
        options.from->micros > options.to->micros) {
        return Fail("--from comes after --to");
    }
    // --json wins over any --output, whichever came first, and the next line then makes both
    // fields agree, also for "--output json". This has to precede the checks below, which look
    // only at output.
    if (options.json) options.output = OutputFormat::Json;
    options.json = options.output == OutputFormat::Json;
    // The default output is the log, so --serve or --udp without an --output or --json ends here.
    // --web is left out of the test because it does not depend on the chosen format.
    if ((options.servePort || options.udpTarget) && !IsLineOutput(options.output)) {
        return Fail(
            "--serve and --udp send lines for other programs: add --output nmea0183, stalk, "
            "json or influx");
    }
    if (options.quiet &&
        (options.output == OutputFormat::Csv || options.output == OutputFormat::Gpx)) {
        return Fail("--quiet leaves a table or track nowhere: csv and gpx go to standard output");
    }
    if ((options.fields || everyGiven) && options.output != OutputFormat::Csv) {
        return Fail("--fields and --every go with --output csv");
    }
    // Without a list the columns are the fields heard in a first pass over
    // the input, which a live source cannot give twice.
    if (options.output == OutputFormat::Csv && !options.fields &&
        (options.simulate || options.source == "-")) {
        return Fail("--output csv from a live source needs --fields");
    }
    return {options, {}};
}

bool IsLineOutput(OutputFormat output) {
    // Has no default case, so that a compiler which checks switches over enums can point here when
    // a format is added. A format not listed as a line format ends in false.
    switch (output) {
        case OutputFormat::Nmea0183:
        case OutputFormat::Stalk:
        case OutputFormat::Json:
        case OutputFormat::Influx:
            return true;
        case OutputFormat::Log:
        case OutputFormat::Csv:
        case OutputFormat::Gpx:
            break;
    }
    return false;
}

}  // namespace skerrow
