#pragma once

#include <QColor>
#include <QTime>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/overview/steady_label.h"
#include "seatalk/overview/bus_statistics.h"

class QLabel;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

namespace skerrow {

class LastBytesItem;
class NumberItem;

// The bus at a glance: one row per command byte seen and the bus health. It
// only reads the statistics that the main window's pipeline fills, on a timer
// a few times a second, never per datagram, and only while it is shown. The
// table stays sorted by the user's column while it refreshes: each row's cells
// are held by pointer, wherever sorting has moved them, and a refresh sets only
// what reads differently.
class BusOverviewWindow : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<BusTime()>;
    using DriverText = std::function<std::string()>;

    enum Column { kByte, kName, kCount, kRate, kAge, kLastBytes, kFields, kColumns };
    static constexpr int kRefreshMilliseconds = 250;
    // The health panel's figures are over seconds: a new text once a second
    // is enough, and each costs the selectable label a new text layout.
    static constexpr BusTime kHealthInterval = std::chrono::seconds(1);

    BusOverviewWindow(BusStatistics& statistics, Clock clock, DriverText driver,
                      QWidget* parent = nullptr);

    // Brings the table up to date now, and the health panel when it is a
    // health interval old (or the window was just shown).
    void Refresh();
    // The table row of a command byte, or -1.
    int RowOf(std::uint8_t command) const;
    // What the statistics are of, above the table: "SIM since 10:02:03".
    void SetSource(const QString& source);
    // Beside `main` where the screen has room for it (right, else left);
    // elsewhere it stays where it was last.
    void PlaceBeside(const QWidget& main);
    // Called with a row's command byte when the user double-clicks the row.
    void SetOnRowActivated(std::function<void(std::uint8_t command)> handler) {
        onRowActivated_ = std::move(handler);
    }
    // "Plot" in a row's context menu: an entry per field of its last datagram
    // that can be drawn (numbers, and flags as 0 or 1; not texts), each
    // handed to `plot` when chosen; one `plotted` says is plotted already is
    // checked, and choosing it shows it.
    using PlotHandler = std::function<void(std::uint8_t command, const DatagramField& field)>;
    using PlottedCheck = std::function<bool(std::uint8_t command, const DatagramField& field)>;
    void SetPlotting(PlotHandler plot, PlottedCheck plotted) {
        plot_ = std::move(plot);
        plotted_ = std::move(plotted);
    }
    // The context menu of a table row (the caller owns it); null when it
    // would be empty.
    QMenu* ContextMenuFor(int row);
    // How the open source is doing beyond the bus's figures (a GPIO wire's
    // line and hints), shown at the foot of the health panel when not empty.
    void SetSourceHealth(std::function<std::string()> health) { sourceHealth_ = std::move(health); }

    QTableWidget* table = nullptr;
    QLabel* source = nullptr;
    SteadyLabel* health = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct RowCells {
        QTableWidgetItem* byte = nullptr;
        QTableWidgetItem* name = nullptr;
        NumberItem* count = nullptr;
        NumberItem* rate = nullptr;
        NumberItem* age = nullptr;
        LastBytesItem* lastBytes = nullptr;
        QTableWidgetItem* fields = nullptr;
        // The command byte's count when its bytes and fields were last shown:
        // they change only with a new datagram, which counts.
        std::uint64_t shownCount = 0;
        QRgb background = 0;
        std::uint8_t command = 0;
        // The fields of the last datagram that can be plotted.
        std::vector<DatagramField> plottable;
    };

    RowCells AddRow(const CommandRow& data);
    void UpdateRow(RowCells& cells, const CommandRow& data, bool ratesSettled);
    void RefreshHealth(BusTime now);
    // A tool tip showing over a cell shows what the cell holds now.
    void RefreshToolTip();

    BusStatistics& statistics_;
    Clock clock_;
    DriverText driver_;
    std::function<std::string()> sourceHealth_;
    QTimer* timer_ = nullptr;
    std::optional<BusTime> healthShownAt_;
    std::map<std::uint8_t, RowCells> rows_;
    std::uint64_t shownRestarts_ = 0;
    std::function<void(std::uint8_t)> onRowActivated_;
    PlotHandler plot_;
    PlottedCheck plotted_;
};

// A row's background: white when fresh, fading to grey towards the limit by
// quarters of it, red past it. A sender on time (the limits are a few send
// intervals) stays white, and a row is repainted for its colour only when it
// steps, not at every refresh.
inline constexpr int kStalenessSteps = 4;
QColor StalenessColour(double staleness, bool stale);

// The overview's line on what it shows: a port opened at a time of day, a
// recording from a place in it, and when either was closed.
QString LiveSourceText(const QString& port, const QTime& since);
QString ReplaySourceText(const QString& file, std::uint64_t fromMicros);
// A place in a recording, "00:12:30".
QString RecordingTimeText(std::uint64_t micros);
QString ClosedSourceText(const QString& source, const QTime& at);
// A field for people: "Depth below transducer (m): 3.7", "Anchor alarm: no".
QString FieldsLabelText(const std::vector<DatagramField>& fields);

}  // namespace skerrow
