// skerrow-log: the monitor without a window. Writes exactly what the window
// would append to its log for the same input.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "locale/system_locale.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"
#include "tools/skerrow_log/cli_options.h"
#include "tools/skerrow_log/device_monitor.h"
#include "tools/skerrow_log/record_file.h"
#include "tools/skerrow_log/signal_watch.h"
#include "tools/skerrow_log/text_output.h"
#include "tools/skerrow_log/tool_sinks.h"

namespace {

volatile std::sig_atomic_t statsWanted = 0;

void OnStatsSignal(int) {
    statsWanted = 1;
}

// SIGUSR1 asks for the overview while a file or standard input is read; the
// handler only sets a flag, and a blocking read returns EINTR so the flag is
// seen between reads.
void WatchStatsSignal() {
    struct sigaction action {};
    action.sa_handler = OnStatsSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, nullptr);
}

void WriteStatsIfWanted(const skerrow::CliOptions& options, skerrow::ToolSinks& sinks,
                        skerrow::BusTime now) {
    if (!options.stats || !statsWanted) return;
    statsWanted = 0;
    std::cerr << sinks.StatsText(now) << std::flush;
}

// A character device, or a path under /dev that is missing (an adapter not
// plugged in): both are answered as a port would be.
bool IsDevicePath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return S_ISCHR(info.st_mode);
    return errno == ENOENT && path.starts_with("/dev/");
}

int RecordFailed(const skerrow::RecordFile& record) {
    std::cerr << "skerrow-log: " << record.Message() << "\n";
    return 1;
}

int OutputFailed() {
    std::cerr << "skerrow-log: cannot write the log to standard output: " << std::strerror(errno)
              << "\n";
    return 1;
}

// A write cut short by SIGINT or SIGTERM is the end the user asked for.
int OutputFailed(const skerrow::SignalWatch& stopSignals) {
    if (errno == EINTR && stopSignals.Received()) return 0;
    return OutputFailed();
}

// The log of a recorded marked stream, read with read(2) so that a live stream
// through a pipe shows each datagram as soon as it arrives. A file has no
// times of its own: its statistics run on the time its characters take on the
// wire; standard input may be live, so it runs on the steady clock.
int ReplayFd(int fd, const skerrow::CliOptions& options, skerrow::RecordFile* record, bool wireTime,
             skerrow::ToolSinks& sinks, const skerrow::SignalWatch* stopSignals) {
    skerrow::ReceivePipeline pipeline(sinks.Sink(), skerrow::SystemTextLocale(), options.events);
    if (wireTime) sinks.UseWireClock();
    const auto now = [&] { return wireTime ? sinks.StatisticsNow() : skerrow::SteadyNow(); };
    if (options.stats) WatchStatsSignal();
    pipeline.SetMode(options.mode);
    pipeline.SetLogOptions(options.log);
    skerrow::TextOutput output(STDOUT_FILENO);

    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
        WriteStatsIfWanted(options, sinks, now());
        // A signal that came while the last chunk was handled must not wait
        // for more input, which on a quiet pipe may never come: the read
        // waits for the input or the signal, whichever is first.
        if (stopSignals) {
            if (stopSignals->Received()) break;
            std::array<pollfd, 2> ready{pollfd{fd, POLLIN, 0},
                                        pollfd{stopSignals->Fd(), POLLIN, 0}};
            if (::poll(ready.data(), ready.size(), -1) < 0 && errno != EINTR) {
                std::cerr << "skerrow-log: cannot read " << options.source << ": "
                          << std::strerror(errno) << "\n";
                return 1;
            }
            if (stopSignals->Received()) break;
            if (ready[0].revents == 0) continue;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            if (stopSignals && stopSignals->Received()) break;  // the user ends it
            continue;
        }
        if (got < 0) {
            std::cerr << "skerrow-log: cannot read " << options.source << ": "
                      << std::strerror(errno) << "\n";
            return 1;
        }
        if (got == 0) break;
        const std::span<const std::uint8_t> chunk(buffer.data(), static_cast<std::size_t>(got));
        if (record && !record->Write(chunk)) return RecordFailed(*record);
        sinks.SetTimes(now(), std::chrono::system_clock::now());
        pipeline.Feed(chunk);
        if (!output.Write(sinks.Text())) return OutputFailed();
    }
    pipeline.Finish();
    if (!output.Write(sinks.Text())) return OutputFailed();
    if (options.stats) std::cerr << sinks.StatsText(now()) << std::flush;
    return 0;
}

