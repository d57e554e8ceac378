/*
 * Draws the fields of a series set over a range of time, and lets the user zoom with the wheel,
 * pan by dragging and read values under the pointer. The setters only store what they are given
 * and ask for a repaint; paintEvent then reads the series afresh, lays out the legend and axes,
 * reduces the points to the plot's width, scales them and draws. It leaves the plot's rectangle in
 * plotArea_, by which the mouse handlers turn pixels into times. Zooming and panning go through
 * SetRange and then emit rangeChangedByUser, which SetRange alone does not.
 */
#include "app/plot/plot_view.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/plot/plot_scale.h"

namespace skerrow {
namespace {

constexpr int kMargin = 6;
constexpr int kTickLength = 4;
constexpr int kSwatchWidth = 18;
// The shortest span a zoom goes down to, in seconds.
constexpr double kNarrowest = 1.0;

QString UnitText(const std::string& unit) {
    return unit.empty() ? QString() : QStringLiteral(" [%1]").arg(QString::fromStdString(unit));
}

QDateTime LocalTime(double seconds) {
    // Rounded, not cut off, so that a time held a hair below its millisecond does not read one
    // less.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000)));
}

// A time tick's text: as fine as the step between ticks needs.
QString TimeTickText(double seconds, double step) {
    const QDateTime time = LocalTime(seconds);
    if (step >= 86400) return time.toString(QStringLiteral("ddd d MMM"));
    if (step < 1) return time.toString(QStringLiteral("HH:mm:ss.z"));
    if (step < 60) return time.toString(QStringLiteral("HH:mm:ss"));
    // Midnight shows the date instead of 00:00, so hourly ticks read 23:00, the new day, 01:00.
    // Steps under a minute must have returned before this, since 00:00:10 would pass the test too.
    if (time.time().hour() == 0 && time.time().minute() == 0) {
        return time.toString(QStringLiteral("d MMM"));
    }
    return time.toString(QStringLiteral("HH:mm"));
}

// A value as the readout shows it: to three decimals at most, "15.21", "6".
QString ReadoutValueText(double value) {
    // The fixed three decimals make sure there is a point for the chopping to stop at: "100.000"
    // becomes "100." and then "100", not "1". A tiny negative such as -0.0001 comes out as "-0"
    // and is shown as "0".
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

}  // namespace

QString ReadoutTimeText(double seconds) {
    return LocalTime(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The legend, the line, the readout and an axis with a single field all take their colour by the
// field's index, so they match. The colours repeat after eight: field 8 looks like field 0.
QColor PlotView::FieldColour(std::size_t index) {
    static const QColor kColours[] = {
        QColor(0, 90, 200),  QColor(220, 60, 20), QColor(0, 150, 70),  QColor(150, 40, 170),
        QColor(200, 140, 0), QColor(0, 150, 160), QColor(120, 80, 40), QColor(90, 90, 90)};
    return kColours[index % std::size(kColours)];
}

PlotView::PlotView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and the readout would not
    // follow the pointer.
    setMouseTracking(true);
    setMinimumSize(400, 250);
    setAutoFillBackground(false);
    // Qt no longer clears the widget before a paint, so paintEvent has to fill the whole of it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotView::SetSeries(const SeriesSet* series, std::vector<QString> labels) {
    // Only the pointer is kept, and each paint reads through it: the set must live until another
    // call replaces it.
    series_ = series;
    // Two fields of one name (the speed through water of 0x20 and of 0x26)
    // are told apart by their command byte.
    const std::vector<QString> given = labels;
    // Counted in the untouched copy: once the first of two equal labels had its suffix, the second
    // would be found only once in `labels` and stay bare.
    for (std::size_t i = 0; series && i < labels.size() && i < series->Size(); ++i) {
        if (std::count(given.begin(), given.end(), given[i]) > 1) {
            labels[i] += QString::asprintf(" (0x%02X)", series->Column(i).command);
        }
    }
    labels_ = std::move(labels);
    update();
}

void PlotView::SetRange(double from, double to) {
    // An empty or reversed range becomes one second long, 100 to 100 turning into 100 to 101,
    // because the pixel and zoom sums divide by the span or by a share of it.
    if (!(to > from)) to = from + kNarrowest;
    if (from == from_ && to == to_) return;
    from_ = from;
    to_ = to;
    update();
}

void PlotView::SetMarker(std::optional<double> time) {
    if (marker_ == time) return;
    marker_ = time;
    update();
}

void PlotView::SetMessage(const QString& message) {
    if (message_ == message) return;
    message_ = message;
    update();
}

// The time comes first, then one line per field in the series' order. paintEvent splits the text
// at the line breaks and colours line n as field n - 1, so the order and the one line per field
// must stay.
QString PlotView::ReadoutText(double time) const {
    QString text = ReadoutTimeText(time);
    if (!series_) return text;
    for (std::size_t i = 0; i < series_->Size(); ++i) {
        const FieldColumn& column = series_->Column(i);
        double value = 0;
        const QString shown =
            series_->Series(i).ValueAt(time, value)
                ? ReadoutValueText(value) +
                      (column.unit.empty() ? QString() : " " + QString::fromStdString(column.unit))
                : QStringLiteral("\u2014");
        const QString label = Label(i);
        text += "\n" + label + ": " + shown;
    }
    return text;
}

QString PlotView::Label(std::size_t index) const {
    return index < labels_.size() ? labels_[index]
                                  : QString::fromStdString(ColumnName(series_->Column(index)));
}

// Until a paint has set plotArea_, the whole widget stands in for it, here and in TimeAt.
double PlotView::SecondsPerPixel() const {
    const QRect area = plotArea_.isValid() ? plotArea_ : rect();
    return (to_ - from_) / std::max(1, area.width());
}

// The inverse of paintEvent's xOf. With the plot 600 pixels wide from x = 60 and a range of 0 to
// 1200 s, x = 210 is a quarter of the way along: 300 s. An x outside the plot gives a time outside
// the range.
double PlotView::TimeAt(int x) const {
    const QRect area = plotArea_.isValid() ? plotArea_ : rect();
    const double share = static_cast<double>(x - area.left()) / std::max(1, area.width());
    return from_ + share * (to_ - from_);
}

PlotView::Layout PlotView::Arrange(const std::vector<PlotAxis>& axes,
                                   const std::vector<QString>& axisTitles) const {
    Layout layout;
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    // The legend: entries side by side, as many lines as they need.
    int x = kMargin;
    int lines = labels_.empty() ? 0 : 1;
    for (std::size_t i = 0; series_ && i < series_->Size(); ++i) {
        // The width and the wrapping test are those of paintEvent's legend loop. Change both
        // together, or the height reserved here no longer fits the lines drawn there.
        const int width = kSwatchWidth + 4 +
                          metrics.horizontalAdvance(Label(i) + UnitText(series_->Column(i).unit)) +
                          3 * kMargin;
        // An entry too wide for the widget stays on its line when it is the first there; wrapping
        // it would only leave an empty line above.
        if (x > kMargin && x + width > this->width() - kMargin) {
            ++lines;
            x = kMargin;
        }
        x += width;
    }
    layout.legendHeight = lines * line + (lines > 0 ? kMargin : 0);
    // The axes side by side on the left, each as wide as its widest text.
    int left = kMargin;
    for (std::size_t a = 0; a < axes.size(); ++a) {
        // The tick labels are not known yet: they depend on the points, which are reduced to the
        // plot's width, which depends on this. A sample text stands in for them, and so the plot
        // does not shift sideways as values change.
        const int width = std::max(metrics.horizontalAdvance(QStringLiteral("-0000.00")),
                                   metrics.horizontalAdvance(axisTitles[a])) +
                          kTickLength + kMargin;
        left += width;
        layout.axisRight.push_back(left);
    }
    // The units above the axes, clear of their top values.
    const int top = kMargin + layout.legendHeight + line + metrics.ascent() / 2 + 4;
    // Two lines of text go below the plot, the tick times and the date; half a time's width is
    // left at the right for a label centred on the plot's end.
    const int bottom = height() - kMargin - 2 * line;
    const int right = width() - kMargin - metrics.horizontalAdvance(QStringLiteral("00:00")) / 2;
    // At least ten pixels each way, even in a tiny window, so that the rectangle stays valid and
    // its sizes can be divided by.
    layout.plot =
        QRect(QPoint(left, top), QPoint(std::max(left + 10, right), std::max(top + 10, bottom)));
    return layout;
}

void PlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QColor text = palette().color(QPalette::Text);
    const QFontMetrics metrics(font());
    const int line = metrics.height();

    std::vector<FieldColumn> columns;
    for (std::size_t i = 0; series_ && i < series_->Size(); ++i)
        columns.push_back(series_->Column(i));
    const std::vector<PlotAxis> axes = AxesByUnit(columns);
    std::vector<QString> axisTitles;
    for (const PlotAxis& axis : axes) {
        axisTitles.push_back(axis.unit.empty() ? QStringLiteral("\u2014")
                                               : QString::fromStdString(axis.unit));
    }
    const Layout layout = Arrange(axes, axisTitles);
    const QRect area = layout.plot;
    // Set before the readout below, which asks TimeAt for the time under the pointer.
    plotArea_ = area;

    // What is drawn of each field: a minimum and a maximum per pixel column.
    const auto columnsWide = static_cast<std::size_t>(std::max(1, area.width()));
    std::vector<std::vector<PlotPoint>> points(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        points[i] = series_->Series(i).Reduce(from_, to_, columnsWide);
    }
    // Each axis spans the values of its fields in view.
    std::vector<ValueTicks> scales;
    std::vector<std::size_t> axisOf(columns.size(), 0);
    // One tick to every two lines of text: 320 pixels at 16 per line allow 10.
    const auto mostValueTicks = static_cast<std::size_t>(std::max(2, area.height() / (2 * line)));
    for (std::size_t a = 0; a < axes.size(); ++a) {
        // With no points in view these stay infinite, and ChooseValueTicks answers with an axis
        // from 0 to 1. It widens a flat range as well, 5 to 5 becoming 4 to 6, so yOf does not
        // divide by zero.
        double low = INFINITY;
        double high = -INFINITY;
        for (const std::size_t field : axes[a].fields) {
            axisOf[field] = a;
            for (const PlotPoint& point : points[field]) {
                low = std::min(low, point.value);
                high = std::max(high, point.value);
            }
        }
        scales.push_back(ChooseValueTicks(low, high, mostValueTicks));
    }
    // Pixels count downwards, so the value is taken off the bottom: on a scale of 0 to 10, with
    // the bottom at 300 and a height of 200, 2.5 lies at 250.
    const auto yOf = [&](const ValueTicks& scale, double value) {
        return area.bottom() - (value - scale.low) / (scale.high - scale.low) * area.height();
    };
    const double secondsPerPixel = (to_ - from_) / std::max(1, area.width());
    const auto xOf = [&](double time) { return area.left() + (time - from_) / secondsPerPixel; };

    // The grid: the time ticks and the first axis's values.
    const QColor grid(225, 225, 225);
    painter.setPen(grid);
    const QDateTime fromTime = LocalTime(from_);
    // As many ticks as fit with their widest label and some space: if the text takes 56 pixels,
    // each needs 80, and a plot 800 wide gets at most 10.
    const TimeTicks timeTicks = ChooseTimeTicks(
        from_, to_,
        static_cast<std::size_t>(std::max(
            1,
            area.width() / (metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 4 * kMargin))),
        fromTime.offsetFromUtc());
    for (const double tick : timeTicks.times) {
        const auto x = static_cast<int>(std::lround(xOf(tick)));
        painter.drawLine(x, area.top(), x, area.bottom());
    }
    // The other axes have ticks at heights of their own; lines for those too would cross the grid
    // with a second one.
    if (!scales.empty()) {
        for (const double value : scales[0].values) {
            const auto y = static_cast<int>(std::lround(yOf(scales[0], value)));
            painter.drawLine(area.left(), y, area.right(), y);
        }
    }
    painter.setPen(text);
    // Qt draws an outline one pixel beyond the rectangle's right and bottom, hence one less each
    // way.
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    // Time labels below, the date of the view's start beneath them.
    for (const double tick : timeTicks.times) {
        const auto x = static_cast<int>(std::lround(xOf(tick)));
        painter.drawLine(x, area.bottom(), x, area.bottom() + kTickLength);
        const QString label = TimeTickText(tick, timeTicks.step);
        const int width = metrics.horizontalAdvance(label);
        painter.drawText(x - width / 2, area.bottom() + kTickLength + metrics.ascent(), label);
    }
    painter.drawText(area.left(), area.bottom() + kTickLength + line + metrics.ascent(),
                     fromTime.toString(QStringLiteral("ddd d MMM yyyy")) +
                         (fromTime.timeZoneAbbreviation().isEmpty()
                              ? QString()
                              : QStringLiteral(", ") + fromTime.timeZoneAbbreviation()));

    // The axes: the line, ticks and values, the unit on top; in the field's
    // colour when the axis has one field.
    for (std::size_t a = 0; a < axes.size(); ++a) {
        const int x = layout.axisRight[a];
        painter.setPen(axes[a].fields.size() == 1 ? FieldColour(axes[a].fields[0]) : text);
        painter.drawLine(x, area.top(), x, area.bottom());
        for (const double value : scales[a].values) {
            const auto y = static_cast<int>(std::lround(yOf(scales[a], value)));
            painter.drawLine(x - kTickLength, y, x, y);
            const QString label = QString::fromStdString(ValueTickText(value, scales[a].step));
            painter.drawText(x - kTickLength - 2 - metrics.horizontalAdvance(label),
                             y + metrics.ascent() / 2 - 1, label);
        }
        painter.drawText(x - kTickLength - metrics.horizontalAdvance(axisTitles[a]),
                         area.top() - metrics.ascent() / 2 - metrics.descent() - 3, axisTitles[a]);
    }

    // The legend.
    int legendX = kMargin;
    int legendY = kMargin;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const QString label = Label(i) + UnitText(columns[i].unit);
        const int width = kSwatchWidth + 4 + metrics.horizontalAdvance(label) + 3 * kMargin;
        // Breaks lines where Arrange counted them.
        if (legendX > kMargin && legendX + width > this->width() - kMargin) {
            legendX = kMargin;
            legendY += line;
        }
        painter.fillRect(legendX, legendY + line / 2 - 2, kSwatchWidth, 4, FieldColour(i));
        painter.setPen(text);
        painter.drawText(legendX + kSwatchWidth + 4, legendY + metrics.ascent(), label);
        legendX += width;
    }

