#include "seatalk/edges/edge_decoder.h"

#include <algorithm>
#include <limits>

namespace skerrow {
namespace {

constexpr double kNominalBitNs = 1e9 / kBusBaud;
// Pulses shorter than this are glitches: an eighth of a bit.
constexpr std::int64_t kGlitchNs = static_cast<std::int64_t>(kNominalBitNs / 8.0);
// A run of one level longer than any inside a character (start and nine low
// bits, or nine high bits and the stop bit: ten bits, 10.4 at -4 %): the line
// rests.
constexpr double kRestBits = 10.75;
// The bit time follows the sender within this much of 4800 baud: a clock
// further off cannot be read anyway, and a wild measurement must not carry
// the grid away.
constexpr double kMinBitNs = kNominalBitNs * 0.92;
constexpr double kMaxBitNs = kNominalBitNs * 1.08;
// How much of each character's measured bit time the grid takes on: enough
// to follow a drifting clock within a few characters.
constexpr double kFollowShare = 0.5;

constexpr std::uint8_t kMark = 0xFF;

}  // namespace

EdgeDecoder::EdgeDecoder(Inversion inversion) : bitNs_(kNominalBitNs) {
    statistics_.setting = inversion;
    if (inversion != Inversion::Auto) {
        statistics_.inverted = inversion == Inversion::Yes;
        invertMask_ = inversion == Inversion::Yes ? 1 : 0;
    }
}

void EdgeDecoder::Feed(std::span<const EdgeEvent> events, std::vector<std::uint8_t>& marked) {
    for (const EdgeEvent& event : events) {
        const std::uint8_t level = event.level != 0 ? 1 : 0;
        // Times never run backwards here: a late one counts as simultaneous.
        const std::int64_t timeNs = std::max(event.timeNs, lastTimeNs_);
        lastTimeNs_ = timeNs;
        if (!levelKnown_) {
            // The first event, or the first after lost ones: only a level.
            levelKnown_ = true;
            rawLevel_ = level;
            level_ = level;
            levelSinceNs_ = timeNs;
            continue;
        }
        if (level == rawLevel_) continue;
        ++statistics_.edges;
        rawLevel_ = level;
        if (pending_) {
            if (timeNs - pendingEdge_.timeNs < kGlitchNs) {
                // Back where it was before the pending edge: a glitch.
                pending_ = false;
                ++statistics_.glitches;
                continue;
            }
            Commit(pendingEdge_.timeNs, pendingEdge_.level, marked);
        }
        pending_ = true;
        pendingEdge_ = {timeNs, level};
    }
}

void EdgeDecoder::Feed(std::span<const EdgeRecord> records, std::vector<std::uint8_t>& marked) {
    for (const EdgeRecord& record : records) {
        if (record.kind == EdgeRecord::Kind::Lost) {
            NoteLostEvents(record.lost, marked);
        } else {
            Feed(std::span(&record.edge, 1), marked);
        }
    }
}

void EdgeDecoder::NoteLostEvents(std::uint64_t count, std::vector<std::uint8_t>& marked) {
    if (count == 0) return;
    statistics_.lostEvents += count;
    // The line is known up to the last event; only from there on is it not.
    Advance(lastTimeNs_, marked);
    // What the line did in the gap is unknown: the character in progress is
    // dropped and the level is taken afresh from the next event.
    levelKnown_ = false;
    pending_ = false;
    state_ = State::Seeking;
}

void EdgeDecoder::Advance(std::int64_t nowNs, std::vector<std::uint8_t>& marked) {
    if (!levelKnown_ || nowNs < lastTimeNs_) return;
    if (pending_ && nowNs - pendingEdge_.timeNs >= kGlitchNs) {
        pending_ = false;
        Commit(pendingEdge_.timeNs, pendingEdge_.level, marked);
    }
    // The level is known up to a pending edge, or up to now.
    const std::int64_t knownUntilNs = pending_ ? pendingEdge_.timeNs : nowNs;
    if (state_ == State::Character) ReadBitsBefore(static_cast<double>(knownUntilNs), marked);
    if (static_cast<double>(knownUntilNs - levelSinceNs_) >= kRestBits * bitNs_) LineRested(level_);
}

void EdgeDecoder::Finish(std::vector<std::uint8_t>& marked) {
    if (!levelKnown_) return;
    if (pending_) {
        pending_ = false;
        Commit(pendingEdge_.timeNs, pendingEdge_.level, marked);
    }
    if (state_ == State::Character) ReadBitsBefore(std::numeric_limits<double>::infinity(), marked);
    LineRested(level_);
}

void EdgeDecoder::Commit(std::int64_t timeNs, std::uint8_t level,
                         std::vector<std::uint8_t>& marked) {
    if (state_ == State::Character) ReadBitsBefore(static_cast<double>(timeNs), marked);
    if (static_cast<double>(timeNs - levelSinceNs_) >= kRestBits * bitNs_) LineRested(level_);
    level_ = level;
    levelSinceNs_ = timeNs;
    if (state_ == State::Idle) {
        if (Logical(level) == 0) StartCharacter(timeNs);
    } else if (state_ == State::Character) {
        NoteEdgeInCharacter(timeNs, Logical(level) != 0);
    }
}

void EdgeDecoder::ReadBitsBefore(double timeNs, std::vector<std::uint8_t>& marked) {
    while (state_ == State::Character && nextSampleNs_ < timeNs) {
        const std::uint8_t bit = Logical(level_);
        if (nextBit_ == 0 && bit != 0) {
            // The start bit was gone before its middle: no character after all.
            ++statistics_.glitches;
            state_ = State::Idle;
            return;
        }
        bits_ = static_cast<std::uint16_t>(bits_ | (bit << nextBit_));
        ++nextBit_;
        nextSampleNs_ += bitNs_;
        if (nextBit_ > kStopBit) EndCharacter(marked);
    }
}

void EdgeDecoder::LineRested(std::uint8_t pinLevel) {
    statistics_.idleLevel = pinLevel;
    if (!statistics_.inverted) {
        // The bus idles high: a pin resting low is the bus turned over.
        statistics_.inverted = pinLevel == 0;
        invertMask_ = pinLevel == 0 ? 1 : 0;
    }
    if (state_ == State::Seeking && Logical(pinLevel) != 0) state_ = State::Idle;
}

void EdgeDecoder::StartCharacter(std::int64_t timeNs) {
    state_ = State::Character;
    characterStartNs_ = timeNs;
    nextBit_ = 0;
    bits_ = 0;
    nextSampleNs_ = static_cast<double>(timeNs) + bitNs_ / 2;
    firstFall_ = {timeNs, 0};
    lastFall_ = firstFall_;
    firstRise_ = {};
    lastRise_ = {};
}

void EdgeDecoder::NoteEdgeInCharacter(std::int64_t timeNs, bool rising) {
    // Every bit before the edge has been read, so the edge is the start of
    // the next bit: the grid moves to it.
    nextSampleNs_ = static_cast<double>(timeNs) + bitNs_ / 2;
    const EdgeMark mark{timeNs, nextBit_};
    if (rising) {
        if (firstRise_.bit < 0) firstRise_ = mark;
        lastRise_ = mark;
    } else {
        lastFall_ = mark;
    }
}

void EdgeDecoder::EndCharacter(std::vector<std::uint8_t>& marked) {
    ++statistics_.characters;
    if ((bits_ >> kStopBit & 1) == 0) {
        ++statistics_.framingErrors;
        state_ = State::Seeking;
        return;
    }
    state_ = State::Idle;
    const auto value = static_cast<std::uint8_t>(bits_ >> 1);
    if ((bits_ >> 9 & 1) != 0) {
        marked.insert(marked.end(), {kMark, 0x00, value});
    } else if (value == kMark) {
        marked.insert(marked.end(), {kMark, kMark});
    } else {
        marked.push_back(value);
    }
    if (characterStarts_) characterStarts_->push_back(characterStartNs_);
    MeasureCharacter();
}

void EdgeDecoder::MeasureCharacter() {
    // Spans between edges of one direction: a delay that only rising (or only
    // falling) edges suffer cancels out.
    double spanNs = static_cast<double>(lastFall_.timeNs - firstFall_.timeNs);
    int spanBits = lastFall_.bit - firstFall_.bit;
    if (firstRise_.bit >= 0) {
        spanNs += static_cast<double>(lastRise_.timeNs - firstRise_.timeNs);
        spanBits += lastRise_.bit - firstRise_.bit;
    }
    if (spanBits <= 0) return;
    measuredNs_ += spanNs;
    measuredBits_ += spanBits;
    statistics_.baud = 1e9 * measuredBits_ / measuredNs_;
    if (spanBits >= 2) {
        bitNs_ += (spanNs / spanBits - bitNs_) * kFollowShare;
        bitNs_ = std::clamp(bitNs_, kMinBitNs, kMaxBitNs);
    }
}

}  // namespace skerrow
