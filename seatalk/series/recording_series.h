#pragma once

// A recording read ahead into a plot's series: the file's bytes, in pieces of
// any size as they are read, through the receive pipeline as fast as it goes.
// A timed recording's values take its recorded times; a bare marked stream's
// the wire time of its characters from `bareStartSeconds`.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "seatalk/framing/log_pieces.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/recording/recording_reader.h"
#include "seatalk/recording/span_clock.h"
#include "seatalk/series/series_set.h"

namespace skerrow {

class RecordingSeries final : public PieceSink {
public:
    RecordingSeries(SeriesSet& series, double bareStartSeconds = 0);

    void Feed(std::span<const std::uint8_t> bytes);
    void Finish();

    // Empty unless the file is not a recording that can be read.
    const std::string& Error() const { return error_; }
    // The recorded time reached so far, in seconds since 1970.
    double Position() const { return time_; }

    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine&) override {}
    void OnDatagram(std::span<const std::uint8_t> bytes) override { series_.Add(bytes, time_); }

private:
    void Drain();

    SeriesSet& series_;
    double bareStart_;
    std::uint64_t bareCharacters_ = 0;
    RecordingReader reader_;
    std::optional<SpanClock> clock_;
    std::unique_ptr<ReceivePipeline> pipeline_;
    double time_ = 0;
    std::string error_;
};

}  // namespace skerrow
