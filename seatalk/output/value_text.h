#pragma once

#include <string>

namespace skerrow {

// The shortest text that reads back as the same double ("12.2", "120",
// "3.71856"), as JSON writes numbers; no locale, no trailing zeros.
void AppendShortest(std::string& out, double value);

}  // namespace skerrow
