/*
 * Shows chosen fields against time from one of two series sets: live_, which is filled from
 * outside through LiveSeries(), or recording_, which a RecordingReading produces. The timer, the
 * controls and the state changes lead to Refresh, which collects a finished reading, moves the
 * marker, decides whether a redraw is worthwhile and sets the time range. live_ doubles as the
 * list of chosen fields even during a replay, and labels_ runs parallel to it by index. The view
 * holds a plain pointer to the set it draws, so it has to be given the new one whenever a set is
 * replaced.
 */
#include "app/plot/plot_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/plot/plot_view.h"
#include "app/plot/recording_reading.h"
#include "seatalk/export/csv_table.h"
#include "seatalk/output/json_lines.h"

namespace skerrow {
namespace {

std::chrono::system_clock::time_point TimePoint(double seconds) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::microseconds(std::llround(seconds * 1e6))));
}

// The time covered by a set's series, if any has a value.
std::optional<std::pair<double, double>> Extent(const SeriesSet& series) {
    // Stays empty until a series with values seeds it, then widens: series covering 10 to 20 and 5
    // to 15 give 5 to 20.
    std::optional<std::pair<double, double>> extent;
    for (std::size_t i = 0; i < series.Size(); ++i) {
        const FieldSeries& one = series.Series(i);
        if (one.Empty()) continue;
        if (!extent) extent.emplace(one.FirstTime(), one.LastTime());
        extent->first = std::min(extent->first, one.FirstTime());
        extent->second = std::max(extent->second, one.LastTime());
    }
    return extent;
}

}  // namespace

// Works in two passes: it gathers the bucket ends of all fields inside the range, both bounds
// included, then asks every field for its value at each of those times. Ends 1 and 3 in one field
// and 3 and 4 in another, over 1 to 3, give two rows.
std::string PlotCsv(const SeriesSet& series, double from, double to) {
    std::string out = "time";
    for (std::size_t i = 0; i < series.Size(); ++i) {
        out += ',';
        AppendCsvCell(out, ColumnName(series.Column(i)));
    }
    out += "\r\n";
    std::vector<double> times;
    for (std::size_t i = 0; i < series.Size(); ++i) {
        for (const SeriesBucket& bucket : series.Series(i).Buckets()) {
            if (bucket.end >= from && bucket.end <= to) times.push_back(bucket.end);
        }
    }
    std::sort(times.begin(), times.end());
    // unique drops only neighbouring equals, hence the sort first. Times are compared exactly, so
    // ends that differ by a fraction keep separate rows.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    char number[32];
    for (const double time : times) {
        out += Iso8601Utc(TimePoint(time));
        for (std::size_t i = 0; i < series.Size(); ++i) {
            out += ',';
            double value = 0;
            // The comma is already written, so a field without a value here leaves an empty cell
            // and the columns stay aligned.
            if (series.Series(i).ValueAt(time, value)) {
                // Ten significant digits with sign, point and a three-digit exponent take at most
                // 17 characters, well within the buffer.
                std::snprintf(number, sizeof number, "%.10g", value);
                out += number;
            }
        }
        out += "\r\n";
    }
    return out;
}

PlotWindow::PlotWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), live_(std::make_unique<SeriesSet>(kLiveCapacity)) {
    setWindowTitle(tr("Plot"));
    resize(1000, 560);
    view = new PlotView(this);
    span = new QComboBox(this);
    // The items follow the order of kSpans, because Refresh uses the box's index to look up the
    // seconds.
    span->addItems({tr("10 minutes"), tr("1 hour"), tr("Everything")});
    follow = new QPushButton(tr("Follow the end"), this);
    follow->setCheckable(true);
    follow->setToolTip(tr("Keep the newest values in view (wheel zooms, a drag pans)"));
    saveImage = new QPushButton(tr("Save image\u2026"), this);
    exportCsv = new QPushButton(tr("Export CSV\u2026"), this);
    status = new QLabel(this);
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("Show:"), this));
    controls->addWidget(span);
    controls->addWidget(follow);
    controls->addWidget(status, 1);
    controls->addWidget(saveImage);
    controls->addWidget(exportCsv);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(view, 1);
    view->SetSeries(live_.get(), {});
    SetFollowing(true);

    connect(span, &QComboBox::currentIndexChanged, this, [this] {
        SetFollowing(true);
        Refresh();
    });
    // clicked comes only from the user, not from setChecked, so SetFollowing can set the button
    // without calling itself again.
    connect(follow, &QPushButton::clicked, this, [this](bool on) {
        SetFollowing(on);
        Refresh();
    });
    connect(view, &PlotView::rangeChangedByUser, this, [this] { SetFollowing(false); });
    connect(saveImage, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, tr("Save image"), QStringLiteral("plot.png"), tr("PNG images (*.png)"));
        if (path.isEmpty()) return;
        if (const std::string error = SaveImage(path); !error.empty()) {
            QMessageBox::warning(this, tr("Save image"), QString::fromStdString(error));
        }
    });
    connect(exportCsv, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, tr("Export CSV"), QStringLiteral("plot.csv"), tr("CSV files (*.csv)"));
        if (path.isEmpty()) return;
        if (const std::string error = ExportCsv(path); !error.empty()) {
            QMessageBox::warning(this, tr("Export CSV"), QString::fromStdString(error));
        }
    });
    // Only set up here; showEvent starts it.
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMilliseconds);
    connect(timer_, &QTimer::timeout, this, &PlotWindow::Refresh);
}

