/*
 * Shows live bus statistics as a sortable table with one row per command byte, above a text panel
 * of bus health. A repeating timer drives Refresh, which asks the statistics for rows and health
 * at one moment, finds or adds each command's row and rewrites its cells in place. The number kept
 * under Qt::UserRole is a cell's sort key and, in the byte column, also the row's identity:
 * sorting moves rows, so a row number means nothing from one refresh to the next. A double-click
 * passes that identity to the handler, if one is set.
 */
#include "app/bus_overview_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "seatalk/overview/field_text.h"

namespace skerrow {
namespace {

// An item that sorts by the number it holds, not by its text.

class SortByNumber : public QTableWidgetItem {
public:
    // With numbers on both sides 9 sorts before 10, where text order would put "10" first. If
    // either cell has no number, the text decides.
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant mine = data(Qt::UserRole);
        const QVariant theirs = other.data(Qt::UserRole);
        if (mine.isValid() && theirs.isValid()) return mine.toDouble() < theirs.toDouble();
        return QTableWidgetItem::operator<(other);
    }
};

// The caller owns the item until a table takes it. Whether it sorts by number is fixed here by its
// class and cannot be changed later.
QTableWidgetItem* Item(double number, const QString& text, bool numeric) {
    QTableWidgetItem* item =
        numeric ? static_cast<QTableWidgetItem*>(new SortByNumber) : new QTableWidgetItem;
    item->setText(text);
    if (numeric) {
        item->setData(Qt::UserRole, number);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
}

// The last bytes with those that changed since the one before in bold red.
QString LastBytesHtml(const CommandRow& row) {
    QString html;
    for (std::size_t i = 0; i < row.lastBytes.size(); ++i) {
        if (i > 0) html += ' ';
        const QString hex = QString::fromStdString(HexBytesText({&row.lastBytes[i], 1}));
        // The changed flags may be fewer than the bytes; a byte without a flag counts as
        // unchanged.
        const bool changed = i < row.changed.size() && row.changed[i];
        html += changed ? "<b style=\"color:#c00000\">" + hex + "</b>" : hex;
    }
    return "<tt>" + html + "</tt>";
}

}  // namespace

// The stale flag wins over the number. Otherwise staleness 0 gives white, 0.5 gives grey level
// 210, and 1 or more gives 165.
QColor StalenessColour(double staleness, bool stale) {
    if (stale) return QColor(255, 150, 150);
    const double fade = std::clamp(staleness, 0.0, 1.0);
    const int level = 255 - static_cast<int>(fade * 90);
    return QColor(level, level, level);
}

// The statistics are held by reference and must outlive the window. The clock must be callable at
// once, because the constructor ends with a Refresh.
BusOverviewWindow::BusOverviewWindow(BusStatistics& statistics, Clock clock, DriverText driver,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window),
      statistics_(statistics),
      clock_(std::move(clock)),
      driver_(std::move(driver)) {
    setWindowTitle(tr("Bus overview"));
    resize(1200, 600);
    table = new QTableWidget(0, kColumns, this);
    table->setHorizontalHeaderLabels({tr("Byte"), tr("Name"), tr("Count"), tr("Rate/s"),
                                      tr("Age s"), tr("Last bytes"), tr("Fields")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The fields column takes whatever width is left, so it gets no width of its own below.
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    // Widths are counted in digits of the table's font, so the columns fit whatever font is in
    // use.
    const int digit = table->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    table->setColumnWidth(kByte, 6 * digit);
    table->setColumnWidth(kName, 30 * digit);
    table->setColumnWidth(kCount, 8 * digit);
    table->setColumnWidth(kRate, 8 * digit);
    table->setColumnWidth(kAge, 7 * digit);
    table->setColumnWidth(kLastBytes, 28 * digit);
    table->setSortingEnabled(true);
    table->sortByColumn(kByte, Qt::AscendingOrder);
    // A double-click takes the reader to that command byte's last line in the log.
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The row number is only the current place after sorting, so the command byte is read from
        // the cell's sort key.
        const QTableWidgetItem* item = table->item(row, kByte);
        if (item && onRowActivated_) {
            onRowActivated_(static_cast<std::uint8_t>(item->data(Qt::UserRole).toInt()));
        }
    });
    health = new QLabel(this);
    health->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addWidget(health);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &BusOverviewWindow::Refresh);
    timer_->start(kRefreshMilliseconds);
    // Fills the window now instead of leaving it empty until the first timeout.
    Refresh();
}

// Searches the byte column on each call, since sorting may have moved the row since the last one.
int BusOverviewWindow::RowOf(std::uint8_t command) const {
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, kByte);
        if (item && item->data(Qt::UserRole).toInt() == command) return row;
    }
    return -1;
}

