// A replay answers its signals whatever it waits for: a standard output that
// nobody reads, or the next chunk of a paced recording far ahead. SIGINT and
// SIGTERM end the run as usual (the recording whole, exit 0), SIGUSR1 gives
// the overview at once. The limits below only catch a run that hangs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "seatalk/recording/recording_format.h"
#include "tests/support/free_port.h"
#include "tests/support/read_recording.h"
#include "tests/support/skerrow_log_process.h"
#include "tests/support/temp_dir.h"

namespace {

using skerrow::testing::SkerrowLogProcess;
using Clock = std::chrono::steady_clock;
constexpr auto kHangs = std::chrono::seconds(10);

// True once the pipe holds `bytes` unread bytes (within the hang limit).
bool PipeHolds(int fd, int bytes) {
    const auto deadline = Clock::now() + kHangs;
    int queued = 0;
    while (Clock::now() < deadline) {
        if (::ioctl(fd, FIONREAD, &queued) == 0 && queued >= bytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Reads standard error as it comes until it holds `text` (within the limit).
bool ErrorsReach(SkerrowLogProcess& run, const std::string& text, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (run.errors.find(text) == std::string::npos && Clock::now() < deadline) {
        run.ReadErrors();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return run.errors.find(text) != std::string::npos;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Ten simulated minutes of the bus as a timed recording: far more log text
// than a pipe holds.
class BlockedReplay : public ::testing::Test {
protected:
    void SetUp() override {
        SkerrowLogProcess::Setup setup;
        setup.args = {"--simulate", "--seconds", "600", "--fast", "--record", recording_};
        setup.outputFile = "/dev/null";
        SkerrowLogProcess make(setup);
        ASSERT_EQ(make.Finish(), 0) << make.errors;
    }
    skerrow::testing::TempDir dir_;
    const std::string recording_ = dir_.path() + "/ten-minutes.rec";
};

TEST_F(BlockedReplay, SignalsEndTheRunWhileStandardOutputIsNeverRead) {
    const std::string copy = dir_.path() + "/copy.rec";
    const std::string port = std::to_string(skerrow::testing::FreePort());
    struct Case {
        std::vector<std::string> args;
        int signal;
        bool records = false;
        bool stats = false;
    };
    const Case cases[] = {
        {{"--record", copy}, SIGTERM, true},
        {{"--record", copy}, SIGINT, true},
        {{"--output", "stalk", "--serve", "tcp:" + port}, SIGTERM},
        {{"--output", "stalk", "--serve", "tcp:" + port}, SIGINT},
        {{"--pace", "1000000"}, SIGTERM},
        {{"--pace", "1000000", "--stats"}, SIGINT, false, true},
    };
    for (const Case& c : cases) {
        const std::string name = ::testing::PrintToString(c.args) + " " + strsignal(c.signal);
        SkerrowLogProcess::Setup setup;
        setup.args = c.args;
        setup.args.push_back(recording_);
        SkerrowLogProcess run(setup);
        // The pipe full: the replay is stuck in its write.
        ASSERT_TRUE(PipeHolds(run.Output(), 60000)) << name;
        ::kill(run.Pid(), c.signal);
        EXPECT_EQ(run.ExitStatus(kHangs), 0) << name;
        run.ReadErrors();
        if (c.stats) {
            EXPECT_NE(run.errors.find("total datagrams"), std::string::npos) << name;
        } else {
            EXPECT_EQ(run.errors, "") << name;
        }
        if (c.records) {
            const auto copied = skerrow::testing::ReadRecording(copy);
            EXPECT_EQ(copied.kind, skerrow::RecordingReader::Kind::Timed) << name;
            EXPECT_EQ(copied.unread, 0u) << name;
            EXPECT_FALSE(copied.chunks.empty()) << name;
        }
    }
}

// A paced replay in a minute's gap between two chunks: SIGUSR1 gives the
// overview while it waits, SIGINT and SIGTERM end it, long before the next.
TEST(PacedReplay, AnswersSignalsInALongGap) {
    skerrow::testing::TempDir dir;
    const std::string path = dir.path() + "/gap.rec";
    std::vector<std::uint8_t> file = skerrow::EncodeRecordingHeader({0, "SIM", ""});
    skerrow::AppendRecordedChunks(file, 0,
                                  std::vector<std::uint8_t>{0xFF, 0x00, 0x20, 0x01, 0x40, 0x00});
    skerrow::AppendRecordedChunks(file, 60'000'000,
                                  std::vector<std::uint8_t>{0xFF, 0x00, 0x20, 0x01, 0x41, 0x00});
    WriteFile(path, file);
    for (const int ending : {SIGTERM, SIGINT}) {
        SkerrowLogProcess::Setup setup;
        setup.args = {"--stats", "--pace", "1", path};
        SkerrowLogProcess run(setup);
        ASSERT_TRUE(run.OutputReaches("20 01 40 00", kHangs)) << run.output;
        ::kill(run.Pid(), SIGUSR1);
        EXPECT_TRUE(ErrorsReach(run, "total datagrams 1", kHangs)) << run.errors;
        const std::size_t overview = run.errors.size();
        ::kill(run.Pid(), ending);
        EXPECT_EQ(run.ExitStatus(kHangs), 0) << strsignal(ending);
        EXPECT_EQ(run.Finish(), 0);
        // The final overview after the asked one, and the chunk a minute on
        // never played.
        EXPECT_NE(run.errors.find("total datagrams 1", overview), std::string::npos) << run.errors;
        EXPECT_EQ(run.output.find("20 01 41 00"), std::string::npos);
    }
}

}  // namespace
