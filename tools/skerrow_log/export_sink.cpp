/*
 * Passes each datagram to the one exporter its factory created: a CSV table, a GPX track or a
 * survey of columns. The other two pointers stay null, so the null checks choose the behaviour.
 * SetTime must come before the datagrams it dates, as the time holds until replaced.
 */
#include "tools/skerrow_log/export_sink.h"

namespace skerrow {

std::unique_ptr<ExportSink> ExportSink::Csv(std::vector<FieldColumn> columns,
                                            std::chrono::microseconds every) {
    std::unique_ptr<ExportSink> sink(new ExportSink);
    sink->csv_ = std::make_unique<CsvTable>(std::move(columns), every);
    return sink;
}

std::unique_ptr<ExportSink> ExportSink::Gpx() {
    std::unique_ptr<ExportSink> sink(new ExportSink);
    sink->gpx_ = std::make_unique<GpxTrack>();
    return sink;
}

std::unique_ptr<ExportSink> ExportSink::Survey() {
    std::unique_ptr<ExportSink> sink(new ExportSink);
    sink->survey_ = std::make_unique<CsvColumnSurvey>();
    return sink;
}

void ExportSink::OnDatagram(std::span<const std::uint8_t> bytes) {
    if (csv_) csv_->Add(bytes, time_);
    if (gpx_) gpx_->Add(bytes, time_);
    if (survey_) survey_->Add(bytes);
}

void ExportSink::Finish() {
    if (csv_) csv_->Finish();
    if (gpx_) gpx_->Finish();
}

std::string& ExportSink::Text() {
    if (csv_) return csv_->Text();
    if (gpx_) return gpx_->Text();
    // A survey makes no text; a member is returned because the reference must outlive the call.
    return nothing_;
}

}  // namespace skerrow
