// The simulated bus put on a wire as edges and heard by the edge decoder gives
// exactly the log that the simulated bus gives through its marked stream.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seatalk/edges/edge_decoder.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"
#include "tests/seatalk/edge_wire.h"

namespace skerrow {
namespace {

constexpr int kSeconds = 30;
constexpr std::uint64_t kSeed = 1;

// As skerrow-log --simulate builds its log: one read per datagram.
std::string SimulatedLog() {
    LogTextWriter writer;
    ReceivePipeline pipeline(writer, TextLocale{}, EventGrouping::Byte);
    BusGenerator generator(kSeed);
    std::vector<std::uint8_t> marked;
    for (int second = 0; second < kSeconds; ++second) {
        for (const auto& datagram : generator.NextSecond()) {
            marked.clear();
            AppendMarkedDatagram(marked, datagram.bytes);
            pipeline.Feed(marked);
        }
    }
    pipeline.Finish();
    return writer.Text();
}

// The same datagrams on the wire, each second's from the second's start and
// one character after the other, as the simulated bus sends them.
std::vector<EdgeEvent> SimulatedWire() {
    test::WireWriter wire;
    BusGenerator generator(kSeed);
    constexpr double kSecondNs = 1e9;
    for (int second = 0; second < kSeconds; ++second) {
        wire.Idle((second * kSecondNs - wire.NowNs()) / (1e9 / 4800) + (second == 0 ? 20 : 0));
        for (const auto& datagram : generator.NextSecond()) wire.Datagram(datagram.bytes);
    }
    return test::ToEvents(wire.Changes(), 1);
}

TEST(EdgeRoundTrip, SimulatedBusHeardAsEdgesGivesTheSimulatedLog) {
    const auto events = SimulatedWire();
    ASSERT_GT(events.size(), 10'000u);

    // Read as a pin reader does: every 100 ms what has come, then the time.
    LogTextWriter writer;
    ReceivePipeline pipeline(writer, TextLocale{}, EventGrouping::Byte);
    EdgeDecoder decoder;
    std::vector<std::uint8_t> marked;
    std::size_t next = 0;
    for (std::int64_t nowNs = 100'000'000; next < events.size(); nowNs += 100'000'000) {
        const std::size_t first = next;
        while (next < events.size() && events[next].timeNs <= nowNs) ++next;
        marked.clear();
        decoder.Feed(std::span(events).subspan(first, next - first), marked);
        decoder.Advance(nowNs, marked);
        pipeline.Feed(marked);
    }
    marked.clear();
    decoder.Finish(marked);
    pipeline.Feed(marked);
    pipeline.Finish();

    EXPECT_TRUE(writer.Text() == SimulatedLog()) << "the logs differ";
    const WireStatistics& statistics = decoder.Statistics();
    EXPECT_EQ(statistics.framingErrors, 0u);
    EXPECT_EQ(statistics.glitches, 0u);
    EXPECT_GT(statistics.characters, 2'000u);
    ASSERT_TRUE(statistics.baud.has_value());
    EXPECT_NEAR(*statistics.baud, 4800, 1);
}

}  // namespace
}  // namespace skerrow
