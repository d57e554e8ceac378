// A replay answers its signals whatever it waits for: a standard output that
// nobody reads. SIGINT and SIGTERM end the run as usual (the recording whole,
// exit 0). The limits below only catch a run that hangs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
