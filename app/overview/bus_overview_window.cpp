/*
 * Shows the bus statistics as a table with a row for each command byte and a health text below,
 * renewed by a timer while the window is open. Refresh drives it: it reads the clock, drops the
 * rows if counting has restarted, and lets AddRow and UpdateRow bring the table up to date; the
 * health text follows at its own interval. Sorting moves rows, so rows_ keeps the cells by command
 * byte and a row's number is looked up when needed. Double-clicks and the context menu read the
 * byte from the cell and pass it to callbacks.
 */
#include "app/overview/bus_overview_window.h"

#include <QCursor>
#include <QFontDatabase>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <variant>

#include "app/overview/overview_cells.h"
#include "app/overview/steady_label.h"
#include "seatalk/overview/field_text.h"

namespace skerrow {

// A stale row is red. Others go from white to a grey of level 165 as staleness runs from 0 to 1;
// 0.5, if it falls on a step, gives 255 - 45 = 210. Rounding down to whole steps keeps the colour
// the same over several refreshes, so UpdateRow seldom has to touch the cells.
QColor StalenessColour(double staleness, bool stale) {
    if (stale) return QColor(255, 150, 150);
    const double fade =
        std::floor(std::clamp(staleness, 0.0, 1.0) * kStalenessSteps) / kStalenessSteps;
    const int level = 255 - static_cast<int>(fade * 90);
    return QColor(level, level, level);
}

QString LiveSourceText(const QString& port, const QTime& since) {
    return BusOverviewWindow::tr("%1 since %2").arg(port, since.toString("HH:mm:ss"));
}

// Drops the fraction of a second and lets the hours run past 24: 3,725,900,000 microseconds give
// 01:02:05.
QString RecordingTimeText(std::uint64_t micros) {
    const std::uint64_t seconds = micros / 1'000'000;
    return QString::asprintf("%02llu:%02llu:%02llu",
                             static_cast<unsigned long long>(seconds / 3600),
                             static_cast<unsigned long long>(seconds / 60 % 60),
                             static_cast<unsigned long long>(seconds % 60));
}

QString ReplaySourceText(const QString& file, std::uint64_t fromMicros) {
    return BusOverviewWindow::tr("%1 from %2").arg(file, RecordingTimeText(fromMicros));
}

QString ClosedSourceText(const QString& source, const QTime& at) {
    return BusOverviewWindow::tr("%1, closed at %2").arg(source, at.toString("HH:mm:ss"));
}

// Joins the fields with commas; a field labelled Depth with unit m starts "Depth (m): ". A missing
// or empty unit leaves out the brackets, and no fields give an empty text.
QString FieldsLabelText(const std::vector<DatagramField>& fields) {
    QString text;
    for (const DatagramField& field : fields) {
        if (!text.isEmpty()) text += QStringLiteral(", ");
        text += QString::fromStdString(field.label);
        if (field.unit && !field.unit->empty()) {
            text += QStringLiteral(" (") + QString::fromStdString(*field.unit) + ')';
        }
        text += QStringLiteral(": ") + QString::fromStdString(FieldValueText(field.value));
    }
    return text;
}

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
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    // One line of text a row, as tall as the style makes a list's row.
    QStyleOptionViewItem row;
    // The style is asked with a filled-in sample cell, since the table has no rows yet to measure.
    // The empty decoration size keeps an icon from adding height.
    row.initFrom(table);
    row.features = QStyleOptionViewItem::HasDisplay;
    row.text = QStringLiteral("0x00");
    row.font = table->font();
    row.fontMetrics = table->fontMetrics();
    row.decorationSize = QSize();
    const int rowHeight =
        table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), table).height();
    // Lowered first, so that the header's own minimum cannot hold the rows above the height set
    // next.
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setDefaultSectionSize(
        std::max(rowHeight, table->fontMetrics().height() + 2));
    table->setShowGrid(false);  // the cells draw their own grid lines
    // Widths are counted in digits of the table's font and so grow with it: a digit 7 pixels wide
    // makes the count column 56.
    const int digit = table->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    table->setColumnWidth(kByte, 6 * digit);
    table->setColumnWidth(kName, 30 * digit);
    table->setColumnWidth(kCount, 8 * digit);
    table->setColumnWidth(kRate, 8 * digit);
    table->setColumnWidth(kAge, 7 * digit);
    table->setColumnWidth(kLastBytes, 28 * digit);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(table->font().pointSizeF());
    // The table does not take ownership of a delegate, so each gets it as parent. The one set for
    // the last-bytes column takes precedence there over the general one.
    table->setItemDelegate(new TextCellDelegate(table->font(), table));
    table->setItemDelegateForColumn(kLastBytes, new LastBytesDelegate(fixed, table));
    table->setSortingEnabled(true);
    table->sortByColumn(kByte, Qt::AscendingOrder);
    // A double-click takes the reader to that command byte's last line in the log.
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The row is only a position in the current sort order, so the command byte is read from
        // the cell's user data.
        const QTableWidgetItem* item = table->item(row, kByte);
        if (item && onRowActivated_) {
            onRowActivated_(static_cast<std::uint8_t>(item->data(Qt::UserRole).toInt()));
        }
    });
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position is in the viewport's coordinates, as rowAt expects. Below the last row
        // rowAt gives -1, for which there is no menu.
        QMenu* menu = ContextMenuFor(table->rowAt(at.y()));
        if (!menu) return;
        // popup returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(table->viewport()->mapToGlobal(at));
    });
    health = new SteadyLabel(this);
    health->setTextInteractionFlags(Qt::TextSelectableByMouse);
    source = new QLabel(tr("No port opened yet"), this);
    source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(source);
    layout->addWidget(table, 1);
    layout->addWidget(health);
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMilliseconds);
    connect(timer_, &QTimer::timeout, this, &BusOverviewWindow::Refresh);
}

void BusOverviewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Coming back from being minimised also sends a show event, but then the timer is still
    // running and nothing needs doing. After a real close the health text is made due at once, so
    // that no old figures appear.
    if (!timer_->isActive()) {
        healthShownAt_.reset();
        Refresh();
        timer_->start();
    }
}

// Closed, the window costs nothing: the statistics go on counting without it.
void BusOverviewWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimising, and leaves the timer
    // running; only a hide by the program or a close stops it.
    if (!event->spontaneous()) timer_->stop();
}

void BusOverviewWindow::SetSource(const QString& text) {
    if (source->text() == text) return;
    source->setText(text);
    // Makes the health text due now, so that it does not go on describing the previous source for
    // the rest of its interval. With the timer stopped, showEvent does the refresh later.
    healthShownAt_.reset();
    if (timer_->isActive()) Refresh();
}

// Tries the right side of the main window, then the left, and leaves the window where it is if
// neither has room. With a main frame ending at x = 599 and an outer width of 1216, the right side
// needs 600 + 1216 = 1816 pixels, which fits a screen 1920 wide.
void BusOverviewWindow::PlaceBeside(const QWidget& main) {
    const QScreen* screen = main.screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QRect beside = main.frameGeometry();
    // The frame this window will have: its own once shown, else the main one's.
    const QSize frameExtra =
        isVisible() ? frameGeometry().size() - size() : main.frameGeometry().size() - main.size();
    const QSize outer = size() + frameExtra;
    // QRect's bottom is the last row inside, hence the + 1. The inner max keeps the upper limit
    // from falling below the lower one, which std::clamp does not allow; a window taller than the
    // screen starts at its top.
    const int top = std::clamp(beside.top(), room.top(),
                               std::max(room.top(), room.bottom() + 1 - outer.height()));
    if (beside.right() + 1 + outer.width() <= room.right() + 1) {
        move(beside.right() + 1, top);
    } else if (beside.left() - outer.width() >= room.left()) {
        move(beside.left() - outer.width(), top);
    }
}

