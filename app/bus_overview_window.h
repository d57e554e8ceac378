#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/steady_label.h"
#include "seatalk/overview/bus_statistics.h"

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
    // Lines the source adds to the health panel (a converter's connection
    // and sentence counts); empty adds nothing.
    void SetSourceHealth(std::function<std::string()> sourceHealth) {
        sourceHealth_ = std::move(sourceHealth);
    }
    // Called with a row's command byte when the user double-clicks the row.
    void SetOnRowActivated(std::function<void(std::uint8_t command)> handler) {
        onRowActivated_ = std::move(handler);
    }

    QTableWidget* table = nullptr;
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
    };

    RowCells AddRow(const CommandRow& data);
    void UpdateRow(RowCells& cells, const CommandRow& data);
    void RefreshHealth(BusTime now);

    BusStatistics& statistics_;
    Clock clock_;
    DriverText driver_;
    std::function<std::string()> sourceHealth_;
    QTimer* timer_ = nullptr;
    std::optional<BusTime> healthShownAt_;
    std::map<std::uint8_t, RowCells> rows_;
    std::function<void(std::uint8_t)> onRowActivated_;
};

// A row's background: white when fresh, fading to grey towards the limit by
// quarters of it, red past it. A sender on time (the limits are a few send
// intervals) stays white, and a row is repainted for its colour only when it
// steps, not at every refresh.
inline constexpr int kStalenessSteps = 4;
QColor StalenessColour(double staleness, bool stale);

}  // namespace skerrow
