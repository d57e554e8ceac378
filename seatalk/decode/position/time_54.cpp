#include <chrono>

#include "seatalk/decode/bus_date_time.h"
#include "seatalk/decode/decoders.h"

namespace skerrow {

// 54 T1 RS HH  time (GMT): HH hours; byte 2 bits 7-2 minutes; seconds are
// byte 2 bits 1-0 (high) and the high nibble T of byte 1 (low).
void DecodeTime54(const DatagramBytes& buffer, DecodeContext& context, std::string& out) {
    const unsigned hours = buffer[3];
    const unsigned minutes = buffer[2] / 4u;
    const unsigned seconds = (buffer[2] & 0x03u) * 16u + buffer[1] / 16u;
    const std::string_view separator = context.locale.timeSeparator;

    if (!IsTimeOfDay(hours, minutes, seconds)) {
        // Not a time of day: show the fields as they came and leave the bus
        // date and time alone rather than carrying the excess into the date.
        out += "GMT :";
        out += ClockText(hours, minutes, seconds, separator);
        out += " HH:MM:SS";
        return;
    }

    BusDateTime& busDateTime = context.busDateTime;
    busDateTime.timeOfDay =
        std::chrono::hours{hours} + std::chrono::minutes{minutes} + std::chrono::seconds{seconds};

    const std::chrono::hh_mm_ss clock{busDateTime.timeOfDay};
    out += "GMT :";
    out += ClockText(static_cast<unsigned>(clock.hours().count()),
                     static_cast<unsigned>(clock.minutes().count()),
                     static_cast<unsigned>(clock.seconds().count()), separator);
    out += " HH:MM:SS";
}

}  // namespace skerrow
