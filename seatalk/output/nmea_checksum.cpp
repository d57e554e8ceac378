/*
 * Builds a complete sentence around a body, computing the checksum from the body alone, before the
 * frame characters go on.
 */
#include "seatalk/output/nmea_checksum.h"

namespace skerrow {

std::uint8_t NmeaChecksum(std::string_view body) {
    std::uint8_t sum = 0;
    for (const char c : body) sum = static_cast<std::uint8_t>(sum ^ static_cast<std::uint8_t>(c));
    return sum;
}

std::string FramedSentence(std::string_view body) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::uint8_t sum = NmeaChecksum(body);
    std::string sentence;
    // Six characters surround the body: '$', '*', two hex digits, CR and LF.
    sentence.reserve(body.size() + 6);
    sentence += '$';
    sentence += body;
    sentence += '*';
    sentence += kHex[sum >> 4];
    sentence += kHex[sum & 0x0F];
    sentence += "\r\n";
    return sentence;
}

}  // namespace skerrow