    // The fields, clipped to the plot; a gap breaks the line.
    painter.save();
    painter.setClipRect(area.adjusted(1, 1, -1, -1));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // One pixel wide: a wider pen takes Qt's stroker, slow over a jagged day.
        QPen pen(FieldColour(i), 1);
        painter.setPen(pen);
        QPolygonF run;
        // Draws the points gathered since the last gap and starts afresh. A point alone between
        // two gaps has no line to show it, so it gets a dot; an empty run, as when the first point
        // has a gap before it, draws nothing.
        const auto drawRun = [&] {
            if (run.size() == 1) {
                painter.drawEllipse(run[0], 1.5, 1.5);
            } else if (run.size() > 1) {
                painter.drawPolyline(run);
            }
            run.clear();
        };
        for (const PlotPoint& point : points[i]) {
            if (point.gapBefore) drawRun();
            run.append(QPointF(xOf(point.time), yOf(scales[axisOf[i]], point.value)));
        }
        // No gap follows the last run, so it is drawn here.
        drawRun();
    }
    painter.restore();

    if (marker_ && *marker_ >= from_ && *marker_ <= to_) {
        painter.setPen(QPen(QColor(200, 0, 0), 2));
        const double x = xOf(*marker_);
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }

    if (!message_.isEmpty()) {
        painter.setPen(text);
        painter.drawText(area, Qt::AlignCenter, message_);
    }

