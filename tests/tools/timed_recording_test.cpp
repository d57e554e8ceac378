// Timed recordings with skerrow-log: recorded from a line with known pacing,
// replayed at their own pace, cut, and read where they are damaged.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "seatalk/recording/recording_format.h"
#include "serial/linux_serial_port.h"
#include "tests/support/pty_pair.h"
#include "tests/support/read_file.h"
#include "tests/support/read_recording.h"
#include "tests/support/skerrow_log_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using skerrow::testing::ReadFile;
using skerrow::testing::ReadRecording;
const fs::path kData = SKERROW_TEST_DATA;

// skerrow-log with the C locale, its standard output read as it comes, each
// piece with the time it arrived.
class Running : public skerrow::testing::SkerrowLogProcess {
public:
    explicit Running(const std::vector<std::string>& args) : SkerrowLogProcess(SetupFor(args)) {}

private:
    static Setup SetupFor(const std::vector<std::string>& args) {
        Setup setup;
        setup.args = args;
        return setup;
    }
};

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Speed through water datagrams, each with its own value so that each has
// its own line in the log, written at known moments, further apart than the
// port rests after a read, so that each is read on its own when it comes.
struct Sent {
    int atMillis;
    std::vector<std::uint8_t> bytes;
    std::string hex;  // the datagram's bytes as its log line begins
};
const std::vector<Sent> kPacing{
    {0, {0xFF, 0x00, 0x20, 0x01, 0x41, 0x00}, "20 01 41 00 "},
    {280, {0xFF, 0x00, 0x20, 0x01, 0x42, 0x00}, "20 01 42 00 "},
    {700, {0xFF, 0x00, 0x20, 0x01, 0xFF, 0xFF, 0x00}, "20 01 FF 00 "},
    {960, {0xFF, 0x00, 0x20, 0x01, 0x44, 0x00}, "20 01 44 00 "},
    {1600, {0xFF, 0x00, 0x20, 0x01, 0x45, 0x00}, "20 01 45 00 "},
    {1870, {0xFF, 0x00, 0x20, 0x01, 0x46, 0x00}, "20 01 46 00 "},
};
static_assert(skerrow::LinuxSerialPort::kDefaultReadIntervalMs + 50 <= 260,
              "the datagrams above come closer together than the port's rest");

// The UTC time, to the millisecond, that --json gives a datagram read at
// `micros` after the Unix epoch.
std::string JsonTime(std::int64_t micros) {
    const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(micros % 1'000'000 / 1000));
    return text;
}

// Times are checked where they are exact or bounded whatever the machine's
// load: a read comes after its write, a replay is never early, and a replay
// reports the recorded times themselves. How close a recorded time comes to
// the moment of its write is the machine's business, not a test's.
TEST(TimedRecording, RoundTripKeepsArrivalTimesAndLogText) {
    skerrow::testing::TempDir dir;
    const std::string record = dir.path() + "/line.rec";
    skerrow::testing::PtyPair pty(skerrow::testing::PtyPair::Probe::None);
    Running live({"--lf", "--record", record, pty.SlavePath()});
    ASSERT_TRUE(pty.WaitUntilConfiguredForTheBus());
    pty.ClearSlaveParmrk();
    // The recording started when the port was opened, before this.
    const auto start = Clock::now();
    std::vector<std::uint8_t> stream;
    for (const Sent& sent : kPacing) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(sent.atMillis));
        pty.Write(sent.bytes);
        stream.insert(stream.end(), sent.bytes.begin(), sent.bytes.end());
    }
    ASSERT_TRUE(live.OutputReaches(kPacing.back().hex, std::chrono::seconds(3))) << live.output;
    // Interrupted, the recording is whole and the run ends well.
    kill(live.Pid(), SIGINT);
    EXPECT_EQ(live.Finish(), 0) << live.errors;

    const auto recorded = ReadRecording(record);
    ASSERT_EQ(recorded.kind, skerrow::RecordingReader::Kind::Timed);
    EXPECT_EQ(recorded.unread, 0u);
    EXPECT_EQ(recorded.header->port, pty.SlavePath());
    EXPECT_EQ(recorded.Stream(), stream);
    // Each write was read whole, after it was written, in the order written.
    ASSERT_EQ(recorded.chunks.size(), kPacing.size());
    for (std::size_t i = 0; i < kPacing.size(); ++i) {
        EXPECT_EQ(recorded.chunks[i].bytes, kPacing[i].bytes) << i;
        EXPECT_GE(recorded.chunks[i].offsetMicros,
                  static_cast<std::uint64_t>(kPacing[i].atMillis) * 1000)
            << i;
        if (i > 0) {
            EXPECT_GT(recorded.chunks[i].offsetMicros, recorded.chunks[i - 1].offsetMicros) << i;
        }
    }
    const auto recordedMillis = [&](std::size_t i) {
        return static_cast<double>(recorded.chunks[i].offsetMicros -
                                   recorded.chunks[0].offsetMicros) /
               1000.0;
    };

    // Replayed, each datagram carries exactly the time it was recorded at.
    Running json({"--json", record});
    ASSERT_EQ(json.Finish(), 0) << json.errors;
    std::vector<std::string> times;
    for (std::size_t at = 0; (at = json.output.find("\"time\":\"", at)) != std::string::npos;
         at += 8) {
        times.push_back(json.output.substr(at + 8, 24));
    }
    std::vector<std::string> expectedTimes;
    for (const auto& chunk : recorded.chunks) {
        expectedTimes.push_back(
            JsonTime(recorded.header->startMicros + static_cast<std::int64_t>(chunk.offsetMicros)));
    }
    EXPECT_EQ(times, expectedTimes) << json.output;

    // Played at its own pace, the log text is the live one, and no line comes
    // before its recorded time after the first.
    const auto replayStarted = Clock::now();
    Running replay({"--lf", "--pace", "original", record});
    ASSERT_EQ(replay.Finish(), 0) << replay.errors;
    EXPECT_EQ(replay.output, live.output);
    for (std::size_t i = 0; i < kPacing.size(); ++i) {
        const auto line = replay.output.find(kPacing[i].hex);
        ASSERT_NE(line, std::string::npos) << i;
        EXPECT_GE(Millis(replay.ArrivalOf(line) - replayStarted), recordedMillis(i)) << i;
    }
}

