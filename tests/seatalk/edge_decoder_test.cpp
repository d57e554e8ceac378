/*
 * Simulates the voltage changes of a bus wire, turns them into timed edge events and checks what
 * EdgeDecoder reads from them. For whole datagrams, Hear gathers the decoder's marked bytes, runs
 * them through a ReceivePipeline into DatagramCollector and returns the result with the decoder's
 * statistics. Other tests drive the decoder directly and compare the marked bytes, where command
 * bytes and doubled FF are visible, or fill WireStatistics by hand to check the texts made from
 * it. Positions on the wire are worked out in bits, 11 to a character, and converted to
 * nanoseconds at 4800 baud.
 */
#include "seatalk/edges/edge_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "seatalk/framing/receive_pipeline.h"
#include "tests/seatalk/edge_wire.h"

namespace skerrow {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::LineChange;
using test::WireWriter;

// Depth, apparent wind angle, speed through water with a data byte FF, compass.
const Bytes kDepth{0x00, 0x02, 0x00, 0x23, 0x00};
const Bytes kWindAngle{0x10, 0x01, 0x00, 0xFE};
const Bytes kSpeed{0x20, 0x01, 0xFF, 0x00};
const Bytes kCompass{0x9C, 0x01, 0x12, 0x00};
const std::vector<Bytes> kAll{kDepth, kWindAngle, kSpeed, kCompass};

// Collects what the receive pipeline makes of the decoder's marked stream.
class DatagramCollector final : public PieceSink {
public:
    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine&) override {}
    // Copies the bytes, since the span is only a view and the collected datagrams are compared
    // after the pipeline has gone.
    void OnDatagram(std::span<const std::uint8_t> bytes) override {
        datagrams.emplace_back(bytes.begin(), bytes.end());
    }
    void OnDatagramCut() override { ++cuts; }
    std::vector<Bytes> datagrams;
    int cuts = 0;
};

struct Heard {
    std::vector<Bytes> datagrams;
    int cuts = 0;
    WireStatistics statistics;
};

// Feeds one event at a time so that `between` can act on the decoder just before event i, with the
// same output buffer. The decoder is finished before the pipeline sees a byte, because a last
// character may still be waiting for its stop bit. The statistics are read after that, so they
// cover the whole run.
Heard Hear(EdgeDecoder& decoder, std::span<const EdgeEvent> events,
           const std::function<void(EdgeDecoder&, std::size_t, Bytes&)>& between = {}) {
    Bytes marked;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (between) between(decoder, i, marked);
        decoder.Feed(events.subspan(i, 1), marked);
    }
    decoder.Finish(marked);
    DatagramCollector collector;
    ReceivePipeline pipeline(collector, TextLocale{}, EventGrouping::Byte);
    pipeline.Feed(marked);
    pipeline.Finish();
    return {collector.datagrams, collector.cuts, decoder.Statistics()};
}

// The four datagrams with idle between them (none when `gapBits` is 0).
WireWriter Sent(double baud = 4800, double gapBits = 20, double driftPerBit = 0) {
    WireWriter wire(baud);
    wire.SetDriftPerBit(driftPerBit);
    wire.Idle(30);
    for (const Bytes& datagram : kAll) {
        wire.Datagram(datagram);
        wire.Idle(gapBits);
    }
    wire.Idle(30);
    return wire;
}

struct WireCase {
    const char* name;
    Inversion inversion;
    // A function rather than a list, so that a case's wire is built only when its test runs.
    std::function<std::vector<EdgeEvent>()> events;
    std::vector<Bytes> datagrams;
    std::uint64_t glitches = 0;
    std::uint64_t framingErrors = 0;
    // The rate the decoder should measure, which is the sender's own and not the nominal 4800.
    double baud = 4800;
    bool inverted = false;
    // At 4800 baud the default allows 9.6 either way.
    double baudTolerance = 0.002;  // of the baud
};

// Found by googletest through the argument's namespace, so it must stay in the same one as
// WireCase; failures then print the case's name instead of its raw bytes.
void PrintTo(const WireCase& wireCase, std::ostream* out) {
    *out << wireCase.name;
}

// The line starts at level 1, the idle level of a wire that is not inverted.
std::vector<EdgeEvent> Plain(const WireWriter& wire) {
    return test::ToEvents(wire.Changes(), 1);
}

