// The window's CPU use at a fully loaded bus, measured from outside.
//
// For each window binary given, the driver opens a pseudo-terminal, starts the
// binary in a private mount namespace in which the terminal's slave is bound
// over /dev/ttyS0 (so the window's COM1 is the terminal, whatever version of
// the window it is), clicks Open with xdotool, and once the window has
// configured the port writes a fully loaded bus on the master: the seeded
// BusGenerator's datagrams back to back at 4800 baud, 11 bits a character
// (about 436 characters a second), each datagram handed over when its last
// character would have arrived, as a port delivers it. After a warm-up it
// reads the window process's CPU time (utime + stime of /proc/PID/stat, all
// threads) and its context switches (all threads) over the measured seconds.
//
// Needs: root (for the mount namespace), an X display with a window manager
// (DISPLAY), xdotool and unshare. The binaries are run alternately, round
// after round, so that other load on the machine falls on each alike.
//
//   window_cpu_bench [--seconds N] [--warmup N] [--rounds N]
//                    [--view at-end|scrolled-back|minimized|with-overview|with-plot]
//                    LABEL=PATH [LABEL=PATH ...]

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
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

struct Options {
    int seconds = 60;
    int warmup = 10;
    int rounds = 1;
    // "at-end": the view follows the end; "scrolled-back": a reader went to
    // the top of the log; "minimized": nothing is painted, which leaves the
    // cost of receiving; "with-overview": at the end, with the bus overview
    // open beside it (Ctrl+B) and refreshing; "with-plot": at the end, with
    // the plot window showing four fields live (started with --plot, raised
    // once the bus runs).
    std::string view = "at-end";
    std::vector<std::pair<std::string, std::string>> binaries;  // label, path
};

struct Sample {
    double cpuSeconds = 0;
    long long contextSwitches = 0;
};

struct Result {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    long long contextSwitches = 0;
    unsigned long long charactersSent = 0;
    long rssKb = 0;
};

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) Fail("cannot run: " + command);
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
    return out;
}

Sample ReadSample(pid_t pid) {
    Sample sample;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> field((std::istream_iterator<std::string>(fields)),
                                   std::istream_iterator<std::string>());
    if (field.size() < 13) Fail("cannot read /proc/" + std::to_string(pid) + "/stat");
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    // utime and stime are fields 14 and 15 of the whole line.
    sample.cpuSeconds = (std::stod(field[11]) + std::stod(field[12])) / ticks;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                sample.contextSwitches += std::stoll(line.substr(line.find(':') + 1));
            }
        }
    }
    return sample;
}

long RssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