// Defined here, where RecordingReading is a complete type, as its unique_ptr needs that to delete
// it.
PlotWindow::~PlotWindow() = default;

void PlotWindow::SetFollowing(bool following) {
    following_ = following;
    follow->setChecked(following);
}

void PlotWindow::Plot(const FieldColumn& column, const QString& label) {
    if (!live_->Has(column)) {
        // The field and its label are appended together, which keeps labels_ matched to the set by
        // index.
        live_->AddField(column);
        labels_.push_back(label);
        view->SetSeries(&Shown(), labels_);
        // A recording is read again with the new field in it.
        if (IsShowingRecording()) StartReading();
    }
    dirty_ = true;
    Refresh();
}

// Goes back to live data with the same fields but no values. Clearing recordingPath_ is what makes
// Shown() return live_ again.
void PlotWindow::StartLive() {
    reading_.reset();
    recording_.reset();
    recordingPath_.clear();
    position_ = nullptr;
    auto fresh = std::make_unique<SeriesSet>(kLiveCapacity);
    for (std::size_t i = 0; i < live_->Size(); ++i) fresh->AddField(live_->Column(i));
    // The run's feed holds the set: it is cleared in place.
    *live_ = std::move(*fresh);
    view->SetMarker(std::nullopt);
    // The view may still point at the recording's set freed above, so it is redirected before it
    // can paint again.
    view->SetSeries(live_.get(), labels_);
    status->clear();
    dirty_ = true;
    Refresh();
}

void PlotWindow::ShowRecording(const std::string& path, double bareStartSeconds,
                               std::function<std::optional<double>()> position) {
    recordingPath_ = path;
    bareStart_ = bareStartSeconds;
    position_ = std::move(position);
    // The whole recording at once; the span box still zooms to the replay.
    span->blockSignals(true);
    // Signals are blocked because the box's handler would call Refresh with the new path set but
    // its reading not yet started. With three spans this picks index 2.
    span->setCurrentIndex(static_cast<int>(std::size(kSpans)) - 1);
    span->blockSignals(false);
    SetFollowing(true);
    StartReading();
    Refresh();
}

// Needs recordingPath_ and bareStart_ set beforehand. An earlier reading and its result are
// dropped first, and the fields are passed in live_'s order so that labels_ fits the result.
void PlotWindow::StartReading() {
    reading_.reset();
    recording_.reset();
    std::vector<FieldColumn> fields;
    for (std::size_t i = 0; i < live_->Size(); ++i) fields.push_back(live_->Column(i));
    reading_ = std::make_unique<RecordingReading>(recordingPath_, std::move(fields), bareStart_,
                                                  kRecordingCapacity);
    // The set the view may have been drawing was freed above, so it gets none until TakeReading
    // hands over the new one.
    view->SetSeries(nullptr, labels_);
    view->SetMessage(
        tr("Reading %1\u2026").arg(QFileInfo(QString::fromStdString(recordingPath_)).fileName()));
    status->setText(tr("Reading the recording\u2026"));
    dirty_ = true;
}

void PlotWindow::FinishReading() {
    if (!reading_) return;
    // Blocks the caller until the reading is done; the Refresh after it then picks up the result.
    reading_->Wait();
    Refresh();
}

void PlotWindow::TakeReading() {
    if (!reading_) return;
    auto result = reading_->Take();
    // Not finished yet: reading_ is kept and the next Refresh asks again.
    if (!result) return;
    reading_.reset();
    recording_ = std::move(result->series);
    view->SetSeries(recording_.get(), labels_);
    const QString file = QFileInfo(QString::fromStdString(recordingPath_)).fileName();
    status->setText(result->error.empty() ? tr("The whole of %1").arg(file)
                                          : QString::fromStdString(result->error));
    dirty_ = true;
}

const SeriesSet& PlotWindow::Shown() const {
    // While a recording is still being read recording_ is null, so this falls back to live_.
    return IsShowingRecording() && recording_ ? *recording_ : *live_;
}

// Adds up the field count, each field's bucket count and its last time. One field with 3 buckets
// ending at 100 gives 104; a further bucket ending at 101 gives 106.
double PlotWindow::Signature() const {
    const SeriesSet& shown = Shown();
    double signature = static_cast<double>(shown.Size());
    for (std::size_t i = 0; i < shown.Size(); ++i) {
        signature +=
            static_cast<double>(shown.Series(i).Buckets().size()) + shown.Series(i).LastTime();
    }
    return signature;
}

