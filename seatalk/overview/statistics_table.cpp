/*
 * Renders bus statistics as aligned plain text. StatisticsTable walks the command rows, then asks
 * for the health at the same `now` and appends HealthLines, which also works alone. Figures go
 * through Format's fixed buffer, while damage reasons, the adapter verdict and field texts are
 * joined on as strings, so its limit cannot cut them.
 */
#include "seatalk/overview/statistics_table.h"

#include <cstdio>

#include "seatalk/overview/field_text.h"

namespace skerrow {
namespace {

// Arguments go straight to snprintf, so each must match its specifier: hence the casts to unsigned
// long long for %llu and c_str() for %s. Text past 255 characters is cut.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

std::vector<std::string> HealthLines(const BusHealth& health) {
    std::vector<std::string> lines;
    lines.push_back(Format("bytes %llu, %.1f chars/s, %.1f datagrams/s, bus load %.1f %%",
                           static_cast<unsigned long long>(health.bytes), health.charsPerSecond,
                           health.datagramsPerSecond, health.loadPercent));
    lines.push_back(
        Format("cut short by a new start %llu, stray bytes %llu, parity-error marks %llu",
               static_cast<unsigned long long>(health.cutShort),
               static_cast<unsigned long long>(health.strayBytes),
               static_cast<unsigned long long>(health.parityMarks)));
    for (const auto& [reason, count] : health.damagedByReason) {
        lines.push_back(Format("damaged %llu: ", static_cast<unsigned long long>(count)) + reason);
    }
    lines.push_back("adapter: " + health.adapterVerdict);
    return lines;
}

std::string StatisticsTable(BusStatistics& statistics, BusTime now) {
    std::string out = Format("%-4s  %-36s %8s %8s %8s %-5s  %-53s  %s\n", "byte", "name", "count",
                             "rate/s", "age/s", "stale", "last bytes", "fields");
    for (const CommandRow& row : statistics.Commands(now)) {
        const std::string name(row.name);
        std::string fields = FieldsText(row.lastDecode.fields);
        // A damaged datagram shows its reason in place of any fields decoded from it.
        if (row.lastDecode.damaged) fields = "damaged: " + *row.lastDecode.damaged;
        // The 53 columns for the last bytes hold 18 of them: two digits each and 17 spaces
        // between.
        out += Format("0x%02X  %-36s %8llu %8.2f %8.1f %-5s  %-53s  ", row.command, name.c_str(),
                      static_cast<unsigned long long>(row.count), row.ratePerSecond, row.ageSeconds,
                      row.stale ? "yes" : "no", HexBytesText(row.lastBytes).c_str());
        out += fields + "\n";
    }
    const BusHealth health = statistics.Health(now);
    out += Format("total datagrams %llu\n", static_cast<unsigned long long>(health.datagrams));
    for (const std::string& line : HealthLines(health)) out += line + "\n";
    return out;
}

}  // namespace skerrow
