// skerrow-log: the monitor without a window. Writes exactly what the window
// would append to its log for the same input.
#include <sys/stat.h>

#include <QCoreApplication>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "app/system_locale.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"
#include "tools/skerrow_log/cli_options.h"
#include "tools/skerrow_log/device_monitor.h"
#include "tools/skerrow_log/stream_replay.h"

namespace {

bool IsCharacterDevice(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

int ReplayStream(std::istream& in, const skerrow::CliOptions& options, std::ostream* record) {
    skerrow::ReceiveHandler handler;
    handler.decodeContext.locale = skerrow::SystemTextLocale();
    skerrow::LogOutput output(std::cout, options.lineFeedOnly);
    skerrow::StreamReplay replay(options.events, options.mode, options.log, handler, output);

    std::array<char, 4096> buffer{};
    while (in) {
        in.read(buffer.data(), buffer.size());
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        if (record) record->write(buffer.data(), static_cast<std::streamsize>(got));
        replay.Feed({reinterpret_cast<const std::uint8_t*>(buffer.data()), got});
        output.Flush();
    }
    if (in.bad()) {
        std::cerr << "skerrow-log: cannot read " << options.source << "\n";
        return 1;
    }
    replay.Finish();
    output.Flush();
    return 0;
}

// The built-in simulated bus as the source: at bus pace, one datagram after the
// other from the start of each second, or as fast as possible.
int Simulate(const skerrow::CliOptions& options, std::ostream* record) {
    skerrow::ReceiveHandler handler;
    handler.decodeContext.locale = skerrow::SystemTextLocale();
    skerrow::LogOutput output(std::cout, options.lineFeedOnly);
    skerrow::StreamReplay replay(options.events, options.mode, options.log, handler, output);
    skerrow::BusGenerator generator(options.seed);

    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t second = 0; !options.seconds || second < *options.seconds; ++second) {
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
            std::vector<std::uint8_t> marked;
            skerrow::AppendMarkedDatagram(marked, datagram.bytes);
            if (record) {
                record->write(reinterpret_cast<const char*>(marked.data()),
                              static_cast<std::streamsize>(marked.size()));
            }
            replay.Feed(marked);
            if (!options.fast) output.Flush();
        }
        if (output.Failed()) return 1;  // standard output closed
    }
    replay.Finish();
    output.Flush();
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

    if (options.simulate) return Simulate(options, record.get());
    if (options.source == "-") {
        std::ios::sync_with_stdio(false);
        return ReplayStream(std::cin, options, record.get());
    }
    if (IsCharacterDevice(options.source)) {
        QCoreApplication app(argc, argv);
        return skerrow::MonitorDevice(options, std::cout, std::cerr, record.get());
    }
    std::ifstream file(options.source, std::ios::binary);
    if (!file) {
        std::cerr << "skerrow-log: cannot open " << options.source << ": " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    return ReplayStream(file, options, record.get());
}
