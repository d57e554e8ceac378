#pragma once

// The file that holds the log's older text while the window runs.
//
// It lives in a private folder "skerrow" (mode 0700, owned by the user) under a
// base directory, normally the user's cache directory, and is named
// "<pid>-<n>.log" after the process that owns it, which also holds an flock on
// it. Closing the window removes it; a file whose process died is removed by
// the next start, and only when its process is gone and nobody holds its lock,
// so a running instance's file is never touched.

#include <memory>
#include <string>
#include <vector>

#include "app/log_view/spill_store.h"

namespace skerrow {

struct SpillFileOpening {
    std::unique_ptr<SpillStore> file;  // null when there is none
    std::string path;
    std::string problem;  // why there is no file
};

// The user's cache directory ($XDG_CACHE_HOME, else ~/.cache), else the
// runtime directory ($XDG_RUNTIME_DIR); empty when none is known. The cache
// comes first: the runtime directory is usually a small tmpfs, which is memory.
std::string DefaultSpillBaseDirectory();

// Creates (if need be) and checks baseDir/skerrow, removes the files that dead
// instances left there, and creates this instance's file.
SpillFileOpening OpenSpillFile(const std::string& baseDir);

// Removes from folder (a "skerrow" folder) the files of processes that are
// gone; returns their names.
std::vector<std::string> RemoveStaleSpillFiles(const std::string& folder);

}  // namespace skerrow
