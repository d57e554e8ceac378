#pragma once

// The datagrams as lines for other programs, in the format they read: NMEA
// 0183 sentences, $STALK sentences (both ending in CR LF), JSON objects or
// InfluxDB line protocol (both ending in LF). skerrow-log and the window make their lines here, so
// both send the same lines for the same datagrams.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "seatalk/framing/log_pieces.h"
#include "seatalk/output/influx_lines.h"
#include "seatalk/output/nmea0183_sentences.h"

namespace skerrow {

enum class LineFormat { Nmea0183, Stalk, Json, Influx };

class LineFormatter final : public PieceSink {
public:
    using Emit = std::function<void(const std::string& line)>;

    // Each line goes to `onLine` as soon as its datagram completes.
    LineFormatter(LineFormat format, Emit onLine) : format_(format), emit_(std::move(onLine)) {}

    LineFormat Format() const { return format_; }
    // The time that JSON and InfluxDB lines carry from now on.
    void SetTime(std::chrono::system_clock::time_point time) { time_ = time; }

    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine&) override {}
    void OnDatagram(std::span<const std::uint8_t> bytes) override;

private:
    LineFormat format_;
    Emit emit_;
    Nmea0183Translator nmea_;
    InfluxLineWriter influx_;
    std::chrono::system_clock::time_point time_{};
};

}  // namespace skerrow
