// The plot window over a whole recording of a day of a fully loaded bus: the
// generator's datagrams back to back, each a chunk of a timed recording at
// the wire time of its last character. The window (offscreen) plots four
// fields of it: the file read in the background through the receive
// pipeline, then drawn once. Prints the time until the first drawing is
// done, the CPU time, and the memory the plot holds (the process's resident
// size before opening the window and after, and its peak).
//
//   plot_bench [--seconds N] [--keep FILE]
//
// The recording is written to a temporary file (or FILE, kept) first.
#include <time.h>

#include <QApplication>
#include <QPixmap>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/plot/plot_view.h"
#include "app/plot/plot_window.h"
#include "monitor/recording_writer.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"

namespace {

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// VmRSS or VmHWM of this process, in kB.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    }
    return 0;
}

// A day of a fully loaded bus as a timed recording, a datagram a chunk.
bool WriteFullLoadDay(const std::string& path, double busSeconds) {
    skerrow::RecordingTarget refused;
    auto writer = skerrow::RecordingWriter::Open(
        path, "", skerrow::RecordingWriter::Mode::Synchronous, refused);
    if (!writer) return false;
    // 2026-12-15 00:00 UTC.
    writer->Begin({1'765'756'800'000'000 + 365LL * 86'400'000'000, "bench", "full load"});
    const auto budget = static_cast<std::uint64_t>(busSeconds / skerrow::kBusSecondsPerCharacter);
    std::uint64_t sent = 0;
    skerrow::BusGenerator generator(1);
    std::vector<std::uint8_t> marked;
    while (sent < budget) {
        for (const auto& datagram : generator.NextSecond()) {
            if (sent >= budget) break;
            sent += datagram.bytes.size();
            marked.clear();
            skerrow::AppendMarkedDatagram(marked, datagram.bytes);
            const auto micros = static_cast<std::uint64_t>(static_cast<double>(sent) *
                                                           skerrow::kBusSecondsPerCharacter * 1e6);
            if (!writer->Write(micros, marked)) return false;
        }
    }
    return !writer->Stop();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 86400;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::stod(argv[i + 1]);
        if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
    }
    const std::string path =
        keep.empty() ? (std::filesystem::temp_directory_path() / "plot_bench_day.rec").string()
                     : keep;
    if (!std::filesystem::exists(path) || keep.empty()) {
        if (!WriteFullLoadDay(path, seconds)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long rssBefore = StatusKb("VmRSS:");
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        skerrow::PlotWindow window;
        window.resize(1400, 700);
        window.show();
        for (const skerrow::FieldColumn& field :
             {skerrow::FieldColumn{0x00, "depth_m", "m"},
              skerrow::FieldColumn{0x10, "apparent_wind_angle", "deg"},
              skerrow::FieldColumn{0x11, "apparent_wind_speed", "kn"},
              skerrow::FieldColumn{0x20, "speed_through_water", "kn"}}) {
            window.Plot(field, QString::fromStdString(field.key));
        }
        window.ShowRecording(path, 0, [] { return std::nullopt; });
        window.FinishReading();
        const QPixmap drawn = window.view->grab();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        const long rssAfter = StatusKb("VmRSS:");
        std::size_t buckets = 0;
        for (std::size_t i = 0; i < window.Shown().Size(); ++i) {
            buckets += window.Shown().Series(i).Buckets().size();
        }
        std::printf("recording: %s, %.1f MB, %.0f bus seconds\n", path.c_str(),
                    static_cast<double>(std::filesystem::file_size(path)) / 1e6, seconds);
        std::printf("read and drawn in %.2f s (CPU %.2f s); %zu buckets, %.1f MB of them\n", wall,
                    cpu, buckets,
                    static_cast<double>(buckets * sizeof(skerrow::SeriesBucket)) / 1e6);
        std::printf(
            "resident: %.1f MB before the window, %.1f MB with it (+%.1f MB), peak %.1f MB\n",
            static_cast<double>(rssBefore) / 1024.0, static_cast<double>(rssAfter) / 1024.0,
            static_cast<double>(rssAfter - rssBefore) / 1024.0,
            static_cast<double>(StatusKb("VmHWM:")) / 1024.0);
        if (drawn.isNull()) return 1;
    }
    if (keep.empty()) std::filesystem::remove(path);
    return 0;
}