    // The readout under the pointer.
    if (pointer_ && area.contains(*pointer_) && !columns.empty()) {
        const double time = TimeAt(pointer_->x());
        painter.setPen(QPen(QColor(80, 80, 80), 1, Qt::DashLine));
        painter.drawLine(pointer_->x(), area.top(), pointer_->x(), area.bottom());
        const QStringList lines = ReadoutText(time).split('\n');
        int width = 0;
        for (const QString& l : lines) width = std::max(width, metrics.horizontalAdvance(l));
        QRect box(0, 0, width + 2 * kMargin + kSwatchWidth / 2,
                  static_cast<int>(lines.size()) * line + kMargin);
        // Beside the pointer, on the side with room.
        int boxX = pointer_->x() + 12;
        // With the plot's right edge at 600, the pointer at 550 and a box 120 wide, 562 + 120 is
        // too far, so the box goes to 418. The limit below keeps it off the axes at the left.
        if (boxX + box.width() > area.right()) boxX = pointer_->x() - 12 - box.width();
        box.moveTo(std::max(area.left(), boxX), area.top() + 4);
        painter.setPen(QColor(120, 120, 120));
        painter.setBrush(QColor(255, 255, 240, 235));
        painter.drawRect(box);
        for (int l = 0; l < lines.size(); ++l) {
            painter.setPen(l == 0 ? text : FieldColour(static_cast<std::size_t>(l - 1)));
            painter.drawText(box.left() + kMargin,
                             box.top() + kMargin / 2 + l * line + metrics.ascent(), lines[l]);
        }
    }
}

