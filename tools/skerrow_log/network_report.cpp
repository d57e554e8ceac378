/*
 * Reporting is best effort: the line is built first, and a failed or short write is ignored.
 */
#include "tools/skerrow_log/network_report.h"

#include <unistd.h>

namespace skerrow {

void ReportNetwork(const std::string& message) {
    const std::string line = "skerrow-log: " + message + "\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace skerrow
