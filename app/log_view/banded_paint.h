#pragma once

#include <QBrush>
#include <QPainter>
#include <QRect>
#include <algorithm>

namespace skerrow {

// The raster paint engine hands a fill of more than about a hundred rows to a
// thread pool and waits for it; at ten repaints a second the hand-over costs
// far more than the fill. Painting in bands of fewer rows stays on this thread.
inline constexpr int kPaintBandRows = 48;

// The bands of `area`, top to bottom.
template <typename Paint>
void ForEachBand(const QRect& area, Paint paint) {
    for (int y = area.top(); y <= area.bottom(); y += kPaintBandRows) {
        paint(QRect(area.left(), y, area.width(), std::min(kPaintBandRows, area.bottom() - y + 1)));
    }
}

inline void FillInBands(QPainter& painter, const QRect& area, const QBrush& brush) {
    ForEachBand(area, [&](const QRect& band) { painter.fillRect(band, brush); });
}

}  // namespace skerrow