// A recording made in code: its start, and a speed datagram each second.
class MadeRecording : public ::testing::Test {
protected:
    static constexpr std::int64_t kStart = 1'797'328'800'000'000;  // 2026-12-15T10:00:00Z
    void SetUp() override {
        std::vector<std::uint8_t> file = skerrow::EncodeRecordingHeader({kStart, "/dev/ttyX", "t"});
        for (std::uint8_t second = 0; second < 5; ++second) {
            const std::vector<std::uint8_t> datagram{
                0xFF, 0x00, 0x20, 0x01, static_cast<std::uint8_t>(0x40 + second), 0x00};
            skerrow::AppendRecordedChunks(file, second * 1'000'000ull + 250'000, datagram);
        }
        path_ = dir_.path() + "/made.rec";
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
    }
    // The time --json gives each datagram of the recording read with `cut`
    // (--from, --to), as HH:MM:SS.mmm on 2026-12-15.
    std::vector<std::string> JsonTimes(const std::vector<std::string>& cut) const {
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), cut.begin(), cut.end());
        args.push_back(path_);
        Running run(args);
        EXPECT_EQ(run.Finish(), 0) << run.errors;
        std::vector<std::string> times;
        for (std::size_t at = 0;
             (at = run.output.find("\"time\":\"2026-12-15T", at)) != std::string::npos; at += 10) {
            times.push_back(run.output.substr(at + 19, 12));
        }
        return times;
    }

    skerrow::testing::TempDir dir_;
    std::string path_;
};

