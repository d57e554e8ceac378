// skerrow-log --web at a fully loaded bus, measured from outside: a
// pseudo-terminal fed the seeded BusGenerator's datagrams back to back at
// 4800 baud (436 characters a second, each datagram handed over when its
// last character would have arrived), skerrow-log reading its slave with
// its output to /dev/null, and the page's clients played by this program.
//
//   web_page_load cpu SKERROW_LOG [--seconds N] [--warmup N] [--rounds N] [--pages N]
//       skerrow-log's CPU over N seconds (default 60, after 10 s of warm-up)
//       without --web, with --web and no page open, and with --web and
//       --pages WebSocket clients (default 10) reading every update; the three
//       alternate, round after round (default 2).
//   web_page_load memory SKERROW_LOG [--stall-minutes N] [--connections N]
//       skerrow-log's resident size (VmRSS) with --web: at the start, after
//       --connections connections (default 1000; every other one a page's
//       WebSocket, the others a GET of the page) opened and dropped, and
//       every 30 s while one page stops reading for N minutes (default 10).
//
// The clients are plain sockets that speak the WebSocket handshake and then
// only read (the server's frames are not masked; nothing needs decoding to
// be read): the figure is the server's cost, not a browser's.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"
#include "serial/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

// utime + stime in seconds, fields 14 and 15 of /proc/PID/stat.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index >= 14) ticks += std::stol(field);
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The time every thread of the process has run, in seconds: the sum of
// /proc/PID/task/*/schedstat (the process's own file counts its main thread
// only, and the server runs on a thread of its own).
double RunSeconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    long long total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tasks)) {
        std::ifstream stat(entry.path() / "schedstat");
        long long ns = 0;
        if (stat >> ns) total += ns;
    }
    return static_cast<double>(total) / 1e9;
}

long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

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

int Connect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) Fail("a client could not send its request");
        sent += static_cast<std::size_t>(n);
    }
}

