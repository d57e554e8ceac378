// The exports of skerrow-log against a day of a fully loaded bus: the
// generator's datagrams back to back as the marked stream a port delivers,
// fed in reads of 64 KB through the receive pipeline (without the log's
// trace and readings, as skerrow-log runs it for these outputs) into the CSV
// table, the GPX track or InfluxDB lines, each read timed at the wire time of
// its characters.
//
// Counter: bytes_per_second of marked stream, on the thread's CPU time. CSV
// without --fields is two passes over the stream (the survey of the fields
// heard, then the table): CsvEveryFieldHeard times both.
//
// Args: bus seconds (86400, a day).
#include <benchmark/benchmark.h>

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "seatalk/export/csv_table.h"
#include "seatalk/export/gpx_track.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/output/line_formatter.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"

namespace {

using Time = std::chrono::system_clock::time_point;

const std::vector<std::uint8_t>& FullLoadStream(double busSeconds) {
    static std::vector<std::uint8_t> stream;
    static double made = -1;
    if (made == busSeconds) return stream;
    stream.clear();
    const auto budget = static_cast<std::uint64_t>(busSeconds / skerrow::kBusSecondsPerCharacter);
    std::uint64_t sent = 0;
    skerrow::BusGenerator generator(1);
    while (sent < budget) {
        for (const auto& datagram : generator.NextSecond()) {
            if (sent >= budget) break;
            sent += datagram.bytes.size();
            skerrow::AppendMarkedDatagram(stream, datagram.bytes);
        }
    }
    made = busSeconds;
    return stream;
}

// Hands each datagram with the time of its read to `add`.
template <typename Add>
class DatagramSink final : public skerrow::PieceSink {
public:
    explicit DatagramSink(Add add) : add_(std::move(add)) {}
    void SetTime(Time time) { time_ = time; }
    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const skerrow::DatagramLine&) override {}
    void OnDatagram(std::span<const std::uint8_t> bytes) override { add_(bytes, time_); }

private:
    Add add_;
    Time time_{};
};

// Feeds the stream in 64 KB reads, each timed at the wire time of the
// characters before it; `drain` takes the text made so far.
template <typename Add, typename Drain>
void Replay(const std::vector<std::uint8_t>& stream, Add add, Drain drain) {
    DatagramSink sink(std::move(add));
    skerrow::ReceivePipeline pipeline(sink, skerrow::TextLocale{}, skerrow::EventGrouping::Byte);
    // As skerrow-log runs it for an output other than the log.
    pipeline.SetLogOptions({0, 0, 0});
    pipeline.SetReadingsWanted(false);
    const Time start = std::chrono::sys_days(std::chrono::year(2026) / 6 / 21);
    constexpr std::size_t kRead = 65536;
    for (std::size_t pos = 0; pos < stream.size(); pos += kRead) {
        // About one character per 1.05 bytes of marked stream.
        sink.SetTime(start + std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::duration<double>(static_cast<double>(pos) / 1.05 *
                                                               skerrow::kBusSecondsPerCharacter)));
        pipeline.Feed(std::span(stream).subspan(pos, std::min(kRead, stream.size() - pos)));
        drain();
    }
    pipeline.Finish();
    drain();
}

void Finish(benchmark::State& state, const std::vector<std::uint8_t>& stream,
            std::uint64_t outputBytes) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    state.counters["stream_mb"] = static_cast<double>(stream.size()) / 1e6;
    state.counters["output_mb"] =
        static_cast<double>(outputBytes) / 1e6 / static_cast<double>(state.iterations());
}

// The receive pipeline alone, for the share the exports add.
void PipelineAlone(benchmark::State& state) {
    const auto& stream = FullLoadStream(static_cast<double>(state.range(0)));
    std::uint64_t datagrams = 0;
    for (auto _ : state) {
        Replay(
            stream, [&](auto, Time) { ++datagrams; }, [] {});
    }
    benchmark::DoNotOptimize(datagrams);
    Finish(state, stream, 0);
}
BENCHMARK(PipelineAlone)->Arg(3600)->Arg(86400)->Unit(benchmark::kSecond)->Iterations(1);

// The stream through a CSV table of `columns`, a row a second: the bytes of
// table it writes, taken after each read as skerrow-log writes them.
std::uint64_t CsvTableBytes(const std::vector<std::uint8_t>& stream,
                            std::vector<skerrow::FieldColumn> columns) {
    std::uint64_t out = 0;
    skerrow::CsvTable table(std::move(columns), std::chrono::seconds(1));
    Replay(
        stream, [&](auto bytes, Time time) { table.Add(bytes, time); },
        [&] {
            out += table.Text().size();
            table.Text().clear();
        });
    table.Finish();
    return out + table.Text().size();
}

void CsvChosenFields(benchmark::State& state) {
    const auto& stream = FullLoadStream(static_cast<double>(state.range(0)));
    std::string error;
    const auto columns = *skerrow::SelectFields(
        "depth_m,apparent_wind_angle,apparent_wind_speed,speed_through_water,heading", error);
    std::uint64_t out = 0;
    for (auto _ : state) {
        out += CsvTableBytes(stream, columns);
    }
    Finish(state, stream, out);
}
BENCHMARK(CsvChosenFields)->Arg(3600)->Arg(86400)->Unit(benchmark::kSecond)->Iterations(1);

void CsvEveryFieldHeard(benchmark::State& state) {
    const auto& stream = FullLoadStream(static_cast<double>(state.range(0)));
    std::uint64_t out = 0;
    for (auto _ : state) {
        skerrow::CsvColumnSurvey survey;
        Replay(
            stream, [&](auto bytes, Time) { survey.Add(bytes); }, [] {});
        out += CsvTableBytes(stream, survey.Columns());
    }
    Finish(state, stream, out);
}
BENCHMARK(CsvEveryFieldHeard)->Arg(3600)->Arg(86400)->Unit(benchmark::kSecond)->Iterations(1);

void InfluxLines(benchmark::State& state) {
    const auto& stream = FullLoadStream(static_cast<double>(state.range(0)));
    std::uint64_t out = 0;
    for (auto _ : state) {
        std::string text;
        skerrow::LineFormatter lines(skerrow::LineFormat::Influx,
                                     [&](const std::string& line) { text += line; });
        Replay(
            stream,
            [&](auto bytes, Time time) {
                lines.SetTime(time);
                lines.OnDatagram(bytes);
            },
            [&] {
                out += text.size();
                text.clear();
            });
    }
    Finish(state, stream, out);
}
BENCHMARK(InfluxLines)->Arg(3600)->Arg(86400)->Unit(benchmark::kSecond)->Iterations(1);

void GpxTrack(benchmark::State& state) {
    const auto& stream = FullLoadStream(static_cast<double>(state.range(0)));
    std::uint64_t out = 0;
    for (auto _ : state) {
        skerrow::GpxTrack track;
        Replay(
            stream, [&](auto bytes, Time time) { track.Add(bytes, time); },
            [&] {
                out += track.Text().size();
                track.Text().clear();
            });
        track.Finish();
        out += track.Text().size();
    }
    Finish(state, stream, out);
}
BENCHMARK(GpxTrack)->Arg(3600)->Arg(86400)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
