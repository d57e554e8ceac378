// skerrow-log --serve as a chart plotter meets it: three TCP clients on a
// recorded bus fed far faster than a real one; one stalls, one hangs up. The
// one that keeps reading gets every line in order, the stalled one loses whole
// lines (counted), nobody blocks the reader, and the process's memory stays
// flat. For each format that can be served.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

#include "tests/support/free_port.h"
#include "tests/support/read_file.h"
#include "tests/support/skerrow_log_process.h"

namespace {

using namespace std::chrono_literals;

using skerrow::testing::FreePort;
using skerrow::testing::ReadFile;

// A small receive buffer, as on a small device: the stall shows at the
// server within seconds instead of after megabytes of kernel buffering. The
// clients that keep reading get a large one (where the kernel allows), so
// that a busy machine starving their reader threads for a moment is not taken
// for slow clients: the bus runs here far faster than a real one.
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

bool AllWholeLines(const std::string& text, const std::regex& form, std::size_t& lines) {
    std::istringstream in(text);
    lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        if (!std::regex_match(line, form)) return false;
    }
    return text.empty() || text.back() == '\n';
}

// Writes the recorded simulated bus into a named pipe again and again, at
// `pace` times the pace of a real bus: fast enough to fill a stalled client's
// queue within seconds, paced so that only the stalled client is slower than
// the stream however busy the machine (as fast as possible, a reader thread
// kept off the processor for a few milliseconds fell behind too). skerrow-log
// reads the pipe as a recording, so its statistics run on the time the bytes
// take on the wire, as they do with --simulate: their windows of the last ten
// seconds stay as small as on a real bus.
class PacedFeeder {
public:
    // `fd` is the pipe, opened for writing without blocking.
    PacedFeeder(int fd, int pace) : fd_(fd), pace_(pace), bus_(ReadFile(kCapture)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~PacedFeeder() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool Ok() const { return !bus_.empty() && !failed_; }

private:
    static constexpr const char* kCapture = SKERROW_TEST_DATA "/sim-seed1-60s.bin";
    static constexpr double kCaptureBusSeconds = 60;

    void Run() {
        if (bus_.empty()) return;
        constexpr std::size_t kChunk = 512;
        const std::chrono::duration<double> perByte(kCaptureBusSeconds / pace_ /
                                                    static_cast<double>(bus_.size()));
        const auto start = std::chrono::steady_clock::now();
        std::uint64_t written = 0;
        for (std::size_t offset = 0; !stop_;) {
            const std::size_t size = std::min(kChunk, bus_.size() - offset);
            const ssize_t done = ::write(fd_, bus_.data() + offset, size);
            if (done < 0 && errno != EAGAIN && errno != EINTR) {
                failed_ = true;
                return;
            }
            if (done > 0) {
                written += static_cast<std::uint64_t>(done);
                offset = (offset + static_cast<std::size_t>(done)) % bus_.size();
            }
            // A full pipe (a reader behind) is tried again a little later.
            std::this_thread::sleep_until(
                std::max(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     perByte * static_cast<double>(written)),
                         std::chrono::steady_clock::now() +
                             (done > 0 ? std::chrono::milliseconds(0) : 1ms)));
        }
    }

    int fd_;
    int pace_;
    std::string bus_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

struct ServeCase {
    const char* format;
    const char* line;  // one line's form, without its line feed
    // Times a real bus's pace: some hundred kilobytes a second of lines.
    int pace;
};

// Named by its format: printed as raw bytes, the struct's padding would be read.
void PrintTo(const ServeCase& c, std::ostream* os) {
    *os << c.format;
}

class NetworkServe : public ::testing::TestWithParam<ServeCase> {};

TEST_P(NetworkServe, SlowAndVanishedClientsNeitherBlockNorGrowTheReader) {
    const std::regex form(GetParam().line);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("skerrow-serve-" + std::to_string(::getpid()) + GetParam().format);
    std::filesystem::create_directories(dir);
    const auto outPath = (dir / "stdout").string();
    const auto errPath = (dir / "stderr").string();
    const std::uint16_t port = FreePort();
    const std::string serve = "tcp:" + std::to_string(port);

    // Opened for reading too, the pipe opens without waiting for skerrow-log,
    // and a write never ends this process if skerrow-log is gone.
    const auto busPath = (dir / "bus").string();
    ASSERT_EQ(::mkfifo(busPath.c_str(), 0600), 0);
    const int bus = ::open(busPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(bus, 0);
#if defined(__SANITIZE_ADDRESS__)
    // ASan keeps freed memory in a quarantine of up to 256 MB by default,
    // which would hide whether the server's own memory stays flat.
    ::setenv("ASAN_OPTIONS", "quarantine_size_mb=1:detect_leaks=1", 1);
#endif
    skerrow::testing::SkerrowLogProcess::Setup setup;
    setup.args = {"--output", GetParam().format, "--serve", serve, busPath};
    setup.outputFile = outPath;
    setup.errorFile = errPath;
    skerrow::testing::SkerrowLogProcess server(setup);
    const pid_t pid = server.Pid();
    ASSERT_GT(pid, 0);
    PacedFeeder feeder(bus, GetParam().pace);

    const int steady = Connect(port, 64 * 1024 * 1024);
    const int leaver = Connect(port, 64 * 1024 * 1024);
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

    feeder.Stop();
    EXPECT_TRUE(feeder.Ok());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int status = server.Finish();
    ::close(bus);
    steadyReader.join();
    leaverReader.join();
    stallerReader.join();
    ::close(steady);
    ::close(staller);
    EXPECT_EQ(status, 0);

    // Standard output has every sentence; the steady client got one unbroken
    // stretch of it, the one that left a shorter one.
    const std::string all = ReadFile(outPath);
    std::size_t lines = 0;
    ASSERT_TRUE(AllWholeLines(steadyText, form, lines));
    EXPECT_GT(lines, 5000u) << "the bus ran too slowly to test anything";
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
    ASSERT_TRUE(AllWholeLines(leaverText, form, lines));
    EXPECT_NE(all.find(leaverText), std::string::npos);
    // The staller lost lines, whole ones only, and the loss was reported.
    // Cut off at the end, it may hold the start of a line the server could not finish.
    stallerText.resize(stallerText.rfind('\n') + 1);
    ASSERT_TRUE(AllWholeLines(stallerText, form, lines));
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

INSTANTIATE_TEST_SUITE_P(
    Formats, NetworkServe,
    ::testing::Values(ServeCase{"stalk", R"(\$STALK(,[0-9A-F]{2})+\*[0-9A-F]{2}\r)", 1000},
                      ServeCase{"json", R"(\{"time":"[-0-9T:.]+Z","bytes":"[0-9A-F ]+",.*\})",
                                150}),
    [](const auto& info) { return std::string(info.param.format); });

}  // namespace