class PseudoTerminal {
public:
    PseudoTerminal() {
        std::string error;
        auto pty = skerrow::PseudoTerminal::Open(0, error);
        if (!pty) Fail(error + ": " + std::strerror(errno));
        pty_ = std::move(*pty);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return pty_.SlavePath(); }
    // True once the window has set the bus settings (mark/space parity) on the slave.
    bool Configured() const { return pty_.SlaveHasStickParity(); }
    // The marked stream must reach the window verbatim.
    void ClearSlaveParmrk() {
        if (!pty_.ClearSlaveParmrk()) Fail("cannot clear PARMRK on the pseudo-terminal");
    }
    void Write(const std::vector<std::uint8_t>& bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(pty_.Master(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail(std::string("write to the bus failed: ") + std::strerror(errno));
            done += static_cast<std::size_t>(n);
        }
    }

private:
    skerrow::PseudoTerminal pty_;
};

// The four fields the plot window shows in the with-plot view: two share the
// knots' axis.
const char* const kPlottedFields =
    "0x00.depth_m,0x10.apparent_wind_angle,0x11.apparent_wind_speed,0x20.speed_through_water";

// The window binary with the terminal as its COM1, and its argument if any.
pid_t StartWindow(const std::string& binary, const std::string& slave,
                  const std::vector<std::string>& arguments) {
    const pid_t pid = ::fork();
    if (pid < 0) Fail("fork failed");
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        const char* script = "mount --bind \"$0\" /dev/ttyS0 && exec \"$@\"";
        std::vector<const char*> argv{
            "unshare", "--mount", "--propagation", "private",     "--",
            "sh",      "-c",      script,          slave.c_str(), binary.c_str()};
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        ::execvp("unshare", const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    return pid;
}

// The window's X id, once it is mapped.
std::string WaitForWindow(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        std::string id = Run("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                             " --name '^Skerrow$' 2>/dev/null | head -1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        if (!id.empty()) return id;
        std::this_thread::sleep_for(100ms);
    }
    Fail("the window did not appear (is DISPLAY set and a window manager running?)");
}

// Generates the bus at full load: datagrams back to back, no idle time.
class FullLoadBus {
public:
    explicit FullLoadBus(std::uint64_t seed) : generator_(seed) {}
    const skerrow::BusDatagram& Next() {
        while (index_ >= second_.size()) {
            second_ = generator_.NextSecond();
            index_ = 0;
        }
        return second_[index_++];
    }

private:
    skerrow::BusGenerator generator_;
    std::vector<skerrow::BusDatagram> second_;
    std::size_t index_ = 0;
};

Result Measure(const std::string& binary, const Options& options) {
    PseudoTerminal pty;
    std::vector<std::string> arguments;
    if (options.view == "with-plot") arguments = {"--plot", kPlottedFields};
    const pid_t pid = StartWindow(binary, pty.SlavePath(), arguments);
    Result result;
    try {
        const std::string window = WaitForWindow(pid);
        Run("xdotool windowactivate --sync " + window + " 2>/dev/null");
        // Open, at its designed place: 4800 + 855/2 by 960 + 375/2 twips, at
        // the 96 dots per inch that Qt assumes on this display.
        Run("xdotool mousemove --window " + window + " 348 76 click 1");
        // Opening shows a note about the port in a message box: OK it.
        const auto openBy = Clock::now() + 15s;
        while (!pty.Configured()) {
            if (Clock::now() > openBy) Fail("the window did not open COM1 (the terminal)");
            std::this_thread::sleep_for(300ms);
            std::istringstream ids(Run("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                       " --name '^Skerrow$' 2>/dev/null"));
            for (std::string id; ids >> id;) {
                if (id != window) Run("xdotool windowactivate --sync " + id + " key Return");
            }
        }
        pty.ClearSlaveParmrk();
        // Pointer away from the buttons, over the log.
        Run("xdotool mousemove --window " + window + " 500 400");

        FullLoadBus bus(1);
        std::vector<std::uint8_t> marked;
        const auto start = Clock::now();
        auto due = start;
        const auto measureFrom = start + std::chrono::seconds(options.warmup);
        const auto measureTo = measureFrom + std::chrono::seconds(options.seconds);
        bool measuring = false;
        bool scrolled = false;
        Sample first;
        Clock::time_point firstAt;
        unsigned long long charactersAtFirst = 0;
        while (true) {
            const skerrow::BusDatagram& datagram = bus.Next();
            due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                static_cast<double>(datagram.bytes.size()) * skerrow::kBusSecondsPerCharacter));
            std::this_thread::sleep_until(due);
            marked.clear();
            skerrow::AppendMarkedDatagram(marked, datagram.bytes);
            pty.Write(marked);
            result.charactersSent += datagram.bytes.size();
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) Fail("the window ended during the run");
            const auto now = Clock::now();
            if (options.view != "at-end" && !scrolled && now > start + 3s) {
                if (options.view == "scrolled-back") {
                    // A reader went back to the top of the log with the keyboard.
                    Run("xdotool mousemove --window " + window +
                        " 500 400 click 1 key --clearmodifiers ctrl+Home");
                } else if (options.view == "with-overview") {
                    Run("xdotool windowactivate --sync " + window + " key --clearmodifiers ctrl+b");
                } else if (options.view == "with-plot") {
                    Run("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                        " --name '^Plot$' windowactivate --sync 2>/dev/null");
                } else {
                    Run("xdotool windowminimize --sync " + window);
                }
                scrolled = true;
            }
            if (!measuring && now >= measureFrom) {
                first = ReadSample(pid);
                firstAt = now;
                charactersAtFirst = result.charactersSent;
                measuring = true;
            } else if (measuring && now >= measureTo) {
                const Sample last = ReadSample(pid);
                result.cpuSeconds = last.cpuSeconds - first.cpuSeconds;
                result.contextSwitches = last.contextSwitches - first.contextSwitches;
                result.wallSeconds = std::chrono::duration<double>(now - firstAt).count();
                result.charactersSent -= charactersAtFirst;
                result.rssKb = RssKb(pid);
                break;
            }
        }
    } catch (...) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw;
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return result;
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&] {
            if (i + 1 >= argc) Fail(arg + " needs a value");
            return std::stoi(argv[++i]);
        };
        if (arg == "--seconds") {
            options.seconds = value();
        } else if (arg == "--warmup") {
            options.warmup = value();
        } else if (arg == "--rounds") {
            options.rounds = value();
        } else if (arg == "--view") {
            if (i + 1 >= argc) Fail("--view needs a value");
            options.view = argv[++i];
            if (options.view != "at-end" && options.view != "scrolled-back" &&
                options.view != "minimized" && options.view != "with-overview" &&
                options.view != "with-plot") {
                Fail("--view is at-end, scrolled-back, minimized, with-overview or with-plot");
            }
        } else if (const auto eq = arg.find('='); eq != std::string::npos && arg[0] != '-') {
            options.binaries.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
        } else {
            Fail("unknown argument: " + arg);
        }
    }
    if (options.binaries.empty()) Fail("name at least one LABEL=PATH of a window binary");
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = Parse(argc, argv);
        std::map<std::string, Result> totals;
        for (int round = 1; round <= options.rounds; ++round) {
            for (const auto& [label, path] : options.binaries) {
                const Result r = Measure(path, options);
                std::printf(
                    "round=%d window=%s view=%s seconds=%.1f chars_per_s=%.1f cpu_percent=%.2f "
                    "context_switches_per_s=%.0f rss_mb=%.0f\n",
                    round, label.c_str(), options.view.c_str(), r.wallSeconds,
                    static_cast<double>(r.charactersSent) / r.wallSeconds,
                    100 * r.cpuSeconds / r.wallSeconds,
                    static_cast<double>(r.contextSwitches) / r.wallSeconds,
                    static_cast<double>(r.rssKb) / 1024);
                std::fflush(stdout);
                Result& total = totals[label];
                total.cpuSeconds += r.cpuSeconds;
                total.wallSeconds += r.wallSeconds;
                total.contextSwitches += r.contextSwitches;
                total.charactersSent += r.charactersSent;
            }
        }
        for (const auto& [label, path] : options.binaries) {
            const Result& t = totals[label];
            std::printf(
                "total window=%s seconds=%.1f cpu_percent=%.2f context_switches_per_s=%.0f\n",
                label.c_str(), t.wallSeconds, 100 * t.cpuSeconds / t.wallSeconds,
                static_cast<double>(t.contextSwitches) / t.wallSeconds);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_cpu_bench: %s\n", e.what());
        return 1;
    }
}
