#pragma once

// One line of text from a converter, read as a sentence:
//
//   $STALK,00,02,60,3F,01*1D      every byte of a datagram, command byte first
//   $PSMDST,R,20,01,AF,01*76      a multiplexer's form: R (received from the
//   $PSMDST,20,01,AF,01*xx        bus) or no flag at all; C marks a sentence
//   $PSMDST,C,...*xx              the multiplexer sent itself
//
// Bytes are one or two hex digits of either case. The checksum *hh is the XOR
// of the characters between '$' and '*'; some writers leave it out. A leading
// '!' instead of '$' and NMEA 0183 4.x tag blocks ("\s:mux,c:1700000000*hh\")
// before the sentence are accepted, as multiplexers write them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace skerrow {

// Attribute low nibble 15, plus 3: no datagram is longer.
inline constexpr std::size_t kMaxDatagramLength = 18;

enum class SentenceKind : std::uint8_t {
    Stalk,            // a datagram in $STALK
    Psmdst,           // a datagram in $PSMDST (plain or R)
    SentByConverter,  // $PSMDST,C
    BadChecksum,      // $STALK or $PSMDST whose *hh is wrong or not two hex digits
    OtherNmea,        // any other sentence
    NotNmea,          // not a sentence, or a $STALK/$PSMDST whose fields are not bytes
    Blank,            // nothing but blanks
};

struct SentenceLine {
    SentenceKind kind = SentenceKind::NotNmea;
    // Stalk and Psmdst: how many bytes the sentence held, and the first
    // kMaxDatagramLength of them.
    std::size_t byteCount = 0;
    std::array<std::uint8_t, kMaxDatagramLength> bytes{};
};

// Reads one line, without its line end.
SentenceLine ReadSentenceLine(std::string_view line);

}  // namespace skerrow
