/*
 * Flattens the bus statistics' rows into plain structs ready to be sent to a page, with field
 * values already turned into text and optional parts into empty strings.
 */
#include "web/web_snapshot.h"

#include <variant>

#include "seatalk/overview/field_text.h"
#include "seatalk/overview/statistics_table.h"

namespace skerrow {

std::vector<WebRow> WebRows(const std::vector<CommandRow>& rows) {
    std::vector<WebRow> out;
    out.reserve(rows.size());
    for (const CommandRow& row : rows) {
        // The reference stays good while the row is filled, since nothing is added to out until
        // the next pass.
        WebRow& web = out.emplace_back();
        web.command = row.command;
        web.name = std::string(row.name);
        web.count = row.count;
        web.ratePerSecond = row.ratePerSecond;
        web.ageSeconds = row.ageSeconds;
        web.staleAfterSeconds = row.staleAfterSeconds;
        web.staleness = row.staleness;
        web.stale = row.stale;
        web.lastBytes = row.lastBytes;
        web.changed = row.changed;
        // Left empty when there is no damage, which is how readers of the row tell the two apart.
        if (row.lastDecode.damaged) web.damaged = *row.lastDecode.damaged;
        for (const DatagramField& field : row.lastDecode.fields) {
            WebField& webField = web.fields.emplace_back();
            webField.key = field.key;
            webField.label = field.label;
            webField.value = FieldValueText(field.value);
            webField.unit = field.unit.value_or("");
            // Only a value held as a double counts as numeric; any other kind keeps its text, with
            // numeric false and number 0.
            if (const auto* number = std::get_if<double>(&field.value)) {
                webField.numeric = true;
                webField.number = *number;
            }
        }
    }
    return out;
}

std::vector<std::string> WebHealthLines(const BusHealth& health) {
    return HealthLines(health);
}

}  // namespace skerrow
