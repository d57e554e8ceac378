// The edge decoder against a fully loaded bus: the simulated bus's datagrams
// back to back on the wire (about 2,400 edges a second), decoded as a pin
// reader does, in batches of what 100 ms brings, with the time advanced after
// each batch. Items are edges; bench/README.md has the figures.
#include <benchmark/benchmark.h>

#include <vector>

#include "seatalk/edges/edge_decoder.h"
#include "seatalk/simulate/bus_generator.h"
#include "tests/seatalk/edge_wire.h"

namespace {

constexpr double kBusSeconds = 600;

std::vector<skerrow::EdgeEvent> FullLoadWire() {
    skerrow::test::WireWriter wire;
    wire.Idle(20);
    skerrow::BusGenerator generator(1);
    const double endNs = kBusSeconds * 1e9;
    while (wire.NowNs() < endNs) {
        for (const auto& datagram : generator.NextSecond()) wire.Datagram(datagram.bytes);
    }
    return skerrow::test::ToEvents(wire.Changes(), 1);
}

void BM_EdgeDecoderFullLoad(benchmark::State& state) {
    const auto events = FullLoadWire();
    constexpr std::int64_t kBatchNs = 100'000'000;
    std::vector<std::uint8_t> marked;
    std::uint64_t characters = 0;
    for (auto _ : state) {
        skerrow::EdgeDecoder decoder;
        std::size_t next = 0;
        for (std::int64_t nowNs = kBatchNs; next < events.size(); nowNs += kBatchNs) {
            const std::size_t first = next;
            while (next < events.size() && events[next].timeNs <= nowNs) ++next;
            marked.clear();
            decoder.Feed(std::span(events).subspan(first, next - first), marked);
            decoder.Advance(nowNs, marked);
            benchmark::DoNotOptimize(marked.data());
        }
        characters = decoder.Statistics().characters;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(events.size()));
    state.counters["edges_per_bus_second"] =
        static_cast<double>(events.size()) / (static_cast<double>(events.back().timeNs) / 1e9);
    state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(BM_EdgeDecoderFullLoad)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
