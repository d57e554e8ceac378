// --record and a start that fails: an existing file is left as it was, and a
// file made for the run goes again; only a run that starts empties the file.
// A replay of --from and --to starts with the first chunk they select.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "seatalk/recording/recording_format.h"
#include "tests/support/read_file.h"
#include "tests/support/skerrow_log_process.h"
#include "tests/support/temp_dir.h"

namespace {

using skerrow::testing::ReadFile;

// Exit status of skerrow-log; arguments are trusted test literals.
int SkerrowLog(const std::string& args) {
    const std::string command = "'" SKERROW_LOG_BINARY "' " + args + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A loopback port held by this test, so that --serve cannot have it.
class HeldPort {
public:
    HeldPort() : fd_(::socket(AF_INET6, SOCK_STREAM, 0)) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 1);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin6_port);
    }
    ~HeldPort() { ::close(fd_); }
    unsigned Port() const { return port_; }

private:
    int fd_;
    unsigned port_ = 0;
};

TEST(RecordStart, AFailedStartLeavesTheRecordingAsItWas) {
    skerrow::testing::TempDir dir;
    const std::string existing = dir.path() + "/yesterday.rec";
    const std::string kept = "yesterday's recording";
    const HeldPort held;
    // A timed recording of one chunk at its start.
    const std::string timed = dir.path() + "/one-chunk.rec";
    std::vector<std::uint8_t> file = skerrow::EncodeRecordingHeader({0, "SIM", ""});
    skerrow::AppendRecordedChunks(file, 0,
                                  std::vector<std::uint8_t>{0xFF, 0x00, 0x20, 0x01, 0x40, 0x00});
    std::ofstream(timed, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    struct Case {
        std::string args;
        const char* what;
    };
    const Case cases[] = {
        {dir.path() + "/no-such-source.bin", "a missing SOURCE"},
        {"--output nmea0183 --serve tcp:" + std::to_string(held.Port()) + " --simulate",
         "a port in use"},
        // Nothing to record: not even a header is written.
        {"--from 9s '" + timed + "'", "a range that selects nothing"},
    };
    for (const Case& c : cases) {
        std::ofstream(existing, std::ios::trunc) << kept;
        EXPECT_EQ(SkerrowLog("--record '" + existing + "' " + c.args), 1) << c.what;
        EXPECT_EQ(ReadFile(existing), kept) << c.what;

        const std::string fresh = dir.path() + "/new.rec";
        EXPECT_EQ(SkerrowLog("--record '" + fresh + "' " + c.args), 1) << c.what;
        EXPECT_FALSE(std::filesystem::exists(fresh)) << c.what;
    }
    // A run that starts replaces it.
    EXPECT_EQ(SkerrowLog("--record '" + existing + "' --simulate --seconds 1 --fast"), 0);
    EXPECT_EQ(ReadFile(existing).rfind("\x89SKERROW", 0), 0u);
}

// A chunk 115 days on, played at a thousandth of the pace: its time is past
// what the clock counts in nanoseconds. It waits (it once overflowed into the
// past and played at once) until a signal ends the run.
TEST(RecordStart, ALongWaitAtTheSlowestPaceWaitsUntilASignal) {
    skerrow::testing::TempDir dir;
    const std::string path = dir.path() + "/long.rec";
    std::vector<std::uint8_t> file = skerrow::EncodeRecordingHeader({0, "SIM", ""});
    skerrow::AppendRecordedChunks(file, 0,
                                  std::vector<std::uint8_t>{0xFF, 0x00, 0x20, 0x01, 0x40, 0x00});
    skerrow::AppendRecordedChunks(file, 10'000'000'000'000ULL,
                                  std::vector<std::uint8_t>{0xFF, 0x00, 0x20, 0x01, 0x41, 0x00});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    skerrow::testing::SkerrowLogProcess::Setup setup;
    setup.args = {"--pace", "0.001", path};
    skerrow::testing::SkerrowLogProcess run(setup);
    ASSERT_TRUE(run.OutputReaches("20 01 40 00", std::chrono::seconds(5))) << run.output;
    EXPECT_FALSE(run.OutputReaches("20 01 41 00", std::chrono::milliseconds(500)));
    ::kill(run.Pid(), SIGTERM);
    EXPECT_EQ(run.ExitStatus(std::chrono::seconds(5)), 0);
}

}  // namespace