const std::vector<WireCase>& WireCases() {
    // About 208333 ns, so a quarter bit is some 52 microseconds and the 20 microsecond glitches
    // last about a tenth of a bit.
    constexpr double kBitNs = 1e9 / 4800;
    static const std::vector<WireCase> cases{
        {"Clean", Inversion::Auto, [] { return Plain(Sent()); }, kAll},
        {"SenderFourPercentSlow", Inversion::Auto, [] { return Plain(Sent(4608)); }, kAll, 0, 0,
         4608},
        {"SenderFourPercentFast", Inversion::Auto, [] { return Plain(Sent(4992)); }, kAll, 0, 0,
         4992},
        {"FourPercentFastBackToBack", Inversion::Auto, [] { return Plain(Sent(4992, 0)); }, kAll, 0,
         0, 4992},
        {"FourPercentSlowBackToBack", Inversion::Auto, [] { return Plain(Sent(4608, 0)); }, kAll, 0,
         0, 4608},
        // From 4 % slow to 4 % fast over the run, 1.5 % within a datagram:
        // the figure shown is the average.
        {"ClockDriftingWithinDatagrams", Inversion::Auto,
         [] { return Plain(Sent(4608, 0, -0.00027)); }, kAll, 0, 0, 4790, false, 0.04},
        {"InvertedDecidedFromIdle", Inversion::Auto,
         [] { return test::ToEvents(test::Inverted(Sent().Changes()), 0); }, kAll, 0, 0, 4800,
         true},
        {"InvertedForced", Inversion::Yes,
         [] { return test::ToEvents(test::Inverted(Sent().Changes()), 0); }, kAll, 0, 0, 4800,
         true},
        {"RisingEdgesAQuarterBitLate", Inversion::Auto,
         [] { return test::ToEvents(test::Delayed(Sent().Changes(), 1, kBitNs / 4), 1); }, kAll},
        {"FallingEdgesAQuarterBitLate", Inversion::Auto,
         [] { return test::ToEvents(test::Delayed(Sent().Changes(), 0, kBitNs / 4), 1); }, kAll},
        {"GlitchesOfTwentyMicroseconds", Inversion::Auto,
         [] {
             // The wire is kept in a variable because both its changes and its end time are
             // needed. Each of the 30 pulses must be counted once and none may alter a character.
             const WireWriter wire = Sent();
             return test::ToEvents(test::WithGlitches(wire.Changes(), wire.NowNs(), 30, 20000, 7),
                                   1);
         },
         kAll, 30},
        // A sender 4 % off through a slow optocoupler is past what a
        // character's timing tolerates until the bit time has been learned:
        // the first character (the depth's 00, nine bits without an edge) is
        // a framing error; from its measured edges on the grid follows the
        // sender and the rest is read.
        {"FourPercentFastAndFallingEdgesAQuarterBitLate",
         Inversion::Auto,
         [] { return test::ToEvents(test::Delayed(Sent(4992).Changes(), 0, 1e9 / 4992 / 4), 1); },
         {kWindAngle, kSpeed, kCompass},
         0,
         1,
         4992},
        {"FourPercentSlowAndRisingEdgesAQuarterBitLate",
         Inversion::Auto,
         [] { return test::ToEvents(test::Delayed(Sent(4608).Changes(), 1, 1e9 / 4608 / 4), 1); },
         {kWindAngle, kSpeed, kCompass},
         0,
         1,
         4608},
        {"BackToBackWithoutIdle", Inversion::Auto, [] { return Plain(Sent(4800, 0)); }, kAll},
        // The wind angle's last character has a low stop bit: it is dropped,
        // so the datagram is one byte short and the speed's start cuts it.
        {"MissingStopBitAtADatagramsEnd",
         Inversion::Auto,
         [] {
             WireWriter wire;
             wire.Idle(30);
             wire.Datagram(kDepth);
             wire.Idle(20);
             // Written character by character to control the last two arguments, the command bit
             // and the stop bit. Of the four bytes only the first has the command bit and only the
             // last a low stop bit.
             for (std::size_t i = 0; i < kWindAngle.size(); ++i) {
                 wire.Character(kWindAngle[i], i == 0, i + 1 < kWindAngle.size());
             }
             wire.Idle(20);
             wire.Datagram(kSpeed);
             wire.Idle(20);
             wire.Datagram(kCompass);
             wire.Idle(30);
             return Plain(wire);
         },
         {kDepth, kSpeed, kCompass},
         0,
         1},
        // The depth's second character has a low stop bit and the rest follow
        // at once: the reader waits for the line to rest, so the depth is lost
        // and nothing of its remainder passes as good.
        {"MissingStopBitInsideADatagram",
         Inversion::Auto,
         [] {
             WireWriter wire;
             wire.Idle(30);
             for (std::size_t i = 0; i < kDepth.size(); ++i) {
                 wire.Character(kDepth[i], i == 0, i != 1);
             }
             // This idle gives the reader the rest it waits for; the wind angle's start would
             // otherwise fall into the wait.
             wire.Idle(20);
             for (const Bytes& datagram : {kWindAngle, kSpeed, kCompass}) {
                 wire.Datagram(datagram);
                 wire.Idle(20);
             }
             return Plain(wire);
         },
         {kWindAngle, kSpeed, kCompass},
         0,
         1},
        // Listening starts within the depth's third character.
        {"BeginsInsideACharacter",
         Inversion::Auto,
         [] {
             const WireWriter wire = Sent();
             // The third character runs from bit 52 to bit 63, so listening starts at bit 56.5, in
             // the middle of its fourth data bit.
             const double startNs = (30 + 2 * 11 + 4.5) * kBitNs;
             std::vector<LineChange> later;
             // Follows the changes that are skipped, so that it ends as the level at the moment
             // listening starts. That is 0 here, since the character is 0x00, yet the decoder must
             // still find that the line rests high.
             std::uint8_t level = 1;
             for (const auto& change : wire.Changes()) {
                 if (change.timeNs < startNs) {
                     level = change.level;
                 } else {
                     later.push_back(change);
                 }
             }
             return test::ToEvents(later, level, startNs);
         },
         {kWindAngle, kSpeed, kCompass}},
    };
    return cases;
}

