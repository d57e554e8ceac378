/*
 * Appends one datagram to a stream, marking its first byte as the command.
 */
#include "seatalk/simulate/marked_stream_writer.h"

namespace skerrow {

void AppendMarkedDatagram(std::vector<std::uint8_t>& stream,
                          std::span<const std::uint8_t> datagram) {
    for (std::size_t i = 0; i < datagram.size(); ++i) {
        const std::uint8_t value = datagram[i];
        // Tested before the FF case, so a leading FF becomes FF 00 FF, not an escaped pair.
        if (i == 0) {
            stream.insert(stream.end(), {0xFF, 0x00, value});
        } else if (value == 0xFF) {
            stream.insert(stream.end(), {0xFF, 0xFF});
        } else {
            stream.push_back(value);
        }
    }
}

}  // namespace skerrow