// Gives null when there is nothing to plot: no row, no plot callback, or no plottable field in the
// last datagram. The caller must see to deleting the menu, which otherwise lives as long as the
// window.
QMenu* BusOverviewWindow::ContextMenuFor(int row) {
    if (row < 0 || !plot_) return nullptr;
    const QTableWidgetItem* byte = table->item(row, kByte);
    if (!byte) return nullptr;
    const auto command = static_cast<std::uint8_t>(byte->data(Qt::UserRole).toInt());
    const auto found = rows_.find(command);
    if (found == rows_.end() || found->second.plottable.empty()) return nullptr;
    auto* menu = new QMenu(this);
    QMenu* plot = menu->addMenu(tr("Plot"));
    for (const DatagramField& field : found->second.plottable) {
        QString text = QString::fromStdString(field.label);
        if (field.unit && !field.unit->empty()) {
            text += QStringLiteral(" (") + QString::fromStdString(*field.unit) + ')';
        }
        QAction* action = plot->addAction(text);
        action->setCheckable(true);
        // The check mark is the state at the moment the menu is built.
        action->setChecked(plotted_ && plotted_(command, field));
        // Command and field are captured by copy, because a refresh may refill plottable or drop
        // the row while the menu is open.
        connect(action, &QAction::triggered, this,
                [this, command, field] { plot_(command, field); });
    }
    return menu;
}

// Asks the table where the byte's cell is now, as sorting may have moved it; -1 if the command has
// no row.
int BusOverviewWindow::RowOf(std::uint8_t command) const {
    const auto found = rows_.find(command);
    return found == rows_.end() ? -1 : table->row(found->second.byte);
}

BusOverviewWindow::RowCells BusOverviewWindow::AddRow(const CommandRow& data) {
    RowCells cells;
    // Two hex digits with leading zero make the text order the numeric order: 0x0A sorts before
    // 0x10. The number itself goes into the user data for the click and menu handlers.
    cells.byte = new QTableWidgetItem(QString::asprintf("0x%02X", data.command));
    cells.byte->setData(Qt::UserRole, data.command);
    cells.command = data.command;
    cells.name = new QTableWidgetItem(
        QString::fromUtf8(data.name.data(), static_cast<qsizetype>(data.name.size())));
    cells.count = new NumberItem(0);
    cells.rate = new NumberItem(2);
    cells.age = new NumberItem(1);
    cells.lastBytes = new LastBytesItem;
    cells.fields = new TextWithTipItem;
    // With sorting on, setting the item of the sorted column moves the row at
    // once: each item goes to wherever the row's first one is now.
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, kByte, cells.byte);
    const std::pair<int, QTableWidgetItem*> rest[] = {
        {kName, cells.name}, {kCount, cells.count},         {kRate, cells.rate},
        {kAge, cells.age},   {kLastBytes, cells.lastBytes}, {kFields, cells.fields}};
    // The row is looked up anew for each cell, since the one before may have moved it if its
    // column is the sorted one.
    for (const auto& [column, item] : rest) table->setItem(table->row(cells.byte), column, item);
    return cells;
}

void BusOverviewWindow::UpdateRow(RowCells& cells, const CommandRow& data, bool ratesSettled) {
    // Rate and age change with time alone, so these cells are brought up to date even when no
    // datagram has come.
    cells.count->Show(static_cast<double>(data.count));
    if (ratesSettled) {
        cells.rate->Show(data.ratePerSecond);
    } else {
        cells.rate->ShowNone();
    }
    cells.age->Show(data.ageSeconds);
    // The bytes and fields can only differ after another datagram, so an unchanged count saves
    // building their texts again.
    if (cells.shownCount != data.count) {
        cells.shownCount = data.count;
        cells.lastBytes->Show(QString::fromStdString(HexBytesText(data.lastBytes)),
                              ChangedBytesMask(data.changed));
        const QString fields =
            data.lastDecode.damaged
                ? tr("damaged: ") + QString::fromStdString(*data.lastDecode.damaged)
                : FieldsLabelText(data.lastDecode.fields);
        // Equal text is not set again, which spares the table a change signal and a new sort.
        if (cells.fields->text() != fields) cells.fields->setText(fields);
        // Refilled from the newest datagram, leaving out fields whose value is text: the context
        // menu offers numbers only.
        cells.plottable.clear();
        for (const DatagramField& field : data.lastDecode.fields) {
            if (!std::holds_alternative<std::string>(field.value)) cells.plottable.push_back(field);
        }
    }
    const QColor background = StalenessColour(data.staleness, data.stale);
    // Compared first because setting a background notifies the table for each cell of the row.
    if (cells.background != background.rgb()) {
        cells.background = background.rgb();
        // A colour does not sort: the row stays where it is meanwhile.
        const int row = table->row(cells.byte);
        for (int column = 0; column < kColumns; ++column) {
            table->item(row, column)->setBackground(background);
        }
    }
}

