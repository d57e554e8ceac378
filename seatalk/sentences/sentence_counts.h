#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skerrow {

// What a sentence source has read, line by line. Every line lands in exactly
// one of the first eight counts.
struct SentenceCounts {
    std::uint64_t stalk = 0;            // $STALK lines passed on as datagrams
    std::uint64_t psmdst = 0;           // $PSMDST lines (plain or R) passed on
    std::uint64_t sentByConverter = 0;  // $PSMDST,C: the converter's own, not bus traffic
    std::uint64_t badChecksum = 0;      // $STALK or $PSMDST whose *hh did not match
    std::uint64_t otherNmea = 0;        // any other NMEA 0183 sentence
    std::uint64_t notNmea = 0;          // garbage, or $STALK/$PSMDST fields that are not bytes
    std::uint64_t tooLong = 0;          // lines cut at SentenceDecoder::kMaxLineLength
    std::uint64_t blank = 0;            // empty lines
    // Of stalk and psmdst: those whose byte count disagrees with their
    // attribute byte, passed on as a datagram cut short.
    std::uint64_t lengthDisagrees = 0;

    bool operator==(const SentenceCounts&) const = default;
};

// The health line of a sentence source:
// "sentences: stalk 1520, psmdst 0, bad checksum 2, other NMEA 311, not NMEA 0,
// sent by the converter 0". Lines too long to be a sentence count as not NMEA.
std::string SentenceHealthLine(const SentenceCounts& counts);

// Shown beside the health line: a converter hands on datagrams, not the line.
inline constexpr std::string_view kSentenceSourceNote =
    "timing and parity are not known: rates are those of arrival at this computer, and a "
    "converter passes on no trace of parity marks";

}  // namespace skerrow
