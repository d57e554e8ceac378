// skerrow-log --simulate ends with status 0 on SIGINT and SIGTERM, also when
// its parent ignores SIGINT (a background job) and while its output blocks.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Simulation {
    pid_t pid = -1;
    int out = -1;
};

// Starts skerrow-log --simulate (bus pace or --fast) with SIGINT ignored or
// not, its standard output on a pipe.
Simulation StartSimulation(bool fast, bool ignoreInterrupt) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        if (ignoreInterrupt) signal(SIGINT, SIG_IGN);
        if (fast) {
            execl(SKERROW_LOG_BINARY, "skerrow-log", "--simulate", "--seconds", "600", "--fast",
                  nullptr);
        } else {
            execl(SKERROW_LOG_BINARY, "skerrow-log", "--simulate", "--seconds", "600", nullptr);
        }
        _exit(127);
    }
    close(out[1]);
    return {pid, out[0]};
}

// True once the pipe holds some output (at most five seconds).
bool SomeOutput(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 5000) > 0;
}

// The exit status, 128 + signal for a death by signal, -1 when it did not end
// within five seconds (then it is killed).
int ExitStatus(pid_t pid) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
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
        const Simulation simulation = StartSimulation(c.fast, c.ignoreInterrupt);
        ASSERT_GT(simulation.pid, 0);
        ASSERT_TRUE(SomeOutput(simulation.out)) << c.name;
        if (c.fast) usleep(200000);  // time to fill the pipe and block in write
        kill(simulation.pid, c.signal);
        EXPECT_EQ(ExitStatus(simulation.pid), 0) << c.name;
        close(simulation.out);
    }
}

}  // namespace