// The built-in simulated bus as the source: at bus pace, one datagram after the
// other from the start of each second, or as fast as possible. SIGINT and
// SIGTERM end it with status 0, also while standard output blocks.
int Simulate(const skerrow::CliOptions& options, skerrow::RecordFile* record,
             skerrow::ToolSinks& sinks, const skerrow::SignalWatch& stopSignals) {
    skerrow::ReceivePipeline pipeline(sinks.Sink(), skerrow::SystemTextLocale(), options.events);
    if (options.stats) WatchStatsSignal();
    std::chrono::duration<double> busTime{};
    pipeline.SetMode(options.mode);
    pipeline.SetLogOptions(options.log);
    skerrow::TextOutput output(STDOUT_FILENO, [&stopSignals] { return stopSignals.Received(); });
    skerrow::BusGenerator generator(options.seed);

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> marked;
    for (std::uint64_t second = 0; !options.seconds || second < *options.seconds; ++second) {
        std::size_t characters = 0;
        for (const auto& datagram : generator.NextSecond()) {
            if (!options.fast) {
                const auto sent = std::chrono::duration<double>(
                    static_cast<double>(second) +
                    static_cast<double>(characters) * skerrow::kBusSecondsPerCharacter);
                if (!stopSignals.SleepUntil(
                        start +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(sent))) {
                    return 0;
                }
            }
            // Statistics run on the simulated bus's own time, fast or not.
            busTime = std::chrono::duration<double>(static_cast<double>(second) +
                                                    static_cast<double>(characters) *
                                                        skerrow::kBusSecondsPerCharacter);
            characters += datagram.bytes.size();
            marked.clear();
            skerrow::AppendMarkedDatagram(marked, datagram.bytes);
            if (record && !record->Write(marked)) return RecordFailed(*record);
            sinks.SetTimes(std::chrono::duration_cast<skerrow::BusTime>(busTime),
                           std::chrono::system_clock::now());
            pipeline.Feed(marked);
            if (!options.fast && !output.Write(sinks.Text())) return OutputFailed(stopSignals);
        }
        if (!output.Write(sinks.Text())) return OutputFailed(stopSignals);
        WriteStatsIfWanted(options, sinks, std::chrono::duration_cast<skerrow::BusTime>(busTime));
        if (stopSignals.Received()) return 0;
    }
    pipeline.Finish();
    if (!output.Write(sinks.Text())) return OutputFailed(stopSignals);
    if (options.stats) {
        std::cerr << sinks.StatsText(std::chrono::duration_cast<skerrow::BusTime>(busTime))
                  << std::flush;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = skerrow::ParseCliOptions(args);
    if (!parsed.options) {
        std::cerr << "skerrow-log: " << parsed.error << "\n" << skerrow::kCliUsage;
        return 2;
    }
    const skerrow::CliOptions& options = *parsed.options;
    if (options.help) {
        std::cout << skerrow::kCliUsage << skerrow::kCliOptionHelp;
        return 0;
    }

    std::unique_ptr<skerrow::RecordFile> record;
    if (options.recordPath) {
        record = std::make_unique<skerrow::RecordFile>();
        const auto refusal =
            record->Open(*options.recordPath, options.simulate ? "" : options.source);
        if (refusal != skerrow::RecordFile::Refusal::None) {
            std::cerr << "skerrow-log: " << record->Message() << "\n";
            return refusal == skerrow::RecordFile::Refusal::Usage ? 2 : 1;
        }
    }

    skerrow::ToolSinks sinks(options);
    if (std::string error; !sinks.OpenNetwork(error)) {
        std::cerr << "skerrow-log: " << error << "\n";
        return 1;
    }

    if (options.simulate) {
        const skerrow::SignalWatch stopSignals;
        return Simulate(options, record.get(), sinks, stopSignals);
    }
    // Serving the network, a signal ends the replay cleanly too: the clients
    // get what was read, and the drops are reported.
    std::optional<skerrow::SignalWatch> replayStop;
    if (options.servePort || options.udpTarget) replayStop.emplace();
    const skerrow::SignalWatch* stop = replayStop ? &*replayStop : nullptr;
    if (options.source == "-") {
        return ReplayFd(STDIN_FILENO, options, record.get(), false, sinks, stop);
    }
    if (IsDevicePath(options.source)) {
        // Watched from before the port is opened, so a signal never kills the
        // program with the port half configured.
        const skerrow::SignalWatch stopSignals;
        QCoreApplication app(argc, argv);
        return skerrow::MonitorDevice(options, std::cerr, record.get(), sinks, stopSignals);
    }
    const int fd = ::open(options.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "skerrow-log: cannot open " << options.source << ": " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    const int status = ReplayFd(fd, options, record.get(), true, sinks, stop);
    ::close(fd);
    return status;
}
