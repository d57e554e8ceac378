// The bus overview's cost over a day at the bus's pace: the statistics fed a
// simulated bus through the receive pipeline (per second of bus), and the
// window's refresh with every simulated command byte in the table (it runs
// four times a second while the window is open).
//
// OverviewRefresh refreshes a bus that has fallen silent (only ages change);
// OverviewRefreshOnALiveBus feeds the bus between refreshes, as a port does.
//
// Counters:
//   bus_seconds_per_cpu_second  simulated bus seconds taken in per second of CPU.
//   refreshes_per_cpu_second    the window refreshes four times a second, so
//                               4 / this is the share of one core it takes.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen (the default when unset).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <span>
#include <vector>

#include "app/overview/bus_overview_window.h"
#include "monitor/monitor_core.h"
#include "seatalk/simulate/bus_generator.h"

namespace {

using skerrow::BusTime;

// The run as the overview has it: the statistics alone.
skerrow::MonitorSetup StatisticsRun() {
    skerrow::MonitorSetup setup;
    setup.log = false;
    setup.lineOutputs = false;
    return setup;
}

// Ten simulated bus minutes as marked chunks, one per second.
std::vector<std::vector<std::uint8_t>> TenBusMinutes() {
    skerrow::BusGenerator generator(3);
    std::vector<std::vector<std::uint8_t>> seconds;
    for (int s = 0; s < 600; ++s) seconds.push_back(generator.NextSecondMarked());
    return seconds;
}

void StatisticsOnTheBus(benchmark::State& state) {
    const auto seconds = TenBusMinutes();
    std::int64_t busSeconds = 0;
    for (auto _ : state) {
        skerrow::MonitorCore core(StatisticsRun(), skerrow::TextLocale{});
        for (std::size_t s = 0; s < seconds.size(); ++s) {
            core.ChunkRead({seconds[s], std::chrono::seconds(s), {}, {}});
        }
        benchmark::DoNotOptimize(core.Statistics().TotalDatagrams());
        busSeconds += static_cast<std::int64_t>(seconds.size());
    }
    state.counters["bus_seconds_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(busSeconds), benchmark::Counter::kIsRate);
}
BENCHMARK(StatisticsOnTheBus)->Unit(benchmark::kMillisecond);

void OverviewRefresh(benchmark::State& state) {
    const auto seconds = TenBusMinutes();
    skerrow::MonitorCore core(StatisticsRun(), skerrow::TextLocale{});
    for (std::size_t s = 0; s < seconds.size(); ++s) {
        core.ChunkRead({seconds[s], std::chrono::seconds(s), {}, {}});
    }
    BusTime now = std::chrono::seconds(600);
    skerrow::BusOverviewWindow window(core.Statistics(), [&now] { return now; }, {});
    window.show();
    for (auto _ : state) {
        now += std::chrono::milliseconds(250);
        window.Refresh();
        QApplication::processEvents();
    }
    // Four refreshes a second: the share of a core is 4 / refreshes_per_cpu_second.
    state.counters["refreshes_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(OverviewRefresh)->Unit(benchmark::kMicrosecond);

// The same with the bus going on between refreshes, as on an open port at full
// load: a quarter of a bus second fed before each refresh, so that in most
// rows the count, age, rate, bytes and fields change every time.
void OverviewRefreshOnALiveBus(benchmark::State& state) {
    const auto seconds = TenBusMinutes();
    skerrow::MonitorCore core(StatisticsRun(), skerrow::TextLocale{});
    // A minute of bus before the window opens: every row is in the table.
    BusTime now{};
    for (std::size_t s = 0; s < 60; ++s) {
        now = std::chrono::seconds(s);
        core.ChunkRead({seconds[s], now, {}, {}});
    }
    skerrow::BusOverviewWindow window(core.Statistics(), [&now] { return now; }, {});
    window.show();
    std::size_t quarter = 4 * 60;
    for (auto _ : state) {
        const std::vector<std::uint8_t>& second = seconds[quarter / 4 % seconds.size()];
        const std::size_t from = second.size() * (quarter % 4) / 4;
        const std::size_t to = second.size() * (quarter % 4 + 1) / 4;
        now += std::chrono::milliseconds(250);
        core.ChunkRead({std::span(second).subspan(from, to - from), now, {}, {}});
        window.Refresh();
        QApplication::processEvents();
        ++quarter;
    }
    state.counters["refreshes_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(OverviewRefreshOnALiveBus)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
