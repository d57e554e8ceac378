#pragma once

#include <string>

namespace skerrow {

// A file opened for a new recording, by either program.
struct RecordingTarget {
    enum class Refusal {
        None,
        NotAFile,     // a device or the like: the recording would reach the bus
        IsTheSource,  // the recording being read: it would be emptied first
        CannotWrite,  // the system's reason in `error`
    };
    int fd = -1;           // open for writing, blocking; -1 on a refusal
    bool created = false;  // the path was new
    Refusal refusal = Refusal::None;
    std::string error;  // for CannotWrite: "cannot write PATH: reason"
};

// Opens `path` for a recording: only a regular file or a new path is taken,
// never `source` itself (a path, "-" for standard input, empty for none).
// Checked before opening, since opening a serial device, even to write
// nothing, can change its modem lines, and again on what was opened, in case
// the path changed meanwhile. The file is emptied unless `emptyNow` is false:
// then the caller empties it once its run has started, so that a start that
// fails leaves an existing file as it was. The caller owns the descriptor.
RecordingTarget OpenRecordingTarget(const std::string& path, const std::string& source,
                                    bool emptyNow = true);

// The refusal in words, for a message that names the file.
std::string RefusalText(const std::string& path, RecordingTarget::Refusal refusal);

}  // namespace skerrow
