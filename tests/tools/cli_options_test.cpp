/*
 * Passes argument lists, without a program name, to ParseCliOptions and checks what comes back:
 * options filled in when the line is accepted, or no options and a text in error when it is
 * refused. The accepted cases go by theme, from the defaults through network, export, replay and
 * web page settings. Refused lines are gathered in one table at the end, so a rule about which
 * options go together is often seen as an accepted line in one test and its refused counterpart
 * there. ParseRecordingMoment, which reads a single moment, is also called directly with its own
 * table of texts.
 */
#include "tools/skerrow_log/cli_options.h"

#include <gtest/gtest.h>

namespace skerrow {
namespace {

TEST(CliOptions, DefaultsMirrorTheWindow) {
    const auto r = ParseCliOptions({"capture.bin"});
    // The assertion has to stop the test here, since the lines below look inside r.options, which
    // is empty after a refusal.
    ASSERT_TRUE(r.options) << r.error;
    // The mode is kept as a number: 2 without --mode and also for --mode=simulation, 1 for --mode
    // bus.
    EXPECT_EQ(r.options->mode, 2);
    EXPECT_EQ(r.options->log.showInputHex, 1);
    EXPECT_EQ(r.options->log.showDecoded, 1);
    EXPECT_EQ(r.options->log.showDatagrams, 1);
    EXPECT_EQ(r.options->events, EventGrouping::Byte);
    EXPECT_FALSE(r.options->lineFeedOnly);
    EXPECT_FALSE(r.options->recordPath);
    EXPECT_EQ(r.options->source, "capture.bin");
}

TEST(CliOptions, EveryOptionInBothForms) {
    // Values come both as the next argument (--mode bus) and after an equals sign
    // (--events=burst). A lone dash is taken as the source, not as an option.
    const auto r = ParseCliOptions({"--mode", "bus", "--no-hex", "--no-decoded", "--no-datagrams",
                                    "--events=burst", "--lf", "--record=out.bin", "-"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->mode, 1);
    EXPECT_EQ(r.options->log.showInputHex, 0);
    EXPECT_EQ(r.options->log.showDecoded, 0);
    EXPECT_EQ(r.options->log.showDatagrams, 0);
    EXPECT_EQ(r.options->events, EventGrouping::Burst);
    EXPECT_TRUE(r.options->lineFeedOnly);
    EXPECT_EQ(r.options->recordPath, "out.bin");
    EXPECT_EQ(r.options->source, "-");

    // The later of two opposite options wins, so --no-hex followed by --hex leaves 1. After the
    // bare double dash, -x is a source although it begins with a dash.
    const auto later = ParseCliOptions({"--no-hex", "--hex", "--mode=simulation", "--", "-x"});
    ASSERT_TRUE(later.options) << later.error;
    EXPECT_EQ(later.options->log.showInputHex, 1);
    EXPECT_EQ(later.options->mode, 2);
    EXPECT_EQ(later.options->source, "-x");
}

TEST(CliOptions, SimulatedBus) {
    // --simulate takes the place of a source, so the line is accepted without one and source stays
    // empty.
    const auto r = ParseCliOptions({"--simulate", "--seconds", "30", "--seed=7", "--fast"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->simulate);
    EXPECT_EQ(r.options->seconds, 30u);
    EXPECT_EQ(r.options->seed, 7u);
    EXPECT_TRUE(r.options->fast);
    EXPECT_TRUE(r.options->source.empty());
    const auto unbounded = ParseCliOptions({"--simulate"});
    ASSERT_TRUE(unbounded.options);
    // Without --seconds the limit stays unset; no default number is put in its place.
    EXPECT_FALSE(unbounded.options->seconds);
    EXPECT_FALSE(unbounded.options->fast);
}

TEST(CliOptions, SentencesAndNetwork) {
    const auto r = ParseCliOptions({"--output", "nmea0183", "--serve=tcp:10110", "--udp",
                                    "192.168.1.255:10110", "--quiet", "/dev/ttyUSB0"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->output, OutputFormat::Nmea0183);
    EXPECT_EQ(r.options->servePort, 10110);
    EXPECT_EQ(r.options->udpTarget, "192.168.1.255:10110");
    EXPECT_TRUE(r.options->quiet);
    // The brackets keep the colons inside an IPv6 address apart from the one before the port.
    const auto v6 = ParseCliOptions({"--output=stalk", "--udp=[ff02::1]:2000", "-"});
    ASSERT_TRUE(v6.options) << v6.error;
    EXPECT_EQ(v6.options->output, OutputFormat::Stalk);
    EXPECT_EQ(ParseCliOptions({"f"}).options->output, OutputFormat::Log);
    // JSON lines go to the network as well, one object a line.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--output=json", "--serve", "tcp:10110", "f"}, {"--json", "--udp=host:9", "f"}}) {
        // The short --json must give the same format as --output=json, and both --serve and --udp
        // are accepted with it.
        const auto json = ParseCliOptions(args);
        ASSERT_TRUE(json.options) << json.error;
        EXPECT_EQ(json.options->output, OutputFormat::Json);
    }
}

TEST(CliOptions, ExportsTablesTracksAndInfluxLines) {
    const auto csv =
        ParseCliOptions({"--output", "csv", "--fields=depth_m,0x10.apparent_wind_angle", "--every",
                         "2.5", "trip.rec"});
    ASSERT_TRUE(csv.options) << csv.error;
    EXPECT_EQ(csv.options->output, OutputFormat::Csv);
    EXPECT_EQ(csv.options->fields, "depth_m,0x10.apparent_wind_angle");
    // The interval is kept in whole microseconds: 2.5 s times 1,000,000 is 2,500,000.
    EXPECT_EQ(csv.options->everyMicros, 2'500'000);
    // From a file without --fields: every field heard; rows every second.
    const auto every = ParseCliOptions({"--output=csv", "trip.rec"});
    ASSERT_TRUE(every.options) << every.error;
    EXPECT_FALSE(every.options->fields);
    EXPECT_EQ(every.options->everyMicros, 1'000'000);
    // A simulated bus is a live source, so the table is accepted here only because --fields names
    // its columns; the same line without --fields is among the usage errors.
    const auto live = ParseCliOptions({"--output=csv", "--fields=depth_m", "--simulate"});
    ASSERT_TRUE(live.options) << live.error;
    EXPECT_EQ(ParseCliOptions({"--output=gpx", "-"}).options->output, OutputFormat::Gpx);
    // Influx lines may go to both network outputs at once, while a CSV table with --serve or a GPX
    // track with --udp is refused.
    const auto influx =
        ParseCliOptions({"--output=influx", "--udp=host:8089", "--serve=tcp:10110", "f"});
    ASSERT_TRUE(influx.options) << influx.error;
    EXPECT_EQ(influx.options->output, OutputFormat::Influx);
}

TEST(CliOptions, RecordingPaceAndMoments) {
    const auto r = ParseCliOptions({"--pace", "original", "--from=1:30", "--to", "x.rec"});
    EXPECT_FALSE(r.options);  // --to took "x.rec" as its value
    const auto paced = ParseCliOptions({"--pace=2.5", "--events", "byte", "x.rec"});
    ASSERT_TRUE(paced.options) << paced.error;
    EXPECT_EQ(paced.options->pace, 2.5);
    // byte is also the default grouping, so the events value alone cannot tell whether --events
    // was given; eventsGiven can.
    EXPECT_TRUE(paced.options->eventsGiven);
    // Pace 0 stands for no waiting: it is the result without --pace and with --pace fast, while
    // original gives 1. A 0 typed as the number is refused below.
    EXPECT_EQ(ParseCliOptions({"x.rec"}).options->pace, 0);
    EXPECT_FALSE(ParseCliOptions({"x.rec"}).options->eventsGiven);
    EXPECT_EQ(ParseCliOptions({"--pace", "original", "x.rec"}).options->pace, 1);
    EXPECT_EQ(ParseCliOptions({"--pace", "2", "--pace", "fast", "x.rec"}).options->pace, 0);
    // Both ends of the range, 0.001 and 1000000, are themselves accepted.
    EXPECT_EQ(ParseCliOptions({"--pace", "0.001", "x.rec"}).options->pace, 0.001);
    EXPECT_EQ(ParseCliOptions({"--pace", "1e6", "x.rec"}).options->pace, 1e6);
    // Values just outside the range, zero, a negative one, and numbers that are not finite. 1e400
    // is more than a double can hold, while 1e-300 is a valid double and is refused for being too
    // small.
    for (const char* pace : {"1e-300", "0.0009", "0", "-1", "1000001", "inf", "nan", "1e400"}) {
        const auto refused = ParseCliOptions({"--pace", pace, "x.rec"});
        EXPECT_FALSE(refused.options) << pace;
        EXPECT_NE(refused.error.find("from 0.001 to 1000000"), std::string::npos) << refused.error;
    }

    // An empty moment means the text must be refused. In RecordingMoment the flag is false for a
    // time counted from the start and true for a UTC date and time; the number is microseconds in
    // both.
    struct Case {
        const char* text;
        std::optional<RecordingMoment> moment;
    };
    // For example, 2:00:00.5 is 7200.5 s, so 7,200,500,000 microseconds. Parts after a colon need
    // two digits and stay below 60, a fraction has at most six decimals, and a date needs both the
    // T and the closing Z.
    const Case cases[] = {
        {"90", RecordingMoment{false, 90'000'000}},
        {"90s", RecordingMoment{false, 90'000'000}},
        {"1.5s", RecordingMoment{false, 1'500'000}},
        {"0.000001", RecordingMoment{false, 1}},
        {"1:30", RecordingMoment{false, 90'000'000}},
        {"+00:01:30", RecordingMoment{false, 90'000'000}},
        {"2:00:00.5", RecordingMoment{false, 7'200'500'000}},
        {"1970-01-01T00:00:01Z", RecordingMoment{true, 1'000'000}},
        {"2026-12-15T10:00:00.25Z", RecordingMoment{true, 1'797'328'800'250'000}},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"1:3", std::nullopt},
        {"1:60", std::nullopt},
        {"1:60:00", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"1.1234567", std::nullopt},
        {"5m", std::nullopt},
        {"2026-12-15T10:00:00", std::nullopt},
        {"2026-12-15T24:00:00Z", std::nullopt},
        {"2026-13-15T10:00:00Z", std::nullopt},
        {"2026-12-15 10:00:00Z", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRecordingMoment(c.text), c.moment) << c.text;
}

TEST(CliOptions, WebPageOnEveryAddressOrOne) {
    // A port alone leaves the address empty, and the brackets of an IPv6 address are not part of
    // the stored address.
    const struct {
        std::vector<std::string> args;
        std::string address;
        std::uint16_t port;
    } cases[] = {
        {{"--web", "8080", "f"}, "", 8080},
        {{"--web=192.168.1.20:80", "f"}, "192.168.1.20", 80},
        {{"--web", "[::1]:8080", "--simulate"}, "::1", 8080},
        // The page goes with any output, the log too.
        {{"--json", "--web=127.0.0.1:9000", "f"}, "127.0.0.1", 9000},
    };
    for (const auto& c : cases) {
        const auto r = ParseCliOptions(c.args);
        ASSERT_TRUE(r.options) << r.error;
        EXPECT_EQ(r.options->webAddress, c.address);
        EXPECT_EQ(r.options->webPort, c.port);
    }
    EXPECT_FALSE(ParseCliOptions({"f"}).options->webPort);
}

TEST(CliOptions, UsageErrors) {
    // Where a line ends in f it has a source, so a missing source cannot be what gets it refused.
    // The long times would overflow 64 bits: 999,999,999,999 hours are about 3.6e21 microseconds
    // and as many minutes about 6e19, where the limit is about 9.2e18.
    const std::vector<std::vector<std::string>> bad{
        {},
        {"--mode", "boat", "f"},
        {"--events", "all", "f"},
        {"--record"},
        {"--record=", "f"},
        {"--bogus", "f"},
        {"a", "b"},
        {"f", "--mode"},
        {"--output", "xml", "f"},
        {"--pace", "-1", "f"},
        {"--pace", "nan", "f"},
        {"--pace", "inf", "f"},
        {"--from", "later", "f"},
        {"--from", "999999999999:00:00", "f"},  // hours past what microseconds hold
        {"--to", "999999999999:00", "f"},       // minutes likewise
        {"--simulate", "--from", "1"},
        {"--serve", "tcp:1", "f"},  // the log is not for the network
        {"--udp", "host:9", "f"},
        {"--output=stalk", "--serve", "tcp:65536", "f"},
        {"--output=stalk", "--serve", "udp:5", "f"},
        {"--output=stalk", "--udp", "host", "f"},
        {"--output=stalk", "--udp", "[]:10110", "f"},
        {"--output=csv", "--serve", "tcp:10110", "f"},  // a table is a whole file
        {"--output=gpx", "--udp", "host:9", "f"},
        {"--output=csv", "--fields", "no_such_field", "f"},
        {"--output=csv", "--fields", "depth_m,", "f"},
        {"--output=csv", "--every", "0", "f"},
        {"--output=csv", "--every", "-1", "f"},
        {"--output=csv", "--every", "86400.5", "f"},
        {"--output=csv", "--every", "1s", "f"},
        {"--fields", "depth_m", "f"},  // only with csv
        {"--output=gpx", "--every", "2", "f"},
        {"--output=csv", "-"},  // a live source needs --fields
        {"--output=csv", "--simulate"},
        {"--output=gpx", "--quiet", "f"},
        {"--web", "0", "f"},
        {"--web", "65536", "f"},
        {"--web", "http", "f"},
        {"--web", ":8080", "f"},
        {"--web", "[]:8080", "f"},
        {"--web", "host:", "f"},
        {"--web"},
    };
    for (const auto& args : bad) {
        const auto r = ParseCliOptions(args);
        // A refusal has two halves, no options and a reason in words; either one alone fails the
        // test.
        EXPECT_FALSE(r.options);
        EXPECT_FALSE(r.error.empty());
    }
    // --help is accepted without a source, unlike the empty line that opens the table above.
    EXPECT_TRUE(ParseCliOptions({"--help"}).options->help);
}

}  // namespace
}  // namespace skerrow
