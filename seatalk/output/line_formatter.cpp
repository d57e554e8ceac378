/*
 * Routes each datagram to the writer of the format chosen at construction and hands the resulting
 * text to the callback. Only JSON and InfluxDB lines use the stored time.
 */
#include "seatalk/output/line_formatter.h"

#include "seatalk/output/json_lines.h"
#include "seatalk/output/stalk_sentences.h"

namespace skerrow {

void LineFormatter::OnDatagram(std::span<const std::uint8_t> bytes) {
    switch (format_) {
        case LineFormat::Nmea0183:
            for (const auto& sentence : nmea_.Translate(bytes)) emit_(sentence);
            break;
        case LineFormat::Stalk:
            emit_(StalkSentence(bytes));
            break;
        case LineFormat::Json:
            emit_(JsonLine(bytes, time_));
            break;
        case LineFormat::Influx:
            // Empty text means nothing to write, so the callback is not called.
            if (const std::string& line = influx_.Line(bytes, time_); !line.empty()) emit_(line);
            break;
    }
}

}  // namespace skerrow