class EdgeDecoderWire : public testing::TestWithParam<WireCase> {};

// Besides the datagrams, each case pins the counts and the wire's properties, so a change that
// reads the right bytes but misjudges the clock or the polarity fails too. The optional figures
// are asserted to be present before they are dereferenced.
TEST_P(EdgeDecoderWire, HearsTheDatagramsAndCounts) {
    const WireCase& wireCase = GetParam();
    EdgeDecoder decoder(wireCase.inversion);
    const auto events = wireCase.events();
    const Heard heard = Hear(decoder, events);
    EXPECT_EQ(heard.datagrams, wireCase.datagrams);
    EXPECT_EQ(heard.statistics.glitches, wireCase.glitches);
    EXPECT_EQ(heard.statistics.framingErrors, wireCase.framingErrors);
    EXPECT_EQ(heard.statistics.lostEvents, 0u);
    ASSERT_TRUE(heard.statistics.baud.has_value());
    EXPECT_NEAR(*heard.statistics.baud, wireCase.baud, wireCase.baud * wireCase.baudTolerance);
    ASSERT_TRUE(heard.statistics.inverted.has_value());
    EXPECT_EQ(*heard.statistics.inverted, wireCase.inverted);
    ASSERT_TRUE(heard.statistics.idleLevel.has_value());
    EXPECT_EQ(*heard.statistics.idleLevel, wireCase.inverted ? 0 : 1);
}

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, EdgeDecoderWire, testing::ValuesIn(WireCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EdgeDecoder, LostEventsInsideACharacterDropTheDatagramInProgress) {
    const WireWriter wire = Sent();
    const auto all = Plain(wire);
    // Events 3 to 5 of the wind angle's second character go missing.
    constexpr double kBitNs = 1e9 / 4800;
    // The idle of 30, the depth's five characters, the gap of 20 and the wind angle's first
    // character put the second one at bit 116.
    const double secondCharacterNs = (30 + 5 * 11 + 20 + 11) * kBitNs;
    std::size_t first = 0;
    while (static_cast<double>(all[first].timeNs) < secondCharacterNs) ++first;
    // Leaves out the three events from first + 2 to first + 4. In the shortened list the event
    // after the gap therefore has the index first + 2.
    std::vector<EdgeEvent> events(all.begin(), all.begin() + static_cast<long>(first + 2));
    events.insert(events.end(), all.begin() + static_cast<long>(first + 5), all.end());
    EdgeDecoder decoder;
    const Heard heard = Hear(decoder, events, [&](EdgeDecoder& d, std::size_t i, Bytes& marked) {
        // The loss must be reported between the last event before the gap and the first one after
        // it; later, the decoder would already have joined edges that do not belong together.
        if (i == first + 2) d.NoteLostEvents(3, marked);
    });
    EXPECT_EQ(heard.datagrams, (std::vector<Bytes>{kDepth, kSpeed, kCompass}));
    EXPECT_EQ(heard.statistics.lostEvents, 3u);
    // Known losses are not blamed on the wire: the broken character adds no framing error.
    EXPECT_EQ(heard.statistics.framingErrors, 0u);
}

