#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "seatalk/overview/bus_statistics.h"

namespace skerrow {

// One decoded field of a row, as text for people (value and unit apart so
// that the page can set them in columns), and its number when it has one.
struct WebField {
    std::string key;
    std::string label;
    std::string value;
    std::string unit;
    bool numeric = false;
    double number = 0;
};

// A command byte's overview row as the page shows it: what BusStatistics
// gives, made plain.
struct WebRow {
    std::uint8_t command = 0;
    std::string name;
    std::uint64_t count = 0;
    double ratePerSecond = 0;
    double ageSeconds = 0;
    double staleAfterSeconds = 0;  // 0: never stale (events)
    double staleness = 0;
    bool stale = false;
    std::vector<std::uint8_t> lastBytes;
    std::vector<bool> changed;
    std::vector<WebField> fields;
    std::string damaged;  // why the last one was damaged; empty when it was not
};

struct WebLogLine {
    std::uint64_t number = 0;  // counts every line since the start
    std::string text;
};

// A numeric field's value at a time, for the page's plots. A series is named
// "0xNN key" after its command byte and field key.
struct WebPoint {
    std::string series;
    double seconds = 0;
    double value = 0;
};

// Everything one update of the page carries: the whole overview and health,
// and what the log and the plots gained since the update before.
struct WebSnapshot {
    double busSeconds = 0;
    std::vector<WebRow> rows;
    std::vector<std::string> health;
    // The wire's or the converter's own figures, where the source has them.
    std::vector<std::string> wire;
    std::vector<WebLogLine> newLines;
    std::vector<WebPoint> newPoints;
};

// The overview's rows and the health lines, as the --stats table has them.
std::vector<WebRow> WebRows(const std::vector<CommandRow>& rows);
std::vector<std::string> WebHealthLines(const BusHealth& health);

}  // namespace skerrow
