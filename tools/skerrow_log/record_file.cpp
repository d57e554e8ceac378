#include "tools/skerrow_log/record_file.h"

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

}  // namespace

// The recording is on the disk when the program ends, also on SIGINT. A file
// this run created for a run that never started goes again.
RecordFile::~RecordFile() {
    if (fd_ < 0) return;
    ::fsync(fd_);
    ::close(fd_);
    if (created_ && !began_) ::unlink(path_.c_str());
}

RecordFile::Refusal RecordFile::Open(const std::string& path, const std::string& source) {
    path_ = path;
    // Checked before opening: opening a serial device, even to write nothing,
    // can change its modem lines.
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        message_ = "--record " + path + " is not a regular file; a recording goes to a file";
        return Refusal::Usage;
    }
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        message_ = "cannot write " + path + ": " + std::strerror(errno);
        return Refusal::System;
    }
    fd_ = fd;
    created_ = !exists;
    // Checked again on what was opened, in case the path changed meanwhile.
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        message_ = "--record " + path + " is not a regular file; a recording goes to a file";
        return Refusal::Usage;
    }
    struct stat sourceInfo {};
    const bool haveSource = source == "-"
                                ? ::fstat(STDIN_FILENO, &sourceInfo) == 0
                                : !source.empty() && ::stat(source.c_str(), &sourceInfo) == 0;
    if (haveSource && SameFile(opened, sourceInfo)) {
        message_ = "--record " + path + " is the SOURCE itself; recording would empty it";
        return Refusal::Usage;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return Refusal::None;
}

// An existing file is emptied only now that the run has started: a start that
// fails (no SOURCE, no network) leaves it as it was.
bool RecordFile::Begin(const RecordingHeader& header) {
    began_ = true;
    if (::ftruncate(fd_, 0) != 0) {
        message_ = "cannot write the recording " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return WriteAll(EncodeRecordingHeader(header));
}

bool RecordFile::Write(std::uint64_t offsetMicros, std::span<const std::uint8_t> bytes) {
    encoded_.clear();
    AppendRecordedChunks(encoded_, offsetMicros, bytes);
    return WriteAll(encoded_);
}

bool RecordFile::WriteAll(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            message_ = "cannot write the recording " + path_ + ": " +
                       std::strerror(written < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace skerrow
