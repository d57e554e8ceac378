#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "seatalk/export/field_catalogue.h"
#include "seatalk/series/series_set.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace skerrow {

class PlotView;
class RecordingReading;

// The plot window: chosen fields against time. Live, the run's plot feed
// fills LiveSeries() and the window shows the last 10 minutes, hour or all of
// it; for a replayed recording the whole file is read in the background and
// shown at once, with a marker where the replay is. It redraws a few times a
// second at most, only while shown and only when something changed.
class PlotWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMilliseconds = 250;
    // Buckets a field keeps: live, and read from a recording (a day in about
    // 3 MB a field, with every hour drawn alike).
    static constexpr std::size_t kLiveCapacity = 32768;
    static constexpr std::size_t kRecordingCapacity = 65536;
    // The spans of the span box, in seconds; 0 is everything.
    static constexpr double kSpans[] = {600, 3600, 0};

    explicit PlotWindow(QWidget* parent = nullptr);
    ~PlotWindow() override;

    // Plots a field, or, plotted already, keeps it: either way the window
    // shows it. `label` is its name for people.
    void Plot(const FieldColumn& column, const QString& label);
    bool IsPlotted(const FieldColumn& column) const { return live_->Has(column); }

    // A port opened: the series start afresh from now on, fed by the run.
    void StartLive();
    SeriesSet& LiveSeries() { return *live_; }
    // A recording played: all of it is read and shown; `position` says where
    // the replay is (seconds since 1970), for the marker.
    void ShowRecording(const std::string& path, double bareStartSeconds,
                       std::function<std::optional<double>()> position);
    bool IsShowingRecording() const { return !recordingPath_.empty(); }
    // Waits for a recording being read and shows it (tests, benchmarks).
    void FinishReading();

    // What is shown: the series and the time span.
    const SeriesSet& Shown() const;
    PlotView* view = nullptr;
    QComboBox* span = nullptr;
    QPushButton* follow = nullptr;
    QPushButton* saveImage = nullptr;
    QPushButton* exportCsv = nullptr;
    QLabel* status = nullptr;

    // Where it is first shown: below `main`, else beside it, on the screen
    // and no larger than it.
    void PlaceNear(const QWidget& main);
    // Brings the view up to date now.
    void Refresh();
    // The plot as a PNG; the shown fields over the shown time as CSV. Empty,
    // or what went wrong.
    std::string SaveImage(const QString& path);
    std::string ExportCsv(const QString& path) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetFollowing(bool following);
    void StartReading();
    void TakeReading();
    // Something that changes whenever a series does.
    double Signature() const;

    std::unique_ptr<SeriesSet> live_;
    std::unique_ptr<SeriesSet> recording_;
    std::vector<QString> labels_;  // by field index, as in live_
    std::string recordingPath_;
    double bareStart_ = 0;
    std::function<std::optional<double>()> position_;
    std::unique_ptr<RecordingReading> reading_;
    bool following_ = true;
    double shownSignature_ = -1;
    double shownEnd_ = 0;  // the newest value's time when last drawn
    bool dirty_ = true;
    QTimer* timer_ = nullptr;
};

// The shown fields over [from, to] as RFC 4180 CSV: a header row (time, then
// each field's column name), then a row at each time one of them has a value
// (the series' buckets), with every field's value there or an empty cell.
std::string PlotCsv(const SeriesSet& series, double from, double to);

}  // namespace skerrow
