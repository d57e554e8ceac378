// skerrow-log --simulate ends with status 0 on SIGINT and SIGTERM, also when
// its parent ignores SIGINT (a background job) and while its output blocks.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/skerrow_log_process.h"

namespace {

using skerrow::testing::SkerrowLogProcess;

// skerrow-log --simulate (bus pace or --fast) with SIGINT ignored or not, its
// standard output on a pipe.
SkerrowLogProcess::Setup Simulation(bool fast, bool ignoreInterrupt) {
    SkerrowLogProcess::Setup setup;
    setup.args = {"--simulate", "--seconds", "600"};
    if (fast) setup.args.push_back("--fast");
    setup.ignoreInterrupt = ignoreInterrupt;
    return setup;
}

// True once the pipe holds some output (at most five seconds).
bool SomeOutput(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 5000) > 0;
}

TEST(SkerrowLogSimulate, InterruptAndTerminateEndWithStatusZero) {
    struct Case {
        const char* name;
        bool fast;  // --fast with nobody reading: the output blocks
        bool ignoreInterrupt;
        int signal;
    };
    const Case cases[] = {
        {"SIGINT at bus pace", false, false, SIGINT},
        {"SIGINT ignored by the parent", false, true, SIGINT},
        {"SIGTERM at bus pace", false, false, SIGTERM},
        {"SIGINT while the output blocks", true, false, SIGINT},
        {"SIGTERM while the output blocks", true, true, SIGTERM},
    };
    for (const Case& c : cases) {
        SkerrowLogProcess simulation(Simulation(c.fast, c.ignoreInterrupt));
        ASSERT_GT(simulation.Pid(), 0);
        ASSERT_TRUE(SomeOutput(simulation.Output())) << c.name;
        if (c.fast) usleep(200000);  // time to fill the pipe and block in write
        kill(simulation.Pid(), c.signal);
        // Within five seconds, else it is killed.
        EXPECT_EQ(simulation.ExitStatus(std::chrono::seconds(5)), 0) << c.name;
    }
}

// The overview comes at the end of a simulation however it ends: SIGINT and
// SIGTERM too, after the last of the log.
TEST(SkerrowLogSimulate, StatsEndWithTheOverviewOnEitherSignal) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SkerrowLogProcess::Setup setup = Simulation(false, false);
        setup.args.push_back("--stats");
        SkerrowLogProcess simulation(setup);
        ASSERT_TRUE(simulation.OutputReaches("20 01", std::chrono::seconds(5))) << signal;
        kill(simulation.Pid(), signal);
        EXPECT_EQ(simulation.Finish(), 0) << signal;
        EXPECT_NE(simulation.errors.find("Speed through water"), std::string::npos)
            << simulation.errors;
        EXPECT_NE(simulation.errors.find("total datagrams"), std::string::npos)
            << simulation.errors;
    }
}

// A replay from standard input ends on SIGTERM as every other source does:
// exit 0, and the overview of what was read.
TEST(SkerrowLogSignals, StandardInputReplayEndsWithItsOverview) {
    SkerrowLogProcess::Setup setup;
    setup.args = {"--stats", "--no-hex", "-"};
    setup.inputPipe = true;
    SkerrowLogProcess replay(setup);
    ASSERT_GT(replay.Pid(), 0);
    // A depth datagram as a port marks it; the pipe stays open.
    const unsigned char depth[] = {0xFF, 0x00, 0x00, 0x02, 0x00, 0x7A, 0x00};
    ASSERT_EQ(write(replay.Input(), depth, sizeof depth), static_cast<ssize_t>(sizeof depth));
    ASSERT_TRUE(replay.OutputReaches("DBT", std::chrono::seconds(5)));
    kill(replay.Pid(), SIGTERM);
    EXPECT_EQ(replay.Finish(), 0);
    EXPECT_NE(replay.errors.find("total datagrams 1"), std::string::npos) << replay.errors;
}

}  // namespace
