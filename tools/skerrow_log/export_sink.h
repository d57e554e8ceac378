#pragma once

// What skerrow-log writes for --output csv and --output gpx: a whole table or
// track on standard output, closed when the run ends. A CSV without --fields
// first takes a survey of the fields heard, in a pass of its own.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "seatalk/export/csv_table.h"
#include "seatalk/export/gpx_track.h"
#include "seatalk/framing/log_pieces.h"

namespace skerrow {

class ExportSink final : public PieceSink {
public:
    static std::unique_ptr<ExportSink> Csv(std::vector<FieldColumn> columns,
                                           std::chrono::microseconds every);
    static std::unique_ptr<ExportSink> Gpx();
    // Writes nothing; collects the columns of every field heard.
    static std::unique_ptr<ExportSink> Survey();

    void SetTime(std::chrono::system_clock::time_point time) { time_ = time; }
    // The last row, or the track's closing tags.
    void Finish();
    // The text so far; the caller takes and clears it.
    std::string& Text();
    std::vector<FieldColumn> SurveyedColumns() const {
        return survey_ ? survey_->Columns() : std::vector<FieldColumn>{};
    }

    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine&) override {}
    void OnDatagram(std::span<const std::uint8_t> bytes) override;

private:
    ExportSink() = default;

    std::chrono::system_clock::time_point time_{};
    std::unique_ptr<CsvTable> csv_;
    std::unique_ptr<GpxTrack> gpx_;
    std::unique_ptr<CsvColumnSurvey> survey_;
    std::string nothing_;
};

}  // namespace skerrow
