/*
 * Turns overview data into the text messages a page reads, and checks the one request a page may
 * send back. Both outgoing builders gather their arrays first, then wrap them in an object whose
 * "type" tells the messages apart, and serialize through Dump. The incoming side reports bad input
 * by returning false, so its result decides whether the request may be used. Nothing is kept
 * between calls.
 */
#include "web/web_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "seatalk/overview/field_text.h"

namespace skerrow {
namespace {

// Texts from the bus (a damaged reason, a log line) may hold any byte:
// replaced rather than refused, so that one odd byte never stops the page.
std::string Dump(const nlohmann::json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Rounded so that the page gets short numbers: rates and ages are shown to
// a tenth or a hundredth anyway.
double Rounded(double value, double step) {
    // Counts whole steps, then scales back: 12.34 with step 0.1 is 123.4 steps, rounded to 123,
    // which gives about 12.3. The step must not be zero.
    return std::round(value / step) * step;
}

}  // namespace

std::string UpdateJson(const WebSnapshot& snapshot, const std::vector<std::string>& seriesNames) {
    nlohmann::json rows = nlohmann::json::array();
    for (const WebRow& row : snapshot.rows) {
        nlohmann::json fields = nlohmann::json::array();
        for (const WebField& field : row.fields) {
            // Only the flag that a field is numeric goes out here, not its number; plotted values
            // travel in "points".
            fields.push_back({{"k", field.key},
                              {"l", field.label},
                              {"v", field.value},
                              {"u", field.unit},
                              {"n", field.numeric}});
        }
        // Flags become the positions that are set, so false, true, false, true is sent as [1,3];
        // no change gives an empty array.
        std::vector<int> changed;
        for (std::size_t i = 0; i < row.changed.size(); ++i) {
            if (row.changed[i]) changed.push_back(static_cast<int>(i));
        }
        rows.push_back({{"c", row.command},
                        {"name", row.name},
                        {"count", row.count},
                        {"rate", Rounded(row.ratePerSecond, 0.01)},
                        {"age", Rounded(row.ageSeconds, 0.1)},
                        {"staleAfter", row.staleAfterSeconds},
                        {"staleness", Rounded(row.staleness, 0.01)},
                        {"stale", row.stale},
                        {"bytes", HexBytesText(row.lastBytes)},
                        {"changed", changed},
                        {"fields", fields},
                        {"damaged", row.damaged}});
    }
    nlohmann::json log = nlohmann::json::array();
    // Each line becomes a two-element array, not an object, because its first element is a number
    // and not a string.
    for (const WebLogLine& line : snapshot.newLines) log.push_back({line.number, line.text});
    nlohmann::json points = nlohmann::json::array();
    for (const WebPoint& point : snapshot.newPoints) {
        points.push_back({point.series, point.seconds, point.value});
    }
    return Dump({{"type", "update"},
                 {"t", snapshot.busSeconds},
                 {"rows", rows},
                 {"health", snapshot.health},
                 {"wire", snapshot.wire},
                 {"log", log},
                 {"points", points},
                 {"series", seriesNames}});
}

std::string HistoryJson(const std::string& series, double spanSeconds,
                        const std::vector<SeriesStore::Point>& points) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [seconds, value] : points) list.push_back({seconds, value});
    return Dump({{"type", "history"}, {"series", series}, {"span", spanSeconds}, {"points", list}});
}

bool ParseHistoryRequest(const std::string& message, HistoryRequest& request) {
    // With exceptions turned off, malformed text yields a discarded value, which the object test
    // below turns away too.
    const nlohmann::json json = nlohmann::json::parse(message, nullptr, false);
    if (!json.is_object()) return false;
    const auto series = json.find("history");
    const auto span = json.find("span");
    if (series == json.end() || !series->is_string() || span == json.end() || !span->is_number()) {
        return false;
    }
    // Filled in before the range is checked, so after a false return the request may hold refused
    // values.
    request.series = series->get<std::string>();
    request.spanSeconds = span->get<double>();
    // Zero and negative spans fail; a span of exactly kKeepSeconds passes.
    return request.spanSeconds > 0 && request.spanSeconds <= SeriesStore::kKeepSeconds;
}

}  // namespace skerrow
