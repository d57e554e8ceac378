#include "app/overview_cells.h"

#include <QApplication>
#include <QPainter>
#include <cmath>
#include <limits>

namespace skerrow {

NumberItem::NumberItem(int decimals)
    : decimals_(decimals),
      scale_(std::pow(10.0, decimals)),
      shown_(std::numeric_limits<double>::quiet_NaN()) {
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void NumberItem::Show(double number) {
    const double rounded = std::round(number * scale_) / scale_;
    if (rounded == shown_) return;
    // The number first: setText tells the table, which sorts by it.
    shown_ = rounded;
    setText(QString::number(rounded, 'f', decimals_));
}

QVariant NumberItem::data(int role) const {
    if (role == Qt::UserRole) return shown_;
    return QTableWidgetItem::data(role);
}

bool NumberItem::operator<(const QTableWidgetItem& other) const {
    if (const auto* number = dynamic_cast<const NumberItem*>(&other)) {
        return shown_ < number->shown_;
    }
    return QTableWidgetItem::operator<(other);
}

std::uint32_t ChangedBytesMask(const std::vector<bool>& changed) {
    // A datagram has at most 18 bytes; the mask has room for 32.
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < changed.size() && i < 32; ++i) {
        if (changed[i]) mask |= std::uint32_t{1} << i;
    }
    return mask;
}

void LastBytesItem::Show(const QString& hex, std::uint32_t changed) {
    const bool newMask = changed != changed_;
    changed_ = changed;
    // One change for the table to sort and paint: the mask rides along with
    // the text, or is announced alone when the bytes read the same.
    if (text() != hex) {
        setText(hex);
    } else if (newMask) {
        QTableWidgetItem::setData(kChangedBytesRole, changed);
    }
}

QVariant LastBytesItem::data(int role) const {
    if (role == kChangedBytesRole) return changed_;
    return QTableWidgetItem::data(role);
}

LastBytesDelegate::LastBytesDelegate(const QFont& font, QObject* parent)
    : QStyledItemDelegate(parent), font_(font), bold_(font) {
    bold_.setBold(true);
}

void LastBytesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    // The style draws the background, selection and focus; the bytes are ours.
    cell.text.clear();
    const QWidget* widget = cell.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    if (text.isEmpty()) return;

    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
    const bool selected = cell.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor plain =
        cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // On the selection's colour red would hardly show: bold alone marks them there.
    const QColor changedColour = selected ? plain : ChangedColour();
    const std::uint32_t changed = index.data(kChangedBytesRole).toUInt();

    const QFontMetrics metrics(font_);
    const int advance = metrics.horizontalAdvance(QLatin1Char('0'));
    const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    painter->save();
    painter->setClipRect(area);
    // Runs of bytes alike drawn at once: "xx xx " per byte, the last without its space.
    const qsizetype bytes = (text.size() + 1) / 3;
    for (qsizetype start = 0; start < bytes;) {
        const auto isChanged = [changed](qsizetype i) {
            return i < 32 && (changed >> i & 1U) != 0;
        };
        const bool run = isChanged(start);
        qsizetype end = start + 1;
        while (end < bytes && isChanged(end) == run) ++end;
        painter->setFont(run ? bold_ : font_);
        painter->setPen(run ? changedColour : plain);
        painter->drawText(QPoint(area.left() + static_cast<int>(3 * start) * advance, baseline),
                          text.mid(3 * start, 3 * (end - start) - 1));
        start = end;
    }
    painter->restore();
}

}  // namespace skerrow
