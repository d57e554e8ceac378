// The display rules on plain events: what the pipeline's pieces give as log
// text for each combination of the three check boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"

namespace skerrow {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An event script: "p" a parity-error event, otherwise the bytes of one
// receive event.
struct Step {
    // Selects the event kind when the step is delivered; the bytes are handed over in both cases
    // and are empty for a parity error.
    bool parity;
    Bytes bytes;
};
Step P() {
    return {true, {}};
}
Step R(Bytes bytes) {
    return {false, std::move(bytes)};
}
// A datagram at bus pace: parity event, then a receive event per byte.
std::vector<Step> D(const Bytes& bytes) {
    // The parity event has to come first, since it makes the next byte a command byte that opens a
    // datagram. Bytes without it, such as those from Repeat, are traced as loose bytes and never
    // form a datagram line.
    std::vector<Step> steps{P()};
    for (auto b : bytes) steps.push_back(R({b}));
    return steps;
}
std::vector<Step> Repeat(std::uint8_t value, int count) {
    return std::vector<Step>(static_cast<std::size_t>(count), R({value}));
}
std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
std::string Fives(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "05 ";
    return text;
}

// The reading starts at column 30 whatever the datagram's length: 9 characters and 21 spaces here,
// 11 and 19 for four bytes. Nothing follows "m:" because 0x57 has no reading in this log.
const std::string kUnknown = "57 00 11 " + std::string(21, ' ') + "m:";

struct RuleCase {
    const char* name;
    LogOptions options;
    std::int16_t mode;
    std::vector<Step> steps;
    std::string text;
    // Events counted since the last break, as left after the final step; a datagram line or the
    // sixteenth event sets it back to 0.
    std::int16_t traceEventCount;
};

TEST(DisplayRules, TextForEveryCombinationOfTheBoxes) {
    // The boxes in order are hex, decoded and datagrams.
    const LogOptions all{1, 1, 1};
    // The count includes events that write nothing. In the forced-break case 12 loose bytes, one
    // parity event and 3 datagram bytes make 16, so that break is written first and the datagram
    // line then adds its own, which gives two in a row. With decoded cleared no datagram line
    // resets the count, and the parity event and 3 bytes leave it at 4.
    const RuleCase cases[] = {
        {"all checked", all, 2, Join({D({0x57, 0x00, 0x11}), {R({0x42})}}),
         "57f00 11 \r\n" + kUnknown + "\r\n42 ", 1},
        {"reading after the hex column", all, 2, D({0x20, 0x01, 0x41, 0x00}),
         "20f01 41 00 \r\n20 01 41 00" + std::string(19, ' ') + "m:WS  20: 6.5 knots\r\n", 0},
        {"hex cleared: datagram lines only",
         {0, 1, 1},
         2,
         Join({D({0x57, 0x00, 0x11}), D({0x57, 0x00, 0x11})}),
         "\r\n" + kUnknown + "\r\n" + kUnknown,
         0},
        {"decoded cleared: trace only", {1, 0, 2}, 1, D({0x00, 0x00, 0x11}), "\r\n00P00r11r", 4},
        {"datagrams cleared: reading alone",
         {1, 1, 0},
         2,
         D({0x23, 0x01, 0x14, 0x44}),
         "23f01 14 44 \r\nTemp : 20 C, 68 F\r\n",
         0},
        {"datagrams cleared, unknown byte: a bare break",
         {1, 1, 0},
         2,
         D({0x57, 0x00, 0x11}),
         "57f00 11 \r\n\r\n",
         0},
        {"grayed datagrams count as checked",
         {1, 1, 2},
         2,
         D({0x57, 0x00, 0x11}),
         "57f00 11 \r\n" + kUnknown + "\r\n",
         0},
        {"a break after sixteen counted events", all, 2, Repeat(0x05, 17), Fives(16) + "\r\n05 ",
         1},
        {"a parity event traces nothing but counts", all, 2, Join({Repeat(0x05, 15), {P()}}),
         Fives(15) + "\r\n", 0},
        {"the forced break comes before the datagram line", all, 2,
         Join({Repeat(0x05, 12), D({0x57, 0x00, 0x11})}),
         Fives(12) + "57f00 11 \r\n\r\n" + kUnknown + "\r\n", 0},
        {"hex cleared keeps the count at zero", {0, 1, 1}, 2, Repeat(0x05, 20), "", 0},
        {"an empty receive event counts", all, 2, Join({Repeat(0x05, 15), {R({})}}),
         Fives(15) + "\r\n", 0},
    };
    for (const auto& c : cases) {
        // The writer and the pipeline are new for each case, because the count, the mode and a
        // half-read datagram would otherwise carry over into the next one.
        LogTextWriter writer;
        ReceivePipeline pipeline(writer, TextLocale{});
        pipeline.SetMode(c.mode);
        pipeline.SetLogOptions(c.options);
        for (const Step& step : c.steps) {
            pipeline.Deliver(
                {step.parity ? BusEventKind::ParityError : BusEventKind::Received, step.bytes});
        }
        EXPECT_EQ(writer.Text(), c.text) << c.name;
        EXPECT_EQ(pipeline.TraceEventCount(), c.traceEventCount) << c.name;
    }
}

TEST(DisplayRules, OptionsApplyFromTheNextEventOn) {
    LogTextWriter writer;
    ReceivePipeline pipeline(writer, TextLocale{});
    pipeline.Deliver({BusEventKind::Received, Bytes{0x05}});
    pipeline.SetLogOptions({0, 1, 1});
    pipeline.Deliver({BusEventKind::Received, Bytes{0x06}});
    EXPECT_EQ(writer.Text(), "05 ");
    // The second event is neither traced nor counted, and clearing the box does not reset the 1
    // left by the first.
    EXPECT_EQ(pipeline.TraceEventCount(), 1);
}

// The bare line feeds must hold for breaks in the trace as well as for the end of the datagram
// line, so this datagram is chosen to give both.
TEST(LogTextWriter, LineFeedsOnlyTurnEveryCrLfIntoLf) {
    LogTextWriter writer(true);
    ReceivePipeline pipeline(writer, TextLocale{});
    pipeline.SetMode(kModeInstrumentBus);
    for (const auto& step : D({0x00, 0x12, 0x00, 0x41, 0x00})) {
        pipeline.Deliver(
            {step.parity ? BusEventKind::ParityError : BusEventKind::Received, step.bytes});
    }
    EXPECT_EQ(writer.Text(), "\n00P12r00r41r00r\n00 12 00 41 00 " + std::string(15, ' ') +
                                 "m:DBT 00: 6.5 feet 18\n");
}

// The same stream cut into any chunks gives the same text, however it is
// grouped into events; a mark split across chunks is kept.
TEST(ReceivePipeline, ChunksDoNotChangeTheText) {
    // Holds three marks (FF 00), a doubled data FF and an unfinished datagram at the end. Chunks
    // of 10 split the second mark between its FF and 00, chunks of 8 split the doubled FF, and
    // chunks of 1 split everything.
    const Bytes stream{0xFF, 0x00, 0x20, 0x01, 0x41, 0x00, 0x05, 0xFF, 0xFF, 0xFF,
                       0x00, 0x23, 0x01, 0x14, 0x44, 0xFF, 0x00, 0x57, 0x00};
    for (const auto grouping : {EventGrouping::Byte, EventGrouping::Burst}) {
        LogTextWriter whole;
        ReceivePipeline once(whole, TextLocale{}, grouping);
        once.Feed(stream);
        once.Finish();
        for (std::size_t size = 1; size < stream.size(); ++size) {
            LogTextWriter pieces;
            ReceivePipeline chunked(pieces, TextLocale{}, grouping);
            for (std::size_t pos = 0; pos < stream.size(); pos += size) {
                // The last chunk is shorter when the size does not divide the 19 bytes.
                chunked.Feed(std::span(stream).subspan(pos, std::min(size, stream.size() - pos)));
            }
            chunked.Finish();
            EXPECT_EQ(pieces.Text(), whole.Text()) << "chunks of " << size;
        }
    }
}

// Per read, a run ends with its chunk: the bytes after a chunk boundary open
// a new event, so their first byte is judged (and marked) again.
TEST(ReceivePipeline, PerReadEndsTheRunWithEachChunk) {
    LogTextWriter writer;
    ReceivePipeline pipeline(writer, TextLocale{}, EventGrouping::PerRead);
    // The datagram spans both reads and still comes out as one line: a chunk's end closes the
    // event, shown by the x, but not the datagram.
    pipeline.Feed(Bytes{0xFF, 0x00, 0x20, 0x01});
    pipeline.Feed(Bytes{0x41, 0x00});
    EXPECT_EQ(writer.Text(),
              "20f01x41 00x\r\n20 01 41 00" + std::string(19, ' ') + "m:WS  20: 6.5 knots\r\n");
}

}  // namespace
}  // namespace skerrow
