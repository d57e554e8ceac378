#pragma once

#include <string>
#include <vector>

#include "web/series_store.h"
#include "web/web_snapshot.h"

namespace skerrow {

// The messages the page reads from its WebSocket, one JSON object each.
// {"type":"update", "t": bus seconds, "rows": [...], "health": [...],
//  "wire": [...], "log": [[number, text], ...], "points": [[series, t, v], ...],
//  "series": [names]}
std::string UpdateJson(const WebSnapshot& snapshot, const std::vector<std::string>& seriesNames);
// {"type":"history", "series": name, "span": seconds, "points": [[t, v], ...]}
std::string HistoryJson(const std::string& series, double spanSeconds,
                        const std::vector<SeriesStore::Point>& points);

// What a page may ask for: the history of one series over a span. Anything
// else (or anything malformed) is ignored.
struct HistoryRequest {
    std::string series;
    double spanSeconds = 0;
};
bool ParseHistoryRequest(const std::string& message, HistoryRequest& request);

}  // namespace skerrow
