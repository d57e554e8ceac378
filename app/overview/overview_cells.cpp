#include "app/overview/overview_cells.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionFocusRect>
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

void NumberItem::ShowNone() {
    if (shown_ == -std::numeric_limits<double>::infinity()) return;
    shown_ = -std::numeric_limits<double>::infinity();
    setText(QStringLiteral("\u2014"));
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

namespace {

QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

}  // namespace

StaticTextCache::StaticTextCache(const QFont& font) : font_(font), metrics_(font) {}

QStaticText StaticTextCache::Get(const QString& text, int width) {
    const std::pair<QString, int> key(text, width);
    if (const auto found = texts_.constFind(key); found != texts_.cend()) return *found;
    if (texts_.size() >= kCapacity) texts_.clear();
    QStaticText shown(metrics_.horizontalAdvance(text) > width
                          ? metrics_.elidedText(text, Qt::ElideRight, width)
                          : text);
    shown.setTextFormat(Qt::PlainText);
    shown.prepare(QTransform(), font_);
    texts_.insert(key, shown);
    return shown;
}

QRect CellTextArea(const QStyleOptionViewItem& cell) {
    const QWidget* widget = cell.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return cell.rect.adjusted(margin, 0, -margin, 0);
}

void DrawCellFrame(QPainter* painter, const QStyleOptionViewItem& cell) {
    // What the style's item view cell draws besides its text and icons (which
    // these cells have none of), without its working out where they would go.
    const QWidget* widget = cell.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    // The grid's lines at the cell's right and bottom: the table's own grid
    // strokes whole lines across every repainted area, which cost more than
    // the cells' texts.
    const QColor grid = QColor::fromRgba(
        static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &cell, widget)));
    const QRect& r = cell.rect;
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), grid);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), grid);
    if (cell.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(cell);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = cell.palette.color(
            cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
            cell.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

QColor CellTextColour(const QStyleOptionViewItem& cell) {
    const QPalette::ColorGroup group =
        cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    return cell.palette.color(
        group, cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
}

TextCellDelegate::TextCellDelegate(const QFont& font, QObject* parent)
    : QStyledItemDelegate(parent), texts_(font) {}

void TextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    DrawCellFrame(painter, cell);
    if (cell.text.isEmpty()) return;
    const QRect area = CellTextArea(cell);
    const QStaticText shown = texts_.Get(cell.text, area.width());
    const double width = shown.size().width();
    const double x =
        cell.displayAlignment & Qt::AlignRight ? area.right() + 1 - width : area.left();
    const int y = area.top() + (area.height() - texts_.Metrics().height()) / 2;
    // Elided to fit its cell: no clipping needed.
    painter->save();
    painter->setFont(texts_.Font());
    painter->setPen(CellTextColour(cell));
    painter->drawStaticText(QPointF(x, y), shown);
    painter->restore();
}

LastBytesDelegate::LastBytesDelegate(const QFont& font, QObject* parent)
    : QStyledItemDelegate(parent), plain_(font), bold_(Bold(font)) {}

void LastBytesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    DrawCellFrame(painter, cell);
    const QString& text = cell.text;
    if (text.isEmpty()) return;

    const QRect area = CellTextArea(cell);
    const QColor plain = CellTextColour(cell);
    // On the selection's colour red would hardly show: bold alone marks them there.
    const QColor changedColour = cell.state & QStyle::State_Selected ? plain : ChangedColour();
    const std::uint32_t changed = index.data(kChangedBytesRole).toUInt();
    const int advance = plain_.Metrics().horizontalAdvance(QLatin1Char('0'));
    const int top = area.top() + (area.height() - plain_.Metrics().height()) / 2;
    painter->save();
    painter->setClipRect(area);
    // Runs of bytes alike drawn at once: "xx xx " per byte, the last without its space.
    const qsizetype bytes = (text.size() + 1) / 3;
    const auto isChanged = [changed](qsizetype i) { return i < 32 && (changed >> i & 1U) != 0; };
    for (qsizetype start = 0; start < bytes;) {
        const bool run = isChanged(start);
        qsizetype end = start + 1;
        while (end < bytes && isChanged(end) == run) ++end;
        StaticTextCache& texts = run ? bold_ : plain_;
        painter->setFont(texts.Font());
        painter->setPen(run ? changedColour : plain);
        painter->drawStaticText(
            QPointF(area.left() + static_cast<int>(3 * start) * advance, top),
            texts.Get(text.mid(3 * start, 3 * (end - start) - 1), StaticTextCache::kUnbounded));
        start = end;
    }
    painter->restore();
}

}  // namespace skerrow
