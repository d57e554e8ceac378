/*
 * Builds the one-line summary of sentence counts; blank lines and length disagreements are left
 * out of it.
 */
#include "seatalk/sentences/sentence_counts.h"

namespace skerrow {

std::string SentenceHealthLine(const SentenceCounts& counts) {
    std::string line = "sentences: stalk ";
    line += std::to_string(counts.stalk);
    line += ", psmdst ";
    line += std::to_string(counts.psmdst);
    line += ", bad checksum ";
    line += std::to_string(counts.badChecksum);
    line += ", other NMEA ";
    line += std::to_string(counts.otherNmea);
    line += ", not NMEA ";
    // Both kinds share one figure: 2 not NMEA and 1 too long print as 3.
    line += std::to_string(counts.notNmea + counts.tooLong);
    line += ", sent by the converter ";
    line += std::to_string(counts.sentByConverter);
    return line;
}

}  // namespace skerrow
