#pragma once

#include <string>
#include <vector>

#include "sources/source_kinds.h"

namespace skerrow {

// skerrow-log with `args` (without the program's name), its sources resolved
// through `kinds`: the exit status. main() passes SourceKinds::Standard();
// a test may pass a table with a kind of its own.
int SkerrowLogMain(const std::vector<std::string>& args, const SourceKinds& kinds);

}  // namespace skerrow
