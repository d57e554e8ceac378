#pragma once

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "app/log_view/banded_paint.h"

namespace skerrow {

// A scroll bar that repaints only when its picture changes. The range of the
// vertical bar grows with every line, but a few lines more of a long log move
// the thumb by less than a pixel, and following the end keeps it at the
// bottom; QAbstractSlider would repaint the bar each time all the same.
class QuietScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // Sets the range without the repaint of both bars that QAbstractScrollArea
    // gives a range change (it lays out and raises them; with both bars
    // always on there is nothing to lay out).
    void setRangeQuietly(int minimum, int maximum) {
        // A value outside the new range moves first, so the view follows it.
        setValue(std::clamp(value(), minimum, std::max(minimum, maximum)));
        const QSignalBlocker noRangeChanged(this);
        setRange(minimum, maximum);
    }
    // Between these, changes of range and value repaint nothing; at the end
    // the bar repaints if its picture differs from the one shown.
    void holdRepaints() { setAttribute(Qt::WA_UpdatesDisabled, true); }
    void releaseRepaints() {
        setAttribute(Qt::WA_UpdatesDisabled, false);
        if (look() != shown_) update();
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QScrollBar::event(event);
        // The style makes scroll bars see-through when it polishes them; this
        // one paints its background itself, so nothing behind it is repainted.
        if (event->type() == QEvent::Polish) setAttribute(Qt::WA_OpaquePaintEvent);
        return handled;
    }
    void paintEvent(QPaintEvent* event) override {
        shown_ = look();
        // Hovered or pressed, the bar shows which part: the stock painting
        // knows that.
        if (underMouse() || mouseDown_) return QScrollBar::paintEvent(event);
        QPainter painter(this);
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        option.activeSubControls = QStyle::SC_None;
        ForEachBand(event->rect(), [&](const QRect& band) {
            painter.setClipRect(band);
            painter.fillRect(rect(), palette().window());
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        });
    }
    void mousePressEvent(QMouseEvent* event) override {
        mouseDown_ = true;
        QScrollBar::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        mouseDown_ = false;
        QScrollBar::mouseReleaseEvent(event);
        update();
    }

private:
    // What the picture depends on, apart from the state that repaints by itself.
    struct Looks {
        QRect thumb;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Looks&) const = default;
    };
    Looks look() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum()};
    }
    Looks shown_;
    bool mouseDown_ = false;
};

}  // namespace skerrow
