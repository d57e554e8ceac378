#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "seatalk/series/series_set.h"

namespace skerrow {

// The drawing of a plot: the fields of a series set against time, one
// vertical axis per unit on the left, a legend above, local time below, a gap
// where a sender fell silent, and under the pointer a line with the time and
// every field's value there. The wheel zooms the time axis about the
// pointer and a drag pans it; either says so through rangeChangedByUser, so
// that the window stops following the end. Painted only when asked (update).
class PlotView : public QWidget {
    Q_OBJECT
public:
    explicit PlotView(QWidget* parent = nullptr);

    // What to draw; the labels are the fields' names for people, by index.
    // Null draws nothing but the message.
    void SetSeries(const SeriesSet* series, std::vector<QString> labels);
    const SeriesSet* Series() const { return series_; }
    // The time shown, in seconds since 1970.
    void SetRange(double from, double to);
    double From() const { return from_; }
    double To() const { return to_; }
    // A line across the plot (where a replay is), or none.
    void SetMarker(std::optional<double> time);
    std::optional<double> Marker() const { return marker_; }
    // Shown in the middle while there is nothing to draw, or as a note.
    void SetMessage(const QString& message);

    // The readout for a time: the local time, then a line per field with its
    // value there and unit, or a dash where none was heard.
    QString ReadoutText(double time) const;
    // The time a pixel column of the plot covers.
    double SecondsPerPixel() const;
    // The time at a horizontal place in the widget.
    double TimeAt(int x) const;

    static QColor FieldColour(std::size_t index);

signals:
    void rangeChangedByUser();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Where the parts of the plot go at the widget's size.
    struct Layout {
        QRect plot;
        int legendHeight = 0;
        std::vector<int> axisRight;  // per axis, the x of its line
    };
    Layout Arrange(const std::vector<PlotAxis>& axes, const std::vector<QString>& axisTitles) const;
    void ZoomAbout(double time, double factor);
    // A field's name in the legend and the readout: its label, else its column name.
    QString Label(std::size_t index) const;

    const SeriesSet* series_ = nullptr;
    std::vector<QString> labels_;
    double from_ = 0;
    double to_ = 1;
    std::optional<double> marker_;
    QString message_;
    // The plot's area at the last paint, for the mouse.
    QRect plotArea_;
    std::optional<QPoint> pointer_;
    std::optional<int> dragX_;
    double dragFrom_ = 0;
    double dragTo_ = 0;
};

// A time as the plot shows it under the pointer: local date and time.
QString ReadoutTimeText(double seconds);

}  // namespace skerrow
