#pragma once

#include <QFontMetrics>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>
#include <cstdint>
#include <utility>
#include <vector>

namespace skerrow {

// The bus overview's cells. The table stays sorted while they change, so each
// change is made once, as one setText or setData, and only when what is shown
// differs: every such call tells the table, which then re-sorts that row when
// it is in the sorted column and repaints the cell.

// A number shown with a fixed number of decimals that sorts by the number
// shown (not by its text, and not by digits nobody sees, so that rows that
// read the same keep their order). Qt::UserRole gives the number.
class NumberItem final : public QTableWidgetItem {
public:
    explicit NumberItem(int decimals);

    // Shows the number rounded to the item's decimals; does nothing when that
    // is what is shown already.
    void Show(double number);
    // Shows "—": no number yet (a rate before it has a window to count over).
    // It sorts below every number.
    void ShowNone();
    double Shown() const { return shown_; }

    QVariant data(int role) const override;
    bool operator<(const QTableWidgetItem& other) const override;

private:
    int decimals_;
    double scale_;
    double shown_;
};

// A text that may not fit its column: its tool tip is the whole of it, as it
// reads now (the overview shows a tip again when its cell changes under it).
class TextWithTipItem final : public QTableWidgetItem {
public:
    QVariant data(int role) const override {
        return QTableWidgetItem::data(role == Qt::ToolTipRole ? Qt::DisplayRole : role);
    }
};

// The last bytes' cell holds their hex text ("00 02 00 05 00") and, in this
// role, which of them changed since the datagram before: bit i for byte i.
inline constexpr int kChangedBytesRole = Qt::UserRole + 1;
std::uint32_t ChangedBytesMask(const std::vector<bool>& changed);

class LastBytesItem final : public QTableWidgetItem {
public:
    // Does nothing when both are shown already.
    void Show(const QString& hex, std::uint32_t changed);

    QVariant data(int role) const override;

private:
    std::uint32_t changed_ = 0;
};

// Texts laid out once and kept for drawing again. A refresh repaints whole
// rows (a row's colour fades, its age moves on) while most of their texts
// stay the same: those are drawn from their glyphs without being shaped
// again. Emptied when full, so its size does not grow with the run.
class StaticTextCache {
public:
    static constexpr qsizetype kCapacity = 2048;
    // Wide enough for any cell: nothing is elided.
    static constexpr int kUnbounded = 1 << 20;

    explicit StaticTextCache(const QFont& font);

    // The text in the cache's font, elided at the right to fit `width` pixels.
    QStaticText Get(const QString& text, int width);
    const QFont& Font() const { return font_; }
    const QFontMetrics& Metrics() const { return metrics_; }
    qsizetype Size() const { return texts_.size(); }

private:
    QFont font_;
    QFontMetrics metrics_;
    QHash<std::pair<QString, int>, QStaticText> texts_;
};

// Where a cell's text goes: inside the style's margins.
QRect CellTextArea(const QStyleOptionViewItem& cell);
// The style draws the cell's background, selection and focus, without text,
// and the grid's lines at its right and bottom (for a table that draws none).
void DrawCellFrame(QPainter* painter, const QStyleOptionViewItem& cell);
QColor CellTextColour(const QStyleOptionViewItem& cell);

// The overview's text cells: one line, elided at the right when too long,
// aligned as the item says, drawn through the cache.
class TextCellDelegate final : public QStyledItemDelegate {
public:
    TextCellDelegate(const QFont& font, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    mutable StaticTextCache texts_;
};

// Draws a last bytes' cell in a fixed-pitch font with the bytes that changed
// in bold red, each byte in its column of three characters.
class LastBytesDelegate final : public QStyledItemDelegate {
public:
    LastBytesDelegate(const QFont& font, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    static QColor ChangedColour() { return QColor(0xc0, 0x00, 0x00); }

private:
    mutable StaticTextCache plain_;
    mutable StaticTextCache bold_;
};

}  // namespace skerrow
