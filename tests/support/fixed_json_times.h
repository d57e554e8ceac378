#pragma once

#include <regex>
#include <string>

namespace skerrow::testing {

// JSON lines carry the time their chunk was read: each "time" is checked for
// its form (UTC, ISO 8601 with milliseconds; `badTimes` counts those that are
// not), then set to one fixed time, so that the rest of the lines compare.
inline std::string FixJsonTimes(const std::string& lines, int& badTimes) {
    static const std::regex time(R"re("time":"([^"]*)")re");
    static const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    for (auto it = std::sregex_iterator(lines.begin(), lines.end(), time);
         it != std::sregex_iterator(); ++it) {
        if (!std::regex_match((*it)[1].str(), iso)) ++badTimes;
    }
    return std::regex_replace(lines, time, R"re("time":"2000-01-01T00:00:00.000Z")re");
}

}  // namespace skerrow::testing
