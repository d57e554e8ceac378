/*
 * Turns serial reads in which FF is an escape into bytes with a parity flag, then groups such
 * bytes into bus events, and checks each step against results written out by hand. The decoder
 * keeps an unfinished mark from one Feed to the next, so its cases are lists of reads, not single
 * buffers. The framer tests start from ReceivedByte values, so a decoder error cannot spoil them.
 * The framer hands its events to a log given to Push, EndOfChunk and Finish. Finish has to come
 * last, or a run still open would be missing from the log.
 */
#include "seatalk/framing/marked_stream.h"

#include <gtest/gtest.h>

#include "seatalk/framing/event_framer.h"

namespace skerrow {
namespace {

using Bytes = std::vector<std::uint8_t>;

ReceivedByte Plain(std::uint8_t value) {
    return {value, false};
}
// The flag stands for the parity error that FF 00 announces; the value stays ordinary data and
// must not be dropped.
ReceivedByte Flagged(std::uint8_t value) {
    return {value, true};
}

// One input and its decoding. Most cases leave out insideMarkAtEnd, so they also check that no
// half-read mark is left over.
struct DecodeCase {
    const char* name;
    std::vector<Bytes> reads;  // what successive read() calls return
    std::vector<ReceivedByte> expected;
    bool insideMarkAtEnd = false;
};

// After FF the next byte decides: 00 announces a flagged byte, FF is one plain FF, and another
// value leaves both bytes plain. So FF 00 FF is a single flagged FF and not the start of a new
// escape. The split cases cut the input at each point inside a mark, where the decoder has to
// remember how far it got.
TEST(MarkedStreamDecoder, DecodesReadsOfTheMarkedStream) {
    const std::vector<DecodeCase> cases = {
        {"plain bytes are themselves",
         {{0x00, 0x41, 0xFE, 0x7F}},
         {Plain(0x00), Plain(0x41), Plain(0xFE), Plain(0x7F)}},
        {"FF 00 X is X with a parity error",
         {{0x01, 0xFF, 0x00, 0x99, 0x02}},
         {Plain(0x01), Flagged(0x99), Plain(0x02)}},
        {"a flagged 00 and a flagged FF",
         {{0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF}},
         {Flagged(0x00), Flagged(0xFF)}},
        {"FF FF is the data byte FF",
         {{0xFF, 0xFF, 0xFF, 0xFF, 0x10}},
         {Plain(0xFF), Plain(0xFF), Plain(0x10)}},
        {"mark split after FF", {{0x20, 0xFF}, {0x00, 0x84}}, {Plain(0x20), Flagged(0x84)}},
        {"mark split after FF 00", {{0xFF, 0x00}, {0x84, 0x01}}, {Flagged(0x84), Plain(0x01)}},
        {"mark split over three reads", {{0xFF}, {0x00}, {0x84}}, {Flagged(0x84)}},
        {"escape split", {{0x05, 0xFF}, {0xFF, 0x06}}, {Plain(0x05), Plain(0xFF), Plain(0x06)}},
        {"stray FF is a plain byte", {{0xFF, 0x41, 0x42}}, {Plain(0xFF), Plain(0x41), Plain(0x42)}},
        {"stray FF before a mark",
         {{0xFF, 0x12, 0xFF, 0x00, 0x99}},
         {Plain(0xFF), Plain(0x12), Flagged(0x99)}},
        {"stray FF split from what follows", {{0xFF}, {0x07}}, {Plain(0xFF), Plain(0x07)}},
        {"empty reads change nothing", {{}, {0xFF}, {}, {0x00}, {}, {0x11}}, {Flagged(0x11)}},
        {"unfinished mark at the end is held", {{0x30, 0xFF, 0x00}}, {Plain(0x30)}, true},
    };
    for (const auto& c : cases) {
        // A new decoder for each case, as a mark held at the end of one would swallow the first
        // byte of the next.
        MarkedStreamDecoder decoder;
        std::vector<ReceivedByte> out;
        // Feed appends to out, so the reads of a case add up to one result.
        for (const Bytes& read : c.reads) decoder.Feed(read, out);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(decoder.InsideMark(), c.insideMarkAtEnd) << c.name;
    }
}

// At the end of the data no byte can complete the mark, so FF or FF 00 comes out as it was
// received instead of being lost.
TEST(MarkedStreamDecoder, FinishGivesBackAnUnfinishedMarkAsPlainBytes) {
    EXPECT_EQ(DecodeMarkedStream(Bytes{0x01, 0xFF}), (std::vector{Plain(0x01), Plain(0xFF)}));
    EXPECT_EQ(DecodeMarkedStream(Bytes{0xFF, 0x00}), (std::vector{Plain(0xFF), Plain(0x00)}));

    MarkedStreamDecoder decoder;
    std::vector<ReceivedByte> out;
    decoder.Feed(Bytes{0xFF, 0x00}, out);
    // Without the reset the held FF 00 would take 42 as its third byte and give a flagged 42.
    decoder.Reset();  // a port opened again starts clean
    decoder.Feed(Bytes{0x42}, out);
    EXPECT_EQ(out, std::vector{Plain(0x42)});
}

// An event as the framer hands it on, kept for comparison.
struct Event {
    BusEventKind kind;
    Bytes bytes;
    bool operator==(const Event&) const = default;
};

class EventLog : public EventFramer::Handler {
public:
    void OnBusEvent(const BusEvent& event) override {
        // The bytes are copied, so the log can be compared after the framer has moved on or is
        // gone.
        events.push_back({event.kind, Bytes(event.bytes.begin(), event.bytes.end())});
    }
    std::vector<Event> events;
};

// Frames the bytes as one push and never calls EndOfChunk, so a run is ended here only by a
// flagged byte, the grouping, the size bound or Finish.
std::vector<Event> Frame(const std::vector<ReceivedByte>& bytes, EventGrouping grouping) {
    EventLog log;
    EventFramer framer(grouping);
    framer.Push(bytes, log);
    framer.Finish(log);
    return log.events;
}

// The events expected for the same bytes when runs are kept together and when each byte stands
// alone.
struct GroupCase {
    const char* name;
    std::vector<ReceivedByte> bytes;
    std::vector<Event> burst;
    std::vector<Event> byte;
};

constexpr BusEventKind kP = BusEventKind::ParityError;
constexpr BusEventKind kR = BusEventKind::Received;

// A flagged byte gives two events: a parity error without bytes, then a receive event that begins
// with the flagged byte itself. An open run is handed on before the parity error, which keeps the
// order of the bus.
TEST(EventFramer, FlaggedBytesOpenTheirOwnReceiveEvent) {
    const std::vector<GroupCase> cases = {
        {"nothing", {}, {}, {}},
        {"plain run",
         {Plain(1), Plain(2), Plain(3)},
         {{kR, {1, 2, 3}}},
         {{kR, {1}}, {kR, {2}}, {kR, {3}}}},
        {"plain bytes, then a datagram",
         {Plain(1), Flagged(0x99), Plain(2), Plain(0xFF)},
         {{kR, {1}}, {kP, {}}, {kR, {0x99, 2, 0xFF}}},
         {{kR, {1}}, {kP, {}}, {kR, {0x99}}, {kR, {2}}, {kR, {0xFF}}}},
        {"two flagged bytes in a row",
         {Flagged(0x84), Flagged(0x00), Plain(5)},
         {{kP, {}}, {kR, {0x84}}, {kP, {}}, {kR, {0x00, 5}}},
         {{kP, {}}, {kR, {0x84}}, {kP, {}}, {kR, {0x00}}, {kR, {5}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Frame(c.bytes, EventGrouping::Burst), c.burst) << c.name;
        // Burst and PerRead differ only at the end of a chunk, which Frame does not signal, so
        // both must give the same events.
        EXPECT_EQ(Frame(c.bytes, EventGrouping::PerRead), c.burst) << c.name;
        EXPECT_EQ(Frame(c.bytes, EventGrouping::Byte), c.byte) << c.name;
    }
}

// A burst's run goes on across pushes until a flagged byte; per read, it ends
// with each chunk.
TEST(EventFramer, RunsAcrossChunks) {
    for (const auto grouping : {EventGrouping::Burst, EventGrouping::PerRead}) {
        EventLog log;
        EventFramer framer(grouping);
        framer.Push(std::vector{Flagged(0x20), Plain(1)}, log);
        framer.EndOfChunk(log);
        framer.Push(std::vector{Plain(2)}, log);
        framer.EndOfChunk(log);
        framer.Finish(log);
        const std::vector<Event> expected =
            grouping == EventGrouping::Burst
                ? std::vector<Event>{{kP, {}}, {kR, {0x20, 1, 2}}}
                : std::vector<Event>{{kP, {}}, {kR, {0x20, 1}}, {kR, {2}}};
        EXPECT_EQ(log.events, expected);
    }
}

// A stream that never flags a byte is still cut into runs of bounded size,
// without losing or reordering a byte; shorter runs stay whole.
TEST(EventFramer, LongRunsAreCutAtTheBound) {
    // Taken from the framer, so the lengths stay just below, at and well above the bound if it
    // changes.
    constexpr std::size_t kBound = EventFramer::kMaxRunBytes;
    for (const auto grouping : {EventGrouping::Burst, EventGrouping::PerRead}) {
        for (const std::size_t length : {kBound - 1, kBound, 3 * kBound + 5}) {
            std::vector<ReceivedByte> bytes;
            for (std::size_t i = 0; i < length; ++i) {
                // The cast wraps at 256, and steps of 7 make neighbouring bytes differ, so a lost
                // or swapped byte shows in the comparison.
                bytes.push_back(Plain(static_cast<std::uint8_t>(i * 7)));
            }
            EventLog log;
            EventFramer framer(grouping);
            // Pushed in uneven pieces, as reads would bring it.
            for (std::size_t at = 0; at < bytes.size(); at += 1000) {
                const std::size_t count = std::min<std::size_t>(1000, bytes.size() - at);
                framer.Push(std::span(bytes).subspan(at, count), log);
                // For a burst the end of a chunk must not cut the run. Per read it would, so the
                // call is left out there to let the bound do the cutting.
                if (grouping == EventGrouping::Burst) framer.EndOfChunk(log);
            }
            framer.Finish(log);
            Bytes joined;
            for (const Event& event : log.events) {
                EXPECT_EQ(event.kind, kR);
                EXPECT_LE(event.bytes.size(), kBound);
                joined.insert(joined.end(), event.bytes.begin(), event.bytes.end());
            }
            Bytes expected;
            for (const ReceivedByte& b : bytes) expected.push_back(b.value);
            EXPECT_EQ(joined, expected) << length;
            if (grouping == EventGrouping::Burst) {
                // The division rounds up: with a bound B, lengths B - 1 and B give one event and
                // 3B + 5 gives four. A run of exactly B must not be followed by an empty event.
                EXPECT_EQ(log.events.size(), (length + kBound - 1) / kBound) << length;
            }
        }
    }
}

}  // namespace
}  // namespace skerrow
