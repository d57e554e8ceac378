// skerrow-log --serve as a chart plotter meets it: three TCP clients on the
// simulated bus at full speed; one stalls, one hangs up. The one that keeps
// reading gets every sentence in order, the stalled one loses whole lines
// (counted), nobody blocks the reader, and the process's memory stays flat.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/read_file.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

using skerrow::testing::ReadFile;

std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A small receive buffer, as on a small device: the stall shows at the
// server within seconds instead of after megabytes of kernel buffering. The
// client that keeps reading gets a large one (where the kernel allows), so
// that a busy machine starving its reader thread for a moment is not taken
// for a slow client: the simulated bus runs here far faster than a real one.
int Connect(std::uint16_t port, int receiveBuffer = 16 * 1024) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer) !=
            0) {
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        ::close(fd);
        std::this_thread::sleep_for(50ms);
    }
    return -1;
}

long RssKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

// Reads until the server closes the connection (or until `stopAfter`).
void ReadAll(int fd, std::string& into, std::chrono::steady_clock::time_point stopAfter = {}) {
    char buffer[65536];
    for (;;) {
        if (stopAfter != std::chrono::steady_clock::time_point{} &&
            std::chrono::steady_clock::now() > stopAfter) {
            return;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        into.append(buffer, static_cast<std::size_t>(got));
    }
}

bool AllWholeStalkLines(const std::string& text, std::size_t& lines) {
    static const std::regex kLine(R"(\$STALK(,[0-9A-F]{2})+\*[0-9A-F]{2}\r)");
    std::istringstream in(text);
    lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        if (!std::regex_match(line, kLine)) return false;
    }
    return text.empty() || text.back() == '\n';
}

TEST(NetworkServe, SlowAndVanishedClientsNeitherBlockNorGrowTheReader) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("skerrow-serve-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto outPath = (dir / "stdout").string();
    const auto errPath = (dir / "stderr").string();
    const std::uint16_t port = FreePort();
    const std::string serve = "tcp:" + std::to_string(port);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> args{SKERROW_LOG_BINARY, "--output", "stalk", "--serve", serve,
                                  "--simulate",       "--fast"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // ASan keeps freed memory in a quarantine of up to 256 MB by default,
    // which would hide whether the server's own memory stays flat.
    ::setenv("ASAN_OPTIONS", "quarantine_size_mb=1:detect_leaks=1", 1);
#endif
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, SKERROW_LOG_BINARY, &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);

    const int steady = Connect(port, 64 * 1024 * 1024);
    const int leaver = Connect(port);
    const int staller = Connect(port);
    ASSERT_GE(steady, 0);
    ASSERT_GE(leaver, 0);
    ASSERT_GE(staller, 0);

    std::string steadyText, leaverText, stallerText;
    std::thread steadyReader([&] { ReadAll(steady, steadyText); });
    std::thread leaverReader([&] {
        ReadAll(leaver, leaverText, std::chrono::steady_clock::now() + 1s);
        ::close(leaver);  // hangs up without a word
    });
    std::this_thread::sleep_for(1500ms);
    const long rssEarly = RssKilobytes(pid);
    std::this_thread::sleep_for(4500ms);  // the staller has read nothing for 6 s
    const long rssLate = RssKilobytes(pid);
    std::thread stallerReader([&] { ReadAll(staller, stallerText); });
    std::this_thread::sleep_for(1s);

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    steadyReader.join();
    leaverReader.join();
    stallerReader.join();
    ::close(steady);
    ::close(staller);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    // Standard output has every sentence; the steady client got one unbroken
    // stretch of it, the one that left a shorter one.
    const std::string all = ReadFile(outPath);
    std::size_t lines = 0;
    ASSERT_TRUE(AllWholeStalkLines(steadyText, lines));
    EXPECT_GT(lines, 10000u) << "the simulated bus ran too slowly to test anything";
    // Standard output may end a little earlier: the signal can cut its last
    // write short, while the clients already have those lines.
    // Sentences repeat, so the client's place is found by a long stretch.
    const std::size_t start =
        all.find(steadyText.substr(0, std::min<std::size_t>(steadyText.size() / 4, 64 * 1024)));
    ASSERT_NE(start, std::string::npos) << "the steady client's first line is not in the log";
    const std::size_t common = std::min(all.size() - start, steadyText.size());
    EXPECT_GT(common, steadyText.size() / 2);
    EXPECT_EQ(all.compare(start, common, steadyText, 0, common), 0)
        << "steady client lost or reordered lines";
    leaverText.resize(leaverText.rfind('\n') + 1);  // it hung up in the middle of a line
    ASSERT_TRUE(AllWholeStalkLines(leaverText, lines));
    EXPECT_NE(all.find(leaverText), std::string::npos);
    // The staller lost lines, whole ones only, and the loss was reported.
    // Cut off at the end, it may hold the start of a line the server could not finish.
    stallerText.resize(stallerText.rfind('\n') + 1);
    ASSERT_TRUE(AllWholeStalkLines(stallerText, lines));
    const std::string err = ReadFile(errPath);
    std::smatch dropped;
    EXPECT_TRUE(std::regex_search(
        err, dropped, std::regex(R"(still connected at the end; ([1-9][0-9]*) lines dropped)")))
        << err;
    EXPECT_TRUE(
        std::regex_search(err, std::regex("(disconnected|connection lost); 0 lines dropped")))
        << err;

#if defined(__SANITIZE_ADDRESS__)
    constexpr long kAllowedGrowthKb = 64 * 1024;  // shadow memory and quarantine
#else
    constexpr long kAllowedGrowthKb = 4 * 1024;  // a stalled queue is 256 KB
#endif
    EXPECT_GT(rssEarly, 0);
    EXPECT_LT(rssLate - rssEarly, kAllowedGrowthKb) << rssEarly << " kB -> " << rssLate << " kB";
    std::filesystem::remove_all(dir);
}

}  // namespace
