#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "seatalk/framing/log_pieces.h"

namespace skerrow {

// One JSON object per line for every complete datagram, shown in the log or
// not:
//   {"time":"2026-05-01T12:00:00.250Z","bytes":"00 02 00 10 00","command":0,
//    "name":"Depth below transducer","fields":{"depth":{"value":1.6,"unit":"ft"}}}
// plus "damaged":"reason" only when the datagram is damaged. The time is the
// one last given to SetTime, so the caller decides where times come from (the
// moment a chunk was read, or a recording's times).
class JsonLinesWriter final : public PieceSink {
public:
    void SetTime(std::chrono::system_clock::time_point time) { time_ = time; }

    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine&) override {}
    void OnDatagram(std::span<const std::uint8_t> bytes) override;

    // The lines written so far; the caller takes and clears them.
    std::string& Text() { return text_; }

private:
    std::chrono::system_clock::time_point time_{};
    std::string text_;
};

// One datagram's line as above, ending in a line feed.
std::string JsonLine(std::span<const std::uint8_t> bytes,
                     std::chrono::system_clock::time_point time);

// "2026-05-01T12:00:00.250Z": UTC, milliseconds, always the same width.
std::string Iso8601Utc(std::chrono::system_clock::time_point time);

}  // namespace skerrow