void BusOverviewWindow::FillRow(int row, const CommandRow& data) {
    // Items are made once per row and then only updated: a refresh changes
    // texts, not the table's structure.
    const QColor background = StalenessColour(data.staleness, data.stale);
    // Returns the cell so that the caller can style it further. A column must pass a number for
    // each row or for none, because only a cell created with one compares by number.
    const auto set = [&](int column, const QString& text, std::optional<double> number) {
        QTableWidgetItem* item = table->item(row, column);
        if (!item) {
            item = Item(number.value_or(0), text, number.has_value());
            table->setItem(row, column, item);
        }
        if (item->text() != text) item->setText(text);
        // The key is set even if the text stays the same, because the text is rounded: rates of
        // 1.001 and 1.004 both read 1.00 but still sort apart.
        if (number) item->setData(Qt::UserRole, *number);
        if (item->background().color() != background) item->setBackground(background);
        return item;
    };
    set(kByte, QString::asprintf("0x%02X", data.command), data.command);
    set(kName, QString::fromUtf8(data.name.data(), static_cast<qsizetype>(data.name.size())),
        std::nullopt);
    set(kCount, QString::number(data.count), static_cast<double>(data.count));
    set(kRate, QString::number(data.ratePerSecond, 'f', 2), data.ratePerSecond);
    set(kAge, QString::number(data.ageSeconds, 'f', 1), data.ageSeconds);
    // The cell keeps the plain hex text, so that the column can be sorted by it although a label
    // with coloured bytes covers it.
    QTableWidgetItem* bytes =
        set(kLastBytes, QString::fromStdString(HexBytesText(data.lastBytes)), std::nullopt);
    bytes->setForeground(Qt::transparent);  // the label below shows them
    auto* label = qobject_cast<QLabel*>(table->cellWidget(row, kLastBytes));
    if (!label) {
        // The table takes ownership of the label in setCellWidget.
        label = new QLabel;
        label->setTextFormat(Qt::RichText);
        table->setCellWidget(row, kLastBytes, label);
    }
    const QString html = LastBytesHtml(data);
    if (label->text() != html) label->setText(html);
    // A damaged decode shows its reason in place of the fields. The text is also the tooltip,
    // since without word wrap a long one can be cut off at the column's edge.
    const QString fields =
        QString::fromStdString(data.lastDecode.damaged ? "damaged: " + *data.lastDecode.damaged
                                                       : FieldsText(data.lastDecode.fields));
    set(kFields, fields, std::nullopt)->setToolTip(fields);
}

void BusOverviewWindow::Refresh() {
    // One time serves rows and health, so that both describe the same moment.
    const BusTime now = clock_();
    const std::vector<CommandRow> rows = statistics_.Commands(now);
    // With sorting on, writing a cell of the sorted column could move its row at once, and the
    // rest of FillRow would write into another command's row. Turning sorting on again sorts once
    // by the column the user chose.
    table->setSortingEnabled(false);
    for (const CommandRow& data : rows) {
        int row = RowOf(data.command);
        // A new row goes to the end, and the sort below puts it in place. Refresh removes no row,
        // so a command missing from the list keeps its last cells.
        if (row < 0) {
            row = table->rowCount();
            table->insertRow(row);
        }
        FillRow(row, data);
    }
    table->setSortingEnabled(true);

    const BusHealth h = statistics_.Health(now);
    // The casts make the counts match %llu whatever integer type they have.
    QString text = QString::asprintf(
        "%.1f characters/s, %.1f datagrams/s, bus load %.1f %% of 4800 baud\n"
        "%llu datagrams, %llu bytes; cut short by a new start %llu, stray bytes %llu, "
        "parity-error marks %llu\n",
        h.charsPerSecond, h.datagramsPerSecond, h.loadPercent,
        static_cast<unsigned long long>(h.datagrams), static_cast<unsigned long long>(h.bytes),
        static_cast<unsigned long long>(h.cutShort), static_cast<unsigned long long>(h.strayBytes),
        static_cast<unsigned long long>(h.parityMarks));
    for (const auto& [reason, count] : h.damagedByReason) {
        text += QString::asprintf("damaged %llu: ", static_cast<unsigned long long>(count)) +
                QString::fromStdString(reason) + "\n";
    }
    text += "Adapter: " + QString::fromStdString(h.adapterVerdict);
    // Calling an empty std::function throws, so the driver is asked only if a callback was given;
    // an empty answer adds nothing.
    const std::string driver = driver_ ? driver_() : std::string();
    if (!driver.empty()) text += "; driver " + QString::fromStdString(driver);
    health->setText(text);
}

}  // namespace skerrow
