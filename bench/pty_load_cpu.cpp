// CPU of skerrow-log reading a pseudo-terminal fed at full bus load, one bus
// character per write (as a UART or a low-latency adapter hands them over):
// utime + stime of the skerrow-log process from /proc/PID/stat over the run,
// and the exact time it ran from /proc/PID/schedstat.
//
//   pty_load_cpu SKERROW_LOG_BINARY [SECONDS]   (default 60)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serial/linux_serial_port.h"
#include "serial/pseudo_terminal.h"

namespace {

// 4800 baud, 11 bits a character (start, 8 data, parity, stop).
constexpr double kSecondsPerCharacter = 11.0 / 4800.0;

// utime + stime in clock ticks, fields 14 and 15 of /proc/PID/stat.
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stol(field);
        if (index == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

// The time the process's threads have run, in ns, from /proc/PID/schedstat:
// exact, where utime + stime are counted in whole clock ticks, charged to
// whoever runs when a tick comes (a program that wakes on timers may be
// charged more or less than it ran).
long long RunNanoseconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    stat >> ns;
    return ns;
}

// A process that does nothing but wake up once a read interval and write a
// read's worth of text to /dev/null: what the wake-ups alone cost on this
// machine, the floor for a reader that reads that often.
pid_t StartWakeUpFloor() {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the bench
        const int null = open("/dev/null", O_WRONLY);
        const std::vector<char> text(1200, 'x');
        for (;;) {
            poll(nullptr, 0, skerrow::LinuxSerialPort::kDefaultReadIntervalMs);
            if (write(null, text.data(), text.size()) < 0) _exit(1);
        }
    }
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: pty_load_cpu SKERROW_LOG_BINARY [SECONDS]\n";
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    std::string error;
    std::optional<skerrow::PseudoTerminal> pty = skerrow::PseudoTerminal::Open(0, error);
    if (!pty) {
        std::cerr << "pty_load_cpu: " << error << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    const int master = pty->Master();
    const std::string slave = pty->SlavePath();

    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(argv[1], "skerrow-log", slave.c_str(), nullptr);
        _exit(127);
    }
    // Wait until the monitor has configured the line, then let the marked
    // stream through verbatim (the line discipline would escape FF itself).
    for (int i = 0; i < 500; ++i) {
        const std::optional<termios> settings = pty->SlaveSettings();
        if (settings && cfgetispeed(&*settings) == B4800) {
            pty->ClearSlaveParmrk();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Depth datagrams (00 02 00 xx xx), back to back: the command byte marked.
    const std::vector<std::vector<unsigned char>> datagram{
        {0xFF, 0x00, 0x00}, {0x02}, {0x00}, {0x2A}, {0x01}};
    const pid_t floor = StartWakeUpFloor();
    const long before = CpuTicks(pid);
    const long long ranBefore = RunNanoseconds(pid);
    const long long floorBefore = RunNanoseconds(floor);
    const auto start = std::chrono::steady_clock::now();
    std::size_t characters = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
        for (const auto& character : datagram) {
            if (write(master, character.data(), character.size()) < 0) return 1;
            ++characters;
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(static_cast<double>(characters) *
                                                          kSecondsPerCharacter)));
        }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long ticks = CpuTicks(pid) - before;
    const long long ran = RunNanoseconds(pid) - ranBefore;
    const long long floorRan = RunNanoseconds(floor) - floorBefore;
    kill(floor, SIGKILL);
    waitpid(floor, nullptr, 0);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    const double cpu = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    const double run = static_cast<double>(ran) / 1e9;
    std::printf(
        "%zu characters in %.1f s, one per write; skerrow-log CPU %.2f s = %.3f %% of a core "
        "(ran %.4f s = %.3f %% by schedstat); a bare %d ms wake-up loop ran %.3f %%\n",
        characters, wall, cpu, 100.0 * cpu / wall, run, 100.0 * run / wall,
        skerrow::LinuxSerialPort::kDefaultReadIntervalMs,
        100.0 * static_cast<double>(floorRan) / 1e9 / wall);
    return 0;
}
