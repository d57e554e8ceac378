/*
 * Writes the datagram's bytes as a comma-separated hex body and leaves the checksum and framing to
 * FramedSentence.
 */
#include "seatalk/output/stalk_sentences.h"

#include "seatalk/output/nmea_checksum.h"

namespace skerrow {

std::string StalkSentence(std::span<const std::uint8_t> datagram) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string body = "STALK";
    // Five characters for "STALK", then a comma and two digits per byte.
    body.reserve(5 + 3 * datagram.size());
    for (const std::uint8_t byte : datagram) {
        body += ',';
        body += kHex[byte >> 4];
        body += kHex[byte & 0x0F];
    }
    return FramedSentence(body);
}

}  // namespace skerrow