// Found by fuzz_edges: the character had all its bits before the last event
// that came, and must not go down with the events lost after it.
TEST(EdgeDecoder, ACharacterCompleteBeforeLostEventsIsHandedOn) {
    WireWriter wire;
    wire.Idle(20);
    wire.Character(0x41, true);
    wire.Idle(5);
    wire.Character(0x00, false);  // only its start edge comes
    const auto all = Plain(wire);
    std::vector<EdgeEvent> events;
    for (const EdgeEvent& event : all) {
        events.push_back(event);
        // The first character ends at bit 31 and the next starts at bit 36, so the limit of 35.5
        // stops right after that start edge and leaves half a bit for rounding.
        if (static_cast<double>(event.timeNs) > 35.5 * 1e9 / 4800) break;
    }
    ASSERT_EQ(events.back().level, 0);
    EdgeDecoder decoder;
    Bytes marked;
    decoder.Feed(events, marked);
    // Finish is not called, so it is the loss report that must leave the finished 0x41 in the
    // output; the second character, of which only the start came, is dropped.
    decoder.NoteLostEvents(2, marked);
    EXPECT_EQ(marked, (Bytes{0xFF, 0x00, 0x41}));
    EXPECT_EQ(decoder.Statistics().lostEvents, 2u);
}

// Runs each forced setting on a wire of the opposite polarity. The hint must come first in the
// list, ahead of the others that a misread wire may raise.
TEST(EdgeDecoder, ForcedInversionAgainstTheWireHearsNothingAndSaysSo) {
    for (const Inversion inversion : {Inversion::No, Inversion::Yes}) {
        EdgeDecoder decoder(inversion);
        const std::vector<LineChange> changes =
            inversion == Inversion::No ? test::Inverted(Sent().Changes()) : Sent().Changes();
        const Heard heard =
            Hear(decoder, test::ToEvents(changes, inversion == Inversion::No ? 0 : 1));
        EXPECT_TRUE(heard.datagrams.empty());
        const auto hints = WireHints(heard.statistics);
        ASSERT_FALSE(hints.empty());
        EXPECT_EQ(hints.front(), inversion == Inversion::No ? "the input looks inverted"
                                                            : "the input does not look inverted");
    }
}

TEST(EdgeDecoder, MarksCommandBytesAndDoublesDataFF) {
    WireWriter wire;
    wire.Idle(20);
    wire.Character(0xFF, true);
    wire.Character(0xFF, false);
    wire.Character(0x41, false);
    wire.Idle(20);
    EdgeDecoder decoder;
    Bytes marked;
    decoder.Feed(Plain(wire), marked);
    decoder.Finish(marked);
    // The command byte 0xFF stands once after its mark FF 00, whereas the data byte 0xFF is
    // written twice; without the doubling a reader could take it for the start of a mark.
    EXPECT_EQ(marked, (Bytes{0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x41}));
}

TEST(EdgeDecoder, GivesEachCharacterHandedOnTheTimeOfItsStartEdge) {
    WireWriter wire;
    wire.Idle(20);
    wire.Character(0x00, true);
    wire.Character(0x55, false, false);  // a framing error: no character, no time
    wire.Idle(20);
    wire.Character(0xFF, false);
    wire.Idle(20);
    EdgeDecoder decoder;
    std::vector<std::int64_t> starts;
    // The decoder keeps the pointer and appends to the vector while it is fed, so the vector has
    // to outlive those calls and be set before the first one.
    decoder.SetCharacterTimes(&starts);
    Bytes marked;
    decoder.Feed(Plain(wire), marked);
    decoder.Finish(marked);
    EXPECT_EQ(marked, (Bytes{0xFF, 0x00, 0x00, 0xFF, 0xFF}));
    constexpr double kBitNs = 1e9 / 4800;
    // Two times for five marked bytes: marks and doubling add bytes but no characters. The second
    // is at bit 62, from 20 of idle, two characters of 11 and 20 more of idle.
    EXPECT_EQ(starts, (std::vector<std::int64_t>{static_cast<std::int64_t>(20 * kBitNs),
                                                 static_cast<std::int64_t>(62 * kBitNs)}));
}

