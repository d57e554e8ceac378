#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "seatalk/overview/bus_statistics.h"

class QLabel;
class QTableWidget;
class QTimer;

namespace skerrow {

// The bus at a glance: one row per command byte seen and the bus health. It
// only reads the statistics that the main window's pipeline fills, on a timer
// a few times a second, never per datagram.
class BusOverviewWindow : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<BusTime()>;
    using DriverText = std::function<std::string()>;

    enum Column { kByte, kName, kCount, kRate, kAge, kLastBytes, kFields, kColumns };
    static constexpr int kRefreshMilliseconds = 250;

    BusOverviewWindow(BusStatistics& statistics, Clock clock, DriverText driver,
                      QWidget* parent = nullptr);

    // Brings the table and the health panel up to date now.
    void Refresh();
    // The table row of a command byte, or -1.
    int RowOf(std::uint8_t command) const;
    // Called with a row's command byte when the user double-clicks the row.
    void SetOnRowActivated(std::function<void(std::uint8_t command)> handler) {
        onRowActivated_ = std::move(handler);
    }

    QTableWidget* table = nullptr;
    QLabel* health = nullptr;

private:
    void FillRow(int row, const CommandRow& data);

    BusStatistics& statistics_;
    Clock clock_;
    DriverText driver_;
    QTimer* timer_ = nullptr;
    std::function<void(std::uint8_t)> onRowActivated_;
};

// A row's background: white when fresh, fading to grey towards the limit, red
// past it.
QColor StalenessColour(double staleness, bool stale);

}  // namespace skerrow
