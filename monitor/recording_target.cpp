/*
 * Turns a path into an open descriptor for a recording, or into a refusal. The path is judged
 * twice, by name with stat and then by descriptor with fstat, and emptying comes last, after every
 * check has passed. Refusals found on the way go through Refused, which also closes whatever was
 * opened.
 */
#include "monitor/recording_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skerrow {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The reason is read from errno before close, which may overwrite it, so callers must come here
// straight after the failing call.
RecordingTarget Refused(int fd, RecordingTarget::Refusal refusal, const std::string& path) {
    RecordingTarget target;
    target.refusal = refusal;
    if (refusal == RecordingTarget::Refusal::CannotWrite) {
        target.error = "cannot write " + path + ": " + std::strerror(errno);
    }
    if (fd >= 0) ::close(fd);
    return target;
}

}  // namespace

RecordingTarget OpenRecordingTarget(const std::string& path, const std::string& source,
                                    bool emptyNow) {
    using Refusal = RecordingTarget::Refusal;
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        return Refused(-1, Refusal::NotAFile, path);
    }
    // O_TRUNC is left out because the file opened may still prove to be the source. O_NONBLOCK
    // keeps the open from hanging if a FIFO took the path after the stat; it is cleared again
    // before the descriptor is handed over.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return Refused(fd, Refusal::CannotWrite, path);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        return Refused(fd, Refusal::NotAFile, path);
    }
    struct stat sourceInfo {};
    const bool haveSource = source == "-"
                                ? ::fstat(STDIN_FILENO, &sourceInfo) == 0
                                : !source.empty() && ::stat(source.c_str(), &sourceInfo) == 0;
    // Device and inode are compared rather than names, so a symbolic or hard link to the source is
    // refused too.
    if (haveSource && SameFile(opened, sourceInfo)) return Refused(fd, Refusal::IsTheSource, path);
    if (emptyNow && ::ftruncate(fd, 0) != 0) return Refused(fd, Refusal::CannotWrite, path);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    RecordingTarget target;
    target.fd = fd;
    target.created = !exists;
    return target;
}

std::string RefusalText(const std::string& path, RecordingTarget::Refusal refusal) {
    switch (refusal) {
        case RecordingTarget::Refusal::NotAFile:
            return path + " is not a regular file; a recording goes to a file";
        case RecordingTarget::Refusal::IsTheSource:
            return path + " is the SOURCE itself; recording would empty it";
        // CannotWrite yields an empty text here, since its wording is already in the target's
        // error.
        case RecordingTarget::Refusal::CannotWrite:
        case RecordingTarget::Refusal::None:
            break;
    }
    return {};
}

}  // namespace skerrow