TEST(EdgeDecoder, AdvanceCompletesACharacterEndingHighOnlyAfterItsStopBit) {
    // 0x9C with its command bit ends with four high bits and the stop bit:
    // its last edge is in the middle of the character.
    WireWriter wire;
    // The two low bits of 0xFC come first, so the line rises 3 bits after the start edge and then
    // stays high. No later edge can show that the character has ended; only the time passed to
    // Advance can.
    wire.Idle(20);
    wire.Character(0xFC, true);
    const auto events = Plain(wire);
    EdgeDecoder decoder;
    Bytes marked;
    decoder.Feed(events, marked);
    constexpr double kBitNs = 1e9 / 4800;
    // Counts bits from the start edge. The stop bit runs from 10 to 11 with its middle at 10.5, so
    // 10.2 is too early and 10.7 is enough.
    const auto at = [&](double bits) { return static_cast<std::int64_t>((20 + bits) * kBitNs); };
    decoder.Advance(at(10.2), marked);
    EXPECT_TRUE(marked.empty()) << "the stop bit's middle has not passed";
    decoder.Advance(at(10.7), marked);
    EXPECT_EQ(marked, (Bytes{0xFF, 0x00, 0xFC}));
}

TEST(EdgeDecoder, NoEdgesAtAllIsNoSignal) {
    EdgeDecoder decoder;
    Bytes marked;
    // The first event only states the level at the beginning, so it must not count as an edge,
    // even when a full second passes after it.
    const std::vector<EdgeEvent> onlyALevel{{0, 1}};
    decoder.Feed(onlyALevel, marked);
    decoder.Advance(1'000'000'000, marked);
    EXPECT_TRUE(marked.empty());
    EXPECT_EQ(WireHints(decoder.Statistics()),
              std::vector<std::string>{"no signal: check the wire and the pin"});
}

TEST(WireLine, ShowsEveryFigureInOneLine) {
    WireStatistics statistics;
    // 14.4 above 4800 is 0.3 %, which is shown in the line but is too little for a hint.
    statistics.baud = 4814.4;
    statistics.idleLevel = 1;
    statistics.inverted = false;
    statistics.edges = 100;
    statistics.characters = 40;
    EXPECT_EQ(WireLine(statistics),
              "wire: baud 4814 (+0.3 %), idle high, inverted no (auto), glitches 0, "
              "framing errors 0, lost events 0");
    EXPECT_TRUE(WireHints(statistics).empty());

    statistics.setting = Inversion::Yes;
    statistics.inverted = true;
    statistics.idleLevel = 0;
    // 140 below 4800 is 2.9 %, enough for the clock hint. The forced inversion agrees with the
    // idle level here, so it adds none, and the 3 faults in 2000 characters exceed one in a
    // thousand.
    statistics.baud = 4660;
    statistics.glitches = 2;
    statistics.framingErrors = 1;
    statistics.lostEvents = 5;
    statistics.characters = 2000;
    EXPECT_EQ(WireLine(statistics),
              "wire: baud 4660 (-2.9 %), idle low, inverted yes (forced), glitches 2, "
              "framing errors 1, lost events 5");
    EXPECT_EQ(WireHints(statistics),
              (std::vector<std::string>{
                  "the sender's clock is 2.9 % off 4800 baud",
                  "noise on the wire: check the ground and the optocoupler's resistor",
                  "the computer could not keep up"}));

    EXPECT_EQ(WireLine(WireStatistics{}),
              "wire: baud not measured, idle unknown, inverted undecided (auto), glitches 0, "
              "framing errors 0, lost events 0");
}

// Glitches and framing errors are added together: 1 + 1 in 2000 is exactly one in a thousand and
// stays quiet, and 1 + 2 is over it.
TEST(WireHints, NoiseCountsOnlyAboveOneInAThousandCharacters) {
    WireStatistics statistics;
    statistics.edges = 10;
    statistics.characters = 2000;
    statistics.glitches = 1;
    statistics.framingErrors = 1;
    EXPECT_TRUE(WireHints(statistics).empty());
    statistics.framingErrors = 2;
    EXPECT_EQ(WireHints(statistics).size(), 1u);
}

}  // namespace
}  // namespace skerrow
