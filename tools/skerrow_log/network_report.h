#pragma once

#include <string>

namespace skerrow {

// One line "skerrow-log: <message>" on standard error, in a single write so
// that lines from the network thread and the reader never interleave.
void ReportNetwork(const std::string& message);

}  // namespace skerrow
