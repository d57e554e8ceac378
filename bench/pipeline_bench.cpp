// The receive pipeline against a day of a fully loaded bus: the generator's
// datagrams back to back as the marked stream a port delivers, fed in reads
// of 64 KB through the run (MonitorCore): marked-stream decoding, assembly,
// decoding and the display rules into the log's text, every check box checked.
// Prints the stream's size, the time and the throughput; --write FILE also
// saves the stream, so that skerrow-log can be timed on the same bytes.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/monitor_core.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"

namespace {

// CPU time of this thread: what one core spends, whatever else the machine runs.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::vector<std::uint8_t> FullLoadStream(double busSeconds) {
    const auto budget = static_cast<std::uint64_t>(busSeconds / skerrow::kBusSecondsPerCharacter);
    std::uint64_t sent = 0;
    skerrow::BusGenerator generator(1);
    std::vector<std::uint8_t> stream;
    while (sent < budget) {
        for (const auto& datagram : generator.NextSecond()) {
            if (sent >= budget) break;
            sent += datagram.bytes.size();
            skerrow::AppendMarkedDatagram(stream, datagram.bytes);
        }
    }
    return stream;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 86400;
    const char* writePath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc) {
            writePath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: pipeline_bench [--seconds N] [--write FILE]\n");
            return 2;
        }
    }
    const std::vector<std::uint8_t> stream = FullLoadStream(seconds);
    if (writePath) {
        std::ofstream out(writePath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(stream.data()),
                  static_cast<std::streamsize>(stream.size()));
        if (!out) {
            std::fprintf(stderr, "pipeline_bench: cannot write %s\n", writePath);
            return 1;
        }
    }

    // The run as skerrow-log replays a bare stream: the log alone, byte
    // events, the wire clock.
    skerrow::MonitorSetup setup;
    setup.grouping = skerrow::EventGrouping::Byte;
    setup.statistics = false;
    setup.lineOutputs = false;
    skerrow::MonitorCore core(setup, skerrow::TextLocale{});
    constexpr std::size_t kRead = 65536;
    std::uint64_t textBytes = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    for (std::size_t pos = 0; pos < stream.size(); pos += kRead) {
        core.ChunkRead({std::span(stream).subspan(pos, std::min(kRead, stream.size() - pos)),
                        std::nullopt,
                        {},
                        {}});
        textBytes += core.Text().size();
        core.Text().clear();
    }
    core.Finish();
    textBytes += core.Text().size();
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double mb = static_cast<double>(stream.size()) / 1e6;
    std::printf("stream_mb=%.1f log_mb=%.1f cpu_seconds=%.3f wall_seconds=%.3f mb_per_cpu_s=%.1f\n",
                mb, static_cast<double>(textBytes) / 1e6, cpu, elapsed, mb / cpu);
    return 0;
}