// Keeps `time` at the same place on the screen. Zooming 0 to 100 about 25 by 0.8 gives a span of
// 80 and a share of 0.25, so 5 to 85, where 25 is still a quarter of the way along. The share also
// holds when the span is stopped at its narrowest.
void PlotView::ZoomAbout(double time, double factor) {
    const double span = std::max(kNarrowest, (to_ - from_) * factor);
    const double share = (time - from_) / (to_ - from_);
    SetRange(time - share * span, time - share * span + span);
    emit rangeChangedByUser();
}

void PlotView::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for a notch of a common wheel. One notch up shows 0.8 of the span, two 0.64,
    // one down 1.25, so equal turns back and forth cancel out; finer wheels give fractions of a
    // step.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    ZoomAbout(TimeAt(static_cast<int>(event->position().x())), std::pow(0.8, steps));
    event->accept();
}

void PlotView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A set dragX_ also marks that a drag is on.
    dragX_ = static_cast<int>(event->position().x());
    dragFrom_ = from_;
    dragTo_ = to_;
    setCursor(Qt::ClosedHandCursor);
}

void PlotView::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position().toPoint();
    if (dragX_) {
        // Each move is worked out from the range at the press, not from the last move, so rounding
        // does not add up. Over 300 pixels showing 0 to 600 s, 30 pixels to the right shift the
        // range by 60 s to -60 to 540, and the plot follows the hand.
        const double secondsPerPixel = (dragTo_ - dragFrom_) / std::max(1, plotArea_.width());
        const double shift = (pointer_->x() - *dragX_) * secondsPerPixel;
        SetRange(dragFrom_ - shift, dragTo_ - shift);
        emit rangeChangedByUser();
    }
    // Needed without a drag too, for the readout to move with the pointer.
    update();
}

void PlotView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragX_.reset();
    unsetCursor();
}

void PlotView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Takes the readout away; a drag goes on until the left button is released.
    pointer_.reset();
    update();
}

}  // namespace skerrow
