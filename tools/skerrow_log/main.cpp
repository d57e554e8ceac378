// skerrow-log: the monitor without a window. Writes exactly what the window
// would append to its log for the same input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "locale/system_locale.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"
#include "tools/skerrow_log/cli_options.h"
#include "tools/skerrow_log/device_monitor.h"
#include "tools/skerrow_log/output_sink.h"
#include "tools/skerrow_log/stop_signals.h"
#include "tools/skerrow_log/text_output.h"

namespace {

bool IsCharacterDevice(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

int OutputFailed() {
    std::cerr << "skerrow-log: cannot write the log to standard output: " << std::strerror(errno)
              << "\n";
    return 1;
}

// The log of a recorded marked stream, read with read(2) so that a live stream
// through a pipe shows each datagram as soon as it arrives.
int ReplayFd(int fd, const skerrow::CliOptions& options, std::ostream* record,
             skerrow::OutputSink& writer) {
    skerrow::ReceivePipeline pipeline(writer, skerrow::SystemTextLocale(), options.events);
    pipeline.SetMode(options.mode);
    pipeline.SetLogOptions(options.log);
    skerrow::TextOutput output(STDOUT_FILENO);

    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR && skerrow::StopRequested()) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            std::cerr << "skerrow-log: cannot read " << options.source << ": "
                      << std::strerror(errno) << "\n";
            return 1;
        }
        if (got == 0) break;
        const std::span<const std::uint8_t> chunk(buffer.data(), static_cast<std::size_t>(got));
        if (record) {
            record->write(reinterpret_cast<const char*>(chunk.data()),
                          static_cast<std::streamsize>(chunk.size()));
        }
        pipeline.Feed(chunk);
        if (!output.Write(writer.Text())) return OutputFailed();
    }
    pipeline.Finish();
    if (!output.Write(writer.Text())) return OutputFailed();
    return 0;
}

// The built-in simulated bus as the source: at bus pace, one datagram after the
// other from the start of each second, or as fast as possible.
int Simulate(const skerrow::CliOptions& options, std::ostream* record,
             skerrow::OutputSink& writer) {
    skerrow::ReceivePipeline pipeline(writer, skerrow::SystemTextLocale(), options.events);
    pipeline.SetMode(options.mode);
    pipeline.SetLogOptions(options.log);
    skerrow::TextOutput output(STDOUT_FILENO);
    skerrow::BusGenerator generator(options.seed);

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> marked;
    for (std::uint64_t second = 0;
         (!options.seconds || second < *options.seconds) && !skerrow::StopRequested(); ++second) {
        std::size_t characters = 0;
        for (const auto& datagram : generator.NextSecond()) {
            if (!options.fast) {
                const auto sent = std::chrono::duration<double>(
                    static_cast<double>(second) +
                    static_cast<double>(characters) * skerrow::kBusSecondsPerCharacter);
                std::this_thread::sleep_until(
                    start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(sent));
            }
            characters += datagram.bytes.size();
            marked.clear();
            skerrow::AppendMarkedDatagram(marked, datagram.bytes);
            if (record) {
                record->write(reinterpret_cast<const char*>(marked.data()),
                              static_cast<std::streamsize>(marked.size()));
            }
            pipeline.Feed(marked);
            if (!options.fast && !output.Write(writer.Text())) return OutputFailed();
        }
        if (!output.Write(writer.Text())) return OutputFailed();
    }
    pipeline.Finish();
    if (!output.Write(writer.Text())) return OutputFailed();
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
        std::cout << skerrow::kCliUsage;
        return 0;
    }

    std::unique_ptr<std::ofstream> record;
    if (options.recordPath) {
        record = std::make_unique<std::ofstream>(*options.recordPath, std::ios::binary);
        if (!*record) {
            std::cerr << "skerrow-log: cannot write " << *options.recordPath << "\n";
            return 1;
        }
    }

    skerrow::OutputSink writer(options);
    if (std::string error; !writer.OpenNetwork(error)) {
        std::cerr << "skerrow-log: " << error << "\n";
        return 1;
    }
    if (options.servePort || options.udpTarget) skerrow::CatchStopSignals();
    if (options.simulate) return Simulate(options, record.get(), writer);
    if (options.source == "-") return ReplayFd(STDIN_FILENO, options, record.get(), writer);
    if (IsCharacterDevice(options.source)) {
        QCoreApplication app(argc, argv);
        return skerrow::MonitorDevice(options, std::cerr, record.get(), writer);
    }
    const int fd = ::open(options.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "skerrow-log: cannot open " << options.source << ": " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    const int status = ReplayFd(fd, options, record.get(), writer);
    ::close(fd);
    return status;
}