TEST_F(MadeRecording, FromAndToCutItAndJsonCarriesTheRecordedTimes) {
    struct Case {
        std::vector<std::string> cut;
        std::vector<std::string> times;
    };
    const Case cases[] = {
        {{}, {"10:00:00.250", "10:00:01.250", "10:00:02.250", "10:00:03.250", "10:00:04.250"}},
        {{"--from", "2s"}, {"10:00:02.250", "10:00:03.250", "10:00:04.250"}},
        {{"--from=1.25", "--to", "0:02.25"}, {"10:00:01.250", "10:00:02.250"}},
        {{"--to", "+00:00:01"}, {"10:00:00.250"}},
        {{"--from", "2026-12-15T10:00:03Z"}, {"10:00:03.250", "10:00:04.250"}},
        {{"--from", "2026-12-15T10:00:00.3Z", "--to", "2026-12-15T10:00:01.9Z"}, {"10:00:01.250"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonTimes(c.cut), c.times) << testing::PrintToString(c.cut);
    }
}

TEST_F(MadeRecording, ACopyOfACutKeepsItsTimesAndAFasterPaceKeepsTheText) {
    const std::string copy = dir_.path() + "/copy.rec";
    Running cut({"--from", "1", "--to", "3", "--record", copy, path_});
    ASSERT_EQ(cut.Finish(), 0) << cut.errors;
    const auto original = ReadRecording(path_);
    const auto copied = ReadRecording(copy);
    EXPECT_EQ(copied.header, original.header);
    EXPECT_EQ(copied.chunks, std::vector(original.chunks.begin() + 1, original.chunks.begin() + 3));

    Running fast({path_});
    Running paced({"--pace", "50", path_});
    ASSERT_EQ(fast.Finish(), 0);
    ASSERT_EQ(paced.Finish(), 0);
    EXPECT_EQ(paced.output, fast.output);
    EXPECT_NE(fast.output.find("20 01 44 00"), std::string::npos);
}

// A second recording's chunks joined after the first's: its times, from
// 0.5 s, go back and start a new span. --from and --to select in each span
// (--to goes on past the first later time), --json keeps the recorded times,
// and a copy's clock goes on from the span before.
TEST_F(MadeRecording, JoinedRecordingsAreSelectedSpanBySpan) {
    std::vector<std::uint8_t> joined;
    for (std::uint8_t second = 0; second < 3; ++second) {
        const std::vector<std::uint8_t> depth{
            0xFF, 0x00, 0x00, 0x02, 0x00, static_cast<std::uint8_t>(0x60 + second), 0x00};
        skerrow::AppendRecordedChunks(joined, second * 1'000'000ull + 500'000, depth);
    }
    std::ofstream(path_, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(joined.data()),
               static_cast<std::streamsize>(joined.size()));
    struct Case {
        std::vector<std::string> cut;
        std::vector<std::string> times;
    };
    const Case cases[] = {
        {{},
         {"10:00:00.250", "10:00:01.250", "10:00:02.250", "10:00:03.250", "10:00:04.250",
          "10:00:00.500", "10:00:01.500", "10:00:02.500"}},
        {{"--to", "1.7"}, {"10:00:00.250", "10:00:01.250", "10:00:00.500", "10:00:01.500"}},
        {{"--from", "1.4", "--to", "2.6"}, {"10:00:02.250", "10:00:01.500", "10:00:02.500"}},
        {{"--from", "2026-12-15T10:00:04Z"}, {"10:00:04.250"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonTimes(c.cut), c.times) << testing::PrintToString(c.cut);
    }

    const std::string copy = dir_.path() + "/copy.rec";
    Running cut({"--to", "1.7", "--record", copy, path_});
    ASSERT_EQ(cut.Finish(), 0) << cut.errors;
    std::vector<std::int64_t> offsets;
    for (const auto& chunk : ReadRecording(copy).chunks) offsets.push_back(chunk.offsetMicros);
    EXPECT_EQ(offsets, (std::vector<std::int64_t>{250'000, 1'250'000, 4'250'000, 5'250'000}));

    // Two whole recordings joined with cat, the second begun a minute earlier.
    std::vector<std::uint8_t> earlier =
        skerrow::EncodeRecordingHeader({1'797'328'740'000'000, "SIM", ""});  // 09:59:00
    skerrow::AppendRecordedChunks(
        earlier, 2'000'000, std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 0x02, 0x00, 0x70, 0x00});
    const std::string cat = dir_.path() + "/cat.rec";
    std::ofstream(cat, std::ios::binary)
        << ReadFile(path_) << std::string(earlier.begin(), earlier.end());
    Running catRun(
        {"--json", "--from", "2026-12-15T09:59:01Z", "--to", "2026-12-15T09:59:03Z", cat});
    ASSERT_EQ(catRun.Finish(), 0) << catRun.errors;
    EXPECT_NE(catRun.output.find("\"time\":\"2026-12-15T09:59:02.000"), std::string::npos)
        << catRun.output;
    EXPECT_NE(catRun.output.find("\"bytes\":\"00 02 00 70 00\""), std::string::npos)
        << catRun.output;
    EXPECT_EQ(catRun.output.find("\"time\"", catRun.output.find("\"time\"") + 1), std::string::npos)
        << "only the second recording's chunk lies in range";

    // Spans that run on past 2200 on the run's clock, each within it alone.
    std::vector<std::uint8_t> late = skerrow::EncodeRecordingHeader(
        {skerrow::kLatestRecordingMicros - 10'000'000, "/dev/ttyX", "t"});
    for (const std::uint64_t at : {9'000'000ull, 0ull, 9'000'000ull}) {
        skerrow::AppendRecordedChunks(late, at, std::vector<std::uint8_t>{0x11});
    }
    std::ofstream(dir_.path() + "/late.rec", std::ios::binary)
        .write(reinterpret_cast<const char*>(late.data()),
               static_cast<std::streamsize>(late.size()));
    Running tooLate({dir_.path() + "/late.rec"});
    EXPECT_EQ(tooLate.Finish(), 1);
    EXPECT_NE(tooLate.errors.find("damaged: its spans of times"), std::string::npos)
        << tooLate.errors;

    Running nothing({"--from", "9", path_});
    EXPECT_EQ(nothing.Finish(), 1);
    EXPECT_NE(nothing.errors.find("its chunks lie from 0.250 s to 4.250 s after its start"),
              std::string::npos)
        << nothing.errors;
}

TEST_F(MadeRecording, ACutShortEndIsLeftOutAndSaid) {
    const std::string whole = ReadFile(path_);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 4);
    Running run({path_});
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(run.output.find("20 01 43 00"), std::string::npos);
    EXPECT_EQ(run.output.find("20 01 44 00"), std::string::npos);
    EXPECT_NE(run.errors.find("cut short"), std::string::npos) << run.errors;
}

TEST_F(MadeRecording, WrongInputEndsWithOneLine) {
    std::string otherVersion = ReadFile(path_);
    otherVersion[8] = 9;
    std::ofstream(dir_.path() + "/v9.rec", std::ios::binary) << otherVersion;
    // Crafted times: a start past 2262 (2^63 ns), a chunk 2^62 microseconds on.
    std::string farStart = ReadFile(path_);
    farStart.replace(9, 8, "\xff\xff\xff\xff\xff\xff\xff\x7f");
    std::ofstream(dir_.path() + "/far-start.rec", std::ios::binary) << farStart;
    std::vector<std::uint8_t> farChunk = skerrow::EncodeRecordingHeader({kStart, "/dev/ttyX", "t"});
    skerrow::AppendRecordedChunks(farChunk, 1ULL << 62, std::vector<std::uint8_t>{0x11});
    std::ofstream(dir_.path() + "/far-chunk.rec", std::ios::binary)
        .write(reinterpret_cast<const char*>(farChunk.data()),
               static_cast<std::streamsize>(farChunk.size()));
    const std::string bare = (kData / "sim-seed1-60s.bin").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{dir_.path() + "/v9.rec"}, 1, "version 9, this program reads version 1"},
        {{"--pace", "original", bare}, 2, "bare marked stream without times"},
        {{"--from", "1:00", bare}, 2, "bare marked stream without times"},
        {{dir_.path() + "/far-start.rec"}, 1, "damaged: its start time is not between"},
        {{"--json", dir_.path() + "/far-chunk.rec"}, 1, "damaged: a chunk 4611686018427387904"},
        {{"--pace", "1e-300", path_}, 2, "a speed factor from 0.001 to 1000000"},
        {{"--pace", "0", path_}, 2, "--pace takes original, fast or a speed factor"},
        {{"--pace", "slow", path_}, 2, "--pace takes original, fast or a speed factor"},
        {{"--from", "1:7", path_}, 2, "--from takes a UTC time"},
        {{"--to", "2026-02-30T10:00:00Z", path_}, 2, "--to takes a UTC time"},
        {{"--to", "-5", path_}, 2, "--to takes a UTC time"},
        {{"--from", "5", "--to", "2", path_}, 2, "--from comes after --to"},
        // A range that selects nothing: past the end, or an absolute start
        // after a relative end.
        {{"--json", "--from", "9s", path_}, 1, "--from and --to select nothing: its chunks lie"},
        {{"--from", "2026-12-15T10:00:03Z", "--to", "2", path_}, 1, "select nothing"},
        {{"--simulate", "--pace", "2"}, 2, "go with a recording as SOURCE"},
    };
    for (const Case& c : cases) {
        Running run(c.args);
        EXPECT_EQ(run.Finish(), c.status) << c.says;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    }
}

// Old captures turned into timed recordings replay to the same log: every
// stream a port delivers is recorded a character a chunk at its wire time.
TEST(TimedRecording, ACaptureRecordedReplaysToTheSameLog) {
    skerrow::testing::TempDir dir;
    const std::string record = dir.path() + "/capture.rec";
    const std::string capture = (kData / "sim-seed1-60s.bin").string();
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--events", "burst", "--no-hex"}, {"--stats", "--lf"}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"--record", record, capture});
        Running original(args);
        ASSERT_EQ(original.Finish(), 0);
        args = options;
        args.push_back(record);
        Running replay(args);
        ASSERT_EQ(replay.Finish(), 0);
        EXPECT_EQ(replay.output, original.output) << testing::PrintToString(options);
        EXPECT_EQ(replay.errors, original.errors) << testing::PrintToString(options);
        EXPECT_EQ(ReadRecording(record).Stream().size(), fs::file_size(capture));
    }
}

}  // namespace