void PlotWindow::Refresh() {
    TakeReading();
    if (reading_) return;  // the message says it is being read
    const SeriesSet& shown = Shown();
    // The marker moves when the replay has gone on by a pixel column.
    const double pixel = view->SecondsPerPixel();
    const std::optional<double> marker = position_ ? position_() : std::nullopt;
    // A marker that appears or disappears is passed on at once; otherwise, with 600 seconds over
    // 1000 columns, a step under 0.6 seconds is held back.
    if (!marker || !view->Marker() || std::abs(*marker - *view->Marker()) >= pixel) {
        view->SetMarker(marker);
    }
    const auto extent = Extent(shown);
    if (shown.Size() == 0) {
        view->SetMessage(tr("Right-click a row of the bus overview and choose a field to plot"));
    } else if (!extent) {
        view->SetMessage(tr("Nothing heard of these fields yet"));
    } else {
        view->SetMessage(QString());
    }
    const double signature = Signature();
    const bool changed = dirty_ || signature != shownSignature_;
    // New values less than a pixel column on from those drawn wait for more:
    // over ten minutes a redraw a second is all the plot can show.
    if (changed && !dirty_ && extent && extent->second >= shownEnd_ &&
        extent->second - shownEnd_ < pixel) {
        // shownEnd_ stays at the last drawn end, so small steps add up: at 0.6 seconds a column,
        // values 0.25 and 0.5 seconds newer wait and one 0.75 newer is drawn. dirty_ bypasses the
        // wait.
        return;
    }
    shownSignature_ = signature;
    shownEnd_ = extent ? extent->second : 0;
    dirty_ = false;
    if (following_ && !extent) {
        // Nothing to plot yet: the time axis shows the minutes up to now.
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        view->SetRange(now - kSpans[0], now);
    }
    if (following_ && extent) {
        // The clamp keeps the index inside kSpans even when the box has no selection and reports
        // -1.
        const double spanSeconds = kSpans[std::clamp(span->currentIndex(), 0, 2)];
        double end = extent->second;
        // A replay's span follows where it plays.
        if (IsShowingRecording() && marker && spanSeconds > 0) end = *marker;
        if (spanSeconds > 0) {
            view->SetRange(end - spanSeconds, end);
        } else {
            // At least one second wide, so a lone value at 500 shows 500 to 501 rather than an
            // empty range.
            view->SetRange(extent->first, std::max(extent->second, extent->first + 1));
        }
    }
    if (changed) view->update();
}

// Shrinks the window to fit the screen, never enlarging it, then tries below, right and left of
// the main window. If none fits it overlaps the main one; the upper limits there are kept no lower
// than the lower ones, as clamp requires.
void PlotWindow::PlaceNear(const QWidget& main) {
    const QScreen* screen = main.screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QRect beside = main.frameGeometry();
    // The frame this window will have: the main one's until it has its own.
    QSize frameExtra =
        isVisible() ? frameGeometry().size() - size() : main.frameGeometry().size() - main.size();
    // Not framed yet (just shown at start-up): room for a title bar all the same.
    if (frameExtra.isNull()) frameExtra = QSize(8, 32);
    resize(std::min(width(), room.width() - frameExtra.width()),
           std::min(height(), room.height() - frameExtra.height()));
    const QSize outer = size() + frameExtra;
    // QRect's right() and bottom() are the last pixels inside, so adding 1 gives the first one
    // outside.
    const QPoint places[] = {{beside.left(), beside.bottom() + 1},
                             {beside.right() + 1, beside.top()},
                             {beside.left() - outer.width(), beside.top()}};
    for (const QPoint& place : places) {
        if (room.contains(QRect(place, outer))) {
            move(place);
            return;
        }
    }
    // Over the main window's lower right, kept on the screen.
    move(std::clamp(beside.right() + 1 - outer.width() / 2, room.left(),
                    std::max(room.left(), room.right() + 1 - outer.width())),
         std::clamp(beside.bottom() + 1 - outer.height() / 2, room.top(),
                    std::max(room.top(), room.bottom() + 1 - outer.height())));
}

std::string PlotWindow::SaveImage(const QString& path) {
    // Brings in a finished reading and the newest values before the view is grabbed at its present
    // size.
    Refresh();
    const QPixmap image = view->grab();
    if (!image.save(path, "PNG")) return "cannot write " + path.toStdString();
    return {};
}

// Exports the range the view shows, which after a zoom or pan differs from the span box. QSaveFile
// replaces the target only on commit, so a failed write leaves an existing file as it was.
std::string PlotWindow::ExportCsv(const QString& path) const {
    const std::string text = PlotCsv(Shown(), view->From(), view->To());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
    }
    return {};
}

void PlotWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Forces a redraw, so values that came while hidden are not held back by the pixel-column
    // wait.
    dirty_ = true;
    Refresh();
    timer_->start();
}

// Hidden, the window costs nothing: the feed goes on filling the series.
void PlotWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimising, and leaves the timer
    // running; only a hide by the program stops it.
    if (!event->spontaneous()) timer_->stop();
}

}  // namespace skerrow