// Reads until `needle` has come, the server hangs up or 10 s pass.
std::string ReadUntil(int fd, const std::string& needle) {
    std::string got;
    const auto until = Clock::now() + 10s;
    while (Clock::now() < until && got.find(needle) == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// A page's WebSocket, switched: -1 when the server refused it.
int OpenPage(std::uint16_t port) {
    const int fd = Connect(port);
    if (fd < 0) return -1;
    SendAll(fd,
            "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: "
            "websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: "
            "dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    if (ReadUntil(fd, "\r\n\r\n").rfind("HTTP/1.1 101", 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Pages that read whatever comes, on a thread of their own.
class ReadingPages {
public:
    ReadingPages(std::uint16_t port, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = OpenPage(port);
            if (fd < 0) Fail("page " + std::to_string(i) + " was refused");
            fds_.push_back(fd);
        }
        reader_ = std::thread([this] { Read(); });
    }
    ~ReadingPages() {
        stop_ = true;
        reader_.join();
        for (const int fd : fds_) ::close(fd);
    }
    ReadingPages(const ReadingPages&) = delete;
    ReadingPages& operator=(const ReadingPages&) = delete;

    unsigned long long Bytes() const { return bytes_; }
    // Whether the server closed a page (it should not).
    bool Closed() const { return closed_; }

private:
    void Read() {
        std::vector<pollfd> ready;
        for (const int fd : fds_) ready.push_back({fd, POLLIN, 0});
        std::vector<char> buffer(1 << 16);
        while (!stop_) {
            if (::poll(ready.data(), ready.size(), 100) <= 0) continue;
            for (pollfd& page : ready) {
                if (!(page.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::recv(page.fd, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    closed_ = true;
                    page.fd = -1;  // poll skips it from now on
                    continue;
                }
                bytes_ += static_cast<unsigned long long>(n);
            }
        }
    }

    std::vector<int> fds_;
    std::thread reader_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> closed_ = false;
    std::atomic<unsigned long long> bytes_ = 0;
};

// skerrow-log on a pseudo-terminal that this program feeds at full load.
class LoadedLog {
public:
    LoadedLog(const std::string& binary, std::optional<std::uint16_t> webPort) {
        std::string error;
        auto pty = skerrow::PseudoTerminal::Open(0, error);
        if (!pty) Fail(error + ": " + std::strerror(errno));
        pty_ = std::move(*pty);
        pid_ = ::fork();
        if (pid_ < 0) Fail("fork failed");
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            std::vector<std::string> args{binary};
            if (webPort) {
                args.insert(args.end(), {"--web", "127.0.0.1:" + std::to_string(*webPort)});
            }
            args.push_back(pty_.SlavePath());
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        // Until skerrow-log has set the line up; then the marked stream
        // reaches it verbatim (the line discipline would escape FF itself).
        const auto until = Clock::now() + 15s;
        while (!pty_.SlaveHasStickParity()) {
            if (Clock::now() > until) Fail("skerrow-log did not set the line up");
            std::this_thread::sleep_for(10ms);
        }
        if (!pty_.ClearSlaveParmrk()) Fail("cannot clear PARMRK on the pseudo-terminal");
        // And until the page is served.
        while (webPort) {
            if (const int fd = Connect(*webPort); fd >= 0) {
                ::close(fd);
                break;
            }
            if (Clock::now() > until) Fail("skerrow-log did not serve the page");
            std::this_thread::sleep_for(10ms);
        }
        due_ = Clock::now();
    }
    ~LoadedLog() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    LoadedLog(const LoadedLog&) = delete;
    LoadedLog& operator=(const LoadedLog&) = delete;

    pid_t Pid() const { return pid_; }
    unsigned long long Characters() const { return characters_; }

    // Feeds the bus until `until`, each datagram when its last character
    // would have arrived.
    void FeedUntil(Clock::time_point until) {
        std::vector<std::uint8_t> marked;
        while (Clock::now() < until) {
            while (index_ >= second_.size()) {
                second_ = generator_.NextSecond();
                index_ = 0;
            }
            const skerrow::BusDatagram& datagram = second_[index_++];
            due_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                static_cast<double>(datagram.bytes.size()) * skerrow::kBusSecondsPerCharacter));
            std::this_thread::sleep_until(due_);
            marked.clear();
            skerrow::AppendMarkedDatagram(marked, datagram.bytes);
            std::size_t done = 0;
            while (done < marked.size()) {
                const ssize_t n =
                    ::write(pty_.Master(), marked.data() + done, marked.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) Fail(std::string("write to the bus failed: ") + std::strerror(errno));
                done += static_cast<std::size_t>(n);
            }
            characters_ += datagram.bytes.size();
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) Fail("skerrow-log ended during the run");
        }
    }

private:
    skerrow::PseudoTerminal pty_;
    pid_t pid_ = -1;
    skerrow::BusGenerator generator_{1};
    std::vector<skerrow::BusDatagram> second_;
    std::size_t index_ = 0;
    Clock::time_point due_;
    unsigned long long characters_ = 0;
};

struct Options {
    std::string mode;
    std::string binary;
    int seconds = 60;
    int warmup = 10;
    int rounds = 2;
    int pages = 10;
    int stallMinutes = 10;
    int connections = 1000;
};

Options Parse(int argc, char** argv) {
    if (argc < 3) {
        Fail(
            "usage: web_page_load cpu|memory SKERROW_LOG [--seconds N] [--warmup N] "
            "[--rounds N] [--pages N] [--stall-minutes N] [--connections N]");
    }
    Options options;
    options.mode = argv[1];
    options.binary = argv[2];
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--seconds")
            options.seconds = value;
        else if (name == "--warmup")
            options.warmup = value;
        else if (name == "--rounds")
            options.rounds = value;
        else if (name == "--pages")
            options.pages = value;
        else if (name == "--stall-minutes")
            options.stallMinutes = value;
        else if (name == "--connections")
            options.connections = value;
        else
            Fail("unknown option " + name);
    }
    if (options.mode != "cpu" && options.mode != "memory") Fail("mode is cpu or memory");
    return options;
}

void MeasureCpu(const Options& options) {
    struct Case {
        const char* name;
        bool web;
        int pages;
        double cpu = 0;
        double ran = 0;
        double wall = 0;
        unsigned long long pageBytes = 0;
    };
    std::vector<Case> cases{{"no --web", false, 0},
                            {"--web, no page open", true, 0},
                            {"--web, pages reading", true, options.pages}};
    for (int round = 1; round <= options.rounds; ++round) {
        for (Case& c : cases) {
            const std::uint16_t port = FreePort();
            LoadedLog log(options.binary, c.web ? std::optional(port) : std::nullopt);
            std::optional<ReadingPages> pages;
            if (c.pages > 0) pages.emplace(port, c.pages);
            log.FeedUntil(Clock::now() + std::chrono::seconds(options.warmup));
            const double cpu = CpuSeconds(log.Pid());
            const double ran = RunSeconds(log.Pid());
            const unsigned long long bytes = pages ? pages->Bytes() : 0;
            const unsigned long long characters = log.Characters();
            const auto start = Clock::now();
            log.FeedUntil(start + std::chrono::seconds(options.seconds));
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpuUsed = CpuSeconds(log.Pid()) - cpu;
            const double ranUsed = RunSeconds(log.Pid()) - ran;
            const unsigned long long pageBytes = pages ? pages->Bytes() - bytes : 0;
            if (pages && pages->Closed()) Fail("the server closed a page that read");
            std::printf(
                "round %d, %-22s: CPU %.3f %% of a core (ticks), ran %.3f %% (schedstat); "
                "%.1f characters/s; pages read %.0f bytes/s each\n",
                round, c.name, 100 * cpuUsed / wall, 100 * ranUsed / wall,
                static_cast<double>(log.Characters() - characters) / wall,
                c.pages ? static_cast<double>(pageBytes) / wall / c.pages : 0.0);
            std::fflush(stdout);
            c.cpu += cpuUsed;
            c.ran += ranUsed;
            c.wall += wall;
        }
    }
    for (const Case& c : cases) {
        std::printf("all rounds, %-22s: CPU %.3f %% of a core (ticks), ran %.3f %% (schedstat)\n",
                    c.name, 100 * c.cpu / c.wall, 100 * c.ran / c.wall);
    }
    std::printf("pages' cost: %.3f %% of a core (ticks), %.3f %% (schedstat)\n",
                100 * (cases[2].cpu / cases[2].wall - cases[1].cpu / cases[1].wall),
                100 * (cases[2].ran / cases[2].wall - cases[1].ran / cases[1].wall));
}

void MeasureMemory(const Options& options) {
    const std::uint16_t port = FreePort();
    LoadedLog log(options.binary, port);
    log.FeedUntil(Clock::now() + std::chrono::seconds(options.warmup));
    const long start = ResidentKb(log.Pid());
    std::printf("after %d s: VmRSS %ld kB\n", options.warmup, start);
    const std::string get = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::atomic<bool> churned = false;
    std::string churnError;
    std::thread churn([&] {
        for (int i = 0; i < options.connections && churnError.empty(); ++i) {
            const int fd = i % 2 == 0 ? OpenPage(port) : Connect(port);
            if (fd < 0) {
                churnError = "connection " + std::to_string(i) + " was refused";
                break;
            }
            if (i % 2 != 0) {
                ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
                ReadUntil(fd, "</html>");
            }
            ::close(fd);
        }
        churned = true;
    });
    // The bus goes on meanwhile.
    while (!churned) log.FeedUntil(Clock::now() + 1s);
    churn.join();
    if (!churnError.empty()) Fail(churnError);
    log.FeedUntil(Clock::now() + 10s);
    const long afterChurn = ResidentKb(log.Pid());
    std::printf("after %d connections opened and dropped (and 10 s): VmRSS %ld kB, %+ld kB\n",
                options.connections, afterChurn, afterChurn - start);

    // A page that reads its first update and then nothing more; its socket
    // takes the least the kernel allows, so that the server's side fills.
    const int stalled = OpenPage(port);
    if (stalled < 0) Fail("the stalled page was refused");
    ReadUntil(stalled, "\"type\":\"update\"");
    const long beforeStall = ResidentKb(log.Pid());
    long peak = beforeStall;
    for (int i = 1; i <= options.stallMinutes * 2; ++i) {
        log.FeedUntil(Clock::now() + 30s);
        const long now = ResidentKb(log.Pid());
        peak = std::max(peak, now);
        std::printf("page not reading for %3d s: VmRSS %ld kB, %+ld kB\n", 30 * i, now,
                    now - beforeStall);
        std::fflush(stdout);
    }
    std::printf("peak growth while the page did not read: %+ld kB; since the start: %+ld kB\n",
                peak - beforeStall, peak - start);
    ::close(stalled);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = Parse(argc, argv);
        if (options.mode == "cpu") {
            MeasureCpu(options);
        } else {
            MeasureMemory(options);
        }
    } catch (const std::exception& error) {
        std::cerr << "web_page_load: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
