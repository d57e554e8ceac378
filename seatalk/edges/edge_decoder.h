#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "seatalk/edges/edge_event.h"
#include "seatalk/edges/wire_statistics.h"

namespace skerrow {

// Hears the bus from the level changes of an input pin and hands each
// character on as the marked stream a port configured for the bus delivers:
// a character with its command bit as FF 00 X, a data byte FF as FF FF, any
// other byte as itself. So everything after the port works unchanged.
//
// A character is 11 bits at 4800 baud: start (low), 8 data bits least
// significant first, the command bit, stop (high); the bus idles high.
//
// - Pulses shorter than an eighth of a bit are glitches: dropped and counted.
//   Every edge waits that long before it counts, so a glitch never moves a bit.
// - Every start edge opens a character, and every edge inside it re-anchors
//   the bit grid; each bit is read near its middle. The bit time follows the
//   sender's clock, measured from edges of the same direction (a slow
//   optocoupler delays one direction only), so ±4 % and a drifting clock read.
// - A low stop bit is a framing error: counted, and the character is not
//   handed on at all, as if the port had lost it, so the datagram in progress
//   comes out damaged the way a lost byte damages it. Reading then waits for
//   the line to rest before it takes the next start edge.
// - Before the first character the line must rest (longer than any run of one
//   level inside a character); that run's level is the idle level, and with
//   Inversion::Auto it decides the inversion once.
// - Events the kernel lost drop the character in progress; reading resumes
//   after the next rest.
class EdgeDecoder {
public:
    explicit EdgeDecoder(Inversion inversion = Inversion::Auto);

    // Events in time order; appends the marked stream of every character they
    // complete.
    void Feed(std::span<const EdgeEvent> events, std::vector<std::uint8_t>& marked);
    // Events and losses in the order a source yields them.
    void Feed(std::span<const EdgeRecord> records, std::vector<std::uint8_t>& marked);
    // The kernel dropped `count` events between the last event fed and the
    // next. What the line did up to the last event still counts: a character
    // whose bits had all come is handed on.
    void NoteLostEvents(std::uint64_t count, std::vector<std::uint8_t>& marked);
    // Nothing changed on the pin until `nowNs` (the events' clock): completes a
    // character whose last bits have passed without an edge.
    void Advance(std::int64_t nowNs, std::vector<std::uint8_t>& marked);
    // The end of the input: the line stays as it is.
    void Finish(std::vector<std::uint8_t>& marked);

    const WireStatistics& Statistics() const { return statistics_; }

    // When set, the time of every character's start edge handed on is
    // appended here, in step with the characters of the marked stream (a
    // source that reads each character as it arrives gives them their times).
    void SetCharacterTimes(std::vector<std::int64_t>* startsNs) { characterStarts_ = startsNs; }

private:
    enum class State : std::uint8_t { Seeking, Idle, Character };
    static constexpr int kStopBit = 10;

    void Commit(std::int64_t timeNs, std::uint8_t level, std::vector<std::uint8_t>& marked);
    void ReadBitsBefore(double timeNs, std::vector<std::uint8_t>& marked);
    void LineRested(std::uint8_t pinLevel);
    void StartCharacter(std::int64_t timeNs);
    void NoteEdgeInCharacter(std::int64_t timeNs, bool rising);
    void EndCharacter(std::vector<std::uint8_t>& marked);
    void MeasureCharacter();
    std::uint8_t Logical(std::uint8_t pinLevel) const { return pinLevel ^ invertMask_; }

    WireStatistics statistics_;
    std::vector<std::int64_t>* characterStarts_ = nullptr;
    State state_ = State::Seeking;

    // The raw input: whether a level is known (not before the first event, nor
    // after lost events), its level, and an edge not yet older than a glitch.
    bool levelKnown_ = false;
    std::uint8_t rawLevel_ = 0;
    bool pending_ = false;
    EdgeEvent pendingEdge_;
    std::int64_t lastTimeNs_ = 0;

    // The filtered line: its pin level and since when.
    std::uint8_t level_ = 0;
    std::int64_t levelSinceNs_ = 0;
    std::uint8_t invertMask_ = 0;

    // The bit time, following the sender, and the character being read.
    double bitNs_;
    double nextSampleNs_ = 0;
    std::int64_t characterStartNs_ = 0;
    int nextBit_ = 0;
    std::uint16_t bits_ = 0;
    // The first and the last edge of each direction inside the character,
    // for the bit time: time and bit boundary.
    struct EdgeMark {
        std::int64_t timeNs = 0;
        int bit = -1;
    };
    EdgeMark firstFall_, lastFall_, firstRise_, lastRise_;
    // Every measured span so far, for the baud shown.
    double measuredNs_ = 0;
    double measuredBits_ = 0;
};

}  // namespace skerrow
