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
constexpr double kToleranceMillis = 20;

TEST(TimedRecording, RoundTripKeepsArrivalTimesAndLogText) {
    skerrow::testing::TempDir dir;
    const std::string record = dir.path() + "/line.rec";
    skerrow::testing::PtyPair pty(skerrow::testing::PtyPair::Probe::None);
    Running live({"--lf", "--record", record, pty.SlavePath()});
    ASSERT_TRUE(pty.WaitUntilConfiguredForTheBus());
    pty.ClearSlaveParmrk();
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
    // Each write was read whole, at its moment.
    ASSERT_EQ(recorded.chunks.size(), kPacing.size());
    const auto recordedMillis = [&](std::size_t i) {
        return static_cast<double>(recorded.chunks[i].offsetMicros -
                                   recorded.chunks[0].offsetMicros) /
               1000.0;
    };
    for (std::size_t i = 0; i < kPacing.size(); ++i) {
        EXPECT_NEAR(recordedMillis(i), kPacing[i].atMillis, kToleranceMillis) << i;
    }

    Running replay({"--lf", "--pace", "original", record});
    ASSERT_EQ(replay.Finish(), 0) << replay.errors;
    EXPECT_EQ(replay.output, live.output);
    // Each datagram's line is written as it is played, at its recorded time.
    const auto first = replay.ArrivalOf(replay.output.find(kPacing[0].hex));
    for (std::size_t i = 0; i < kPacing.size(); ++i) {
        const auto line = replay.output.find(kPacing[i].hex);
        ASSERT_NE(line, std::string::npos) << i;
        EXPECT_NEAR(Millis(replay.ArrivalOf(line) - first), recordedMillis(i), kToleranceMillis)
            << i;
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
        {{"--from", "9s"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), c.cut.begin(), c.cut.end());
        args.push_back(path_);
        Running run(args);
        ASSERT_EQ(run.Finish(), 0) << run.errors;
        std::vector<std::string> times;
        for (std::size_t at = 0;
             (at = run.output.find("\"time\":\"2026-12-15T", at)) != std::string::npos; at += 10) {
            times.push_back(run.output.substr(at + 19, 12));
        }
        EXPECT_EQ(times, c.times) << testing::PrintToString(c.cut);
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
        {{"--pace", "0", path_}, 2, "--pace takes original, fast or a speed factor"},
        {{"--pace", "slow", path_}, 2, "--pace takes original, fast or a speed factor"},
        {{"--from", "1:7", path_}, 2, "--from takes a UTC time"},
        {{"--to", "2026-02-30T10:00:00Z", path_}, 2, "--to takes a UTC time"},
        {{"--to", "-5", path_}, 2, "--to takes a UTC time"},
        {{"--from", "5", "--to", "2", path_}, 2, "--from comes after --to"},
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