void BusOverviewWindow::Refresh() {
    const BusTime now = clock_();
    if (shownRestarts_ != statistics_.Restarts()) {
        // Counting began afresh: rows from before are of another source.
        shownRestarts_ = statistics_.Restarts();
        // Removing the rows deletes their items, so the pointers in rows_ are dead from here and
        // must be cleared before anything looks them up.
        table->setRowCount(0);
        rows_.clear();
        healthShownAt_.reset();
    }
    // Asked once for the whole pass, so that the rates appear in all rows together.
    const bool ratesSettled = statistics_.RatesSettled(now);
    for (const CommandRow& data : statistics_.Commands(now)) {
        // A command seen for the first time gets an empty entry, which AddRow fills before
        // UpdateRow uses its pointers.
        auto [found, added] = rows_.try_emplace(data.command);
        if (added) found->second = AddRow(data);
        UpdateRow(found->second, data, ratesSettled);
    }
    RefreshToolTip();
    // A clock that went back (a recording played again) counts as due.
    if (!healthShownAt_ || now - *healthShownAt_ >= kHealthInterval || now < *healthShownAt_) {
        healthShownAt_ = now;
        RefreshHealth(now);
    }
}

// Qt does not renew a tool tip that is already open when its cell changes, so the text for the
// cell under the cursor is shown again here. The tip is left alone if the cursor is outside the
// table, the cell has no tip or the text is still the same.
void BusOverviewWindow::RefreshToolTip() {
    if (!QToolTip::isVisible()) return;
    QWidget* viewport = table->viewport();
    const QPoint at = viewport->mapFromGlobal(QCursor::pos());
    if (!viewport->rect().contains(at)) return;
    const QTableWidgetItem* item = table->itemAt(at);
    if (!item) return;
    const QString tip = item->data(Qt::ToolTipRole).toString();
    if (!tip.isEmpty() && tip != QToolTip::text()) {
        QToolTip::showText(QCursor::pos(), tip, viewport, table->visualItemRect(item));
    }
}

void BusOverviewWindow::RefreshHealth(BusTime now) {
    const BusHealth h = statistics_.Health(now);
    // Rates only once they have a whole window to count over.
    const bool settled = statistics_.RatesSettled(now);
    const auto rate = [settled](double value) {
        // A dash stands in until then, as the table's rate column also shows no figure.
        return settled ? QString::number(value, 'f', 1) : QStringLiteral("\u2014");
    };
    QString text =
        tr("%1 characters/s, %2 datagrams/s, bus load %3 % of 4800 baud\n")
            .arg(rate(h.charsPerSecond), rate(h.datagramsPerSecond), rate(h.loadPercent)) +
        QString::asprintf(
            "%llu datagrams, %llu bytes; cut short by a new start %llu, stray bytes %llu, "
            "parity-error marks %llu\n",
            static_cast<unsigned long long>(h.datagrams), static_cast<unsigned long long>(h.bytes),
            static_cast<unsigned long long>(h.cutShort),
            static_cast<unsigned long long>(h.strayBytes),
            static_cast<unsigned long long>(h.parityMarks));
    // Adds a line for each reason that has been counted; without damage there is none.
    for (const auto& [reason, count] : h.damagedByReason) {
        text += QString::asprintf("damaged %llu: ", static_cast<unsigned long long>(count)) +
                QString::fromStdString(reason) + "\n";
    }
    text += "Adapter: " + QString::fromStdString(h.adapterVerdict);
    const std::string driver = driver_ ? driver_() : std::string();
    if (!driver.empty()) text += "; driver " + QString::fromStdString(driver);
    // The source's own health is optional: without a callback, or with an empty answer, no line is
    // added.
    if (const std::string source = sourceHealth_ ? sourceHealth_() : std::string();
        !source.empty()) {
        text += "\n" + QString::fromStdString(source);
    }
    health->ShowText(text);
}

}  // namespace skerrow
