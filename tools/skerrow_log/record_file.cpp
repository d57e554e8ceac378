/*
 * Writes a recording through a descriptor that Open obtains and the destructor syncs and closes.
 * Open must succeed first, then Begin writes the header, then Write appends encoded chunks. Both
 * go through WriteAll, which leaves the reason for a failure in message_.
 */
#include "tools/skerrow_log/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "monitor/recording_target.h"

namespace skerrow {
// The recording is on the disk when the program ends, also on SIGINT.
RecordFile::~RecordFile() {
    // Still -1 if Open was never called or refused the path.
    if (fd_ < 0) return;
    ::fsync(fd_);
    ::close(fd_);
}

RecordFile::Refusal RecordFile::Open(const std::string& path, const std::string& source) {
    path_ = path;
    const RecordingTarget target = OpenRecordingTarget(path, source);
    if (target.refusal == RecordingTarget::Refusal::CannotWrite) {
        message_ = target.error;
        return Refusal::System;
    }
    if (target.refusal != RecordingTarget::Refusal::None) {
        message_ = "--record " + RefusalText(path, target.refusal);
        return Refusal::Usage;
    }
    fd_ = target.fd;
    return Refusal::None;
}

bool RecordFile::Begin(const RecordingHeader& header) {
    // Set before the write, so Began() is true even when the header fails.
    began_ = true;
    return WriteAll(EncodeRecordingHeader(header));
}

bool RecordFile::Write(std::uint64_t offsetMicros, std::span<const std::uint8_t> bytes) {
    // The buffer is reused: without clearing, earlier chunks would be written again.
    encoded_.clear();
    AppendRecordedChunks(encoded_, offsetMicros, bytes);
    return WriteAll(encoded_);
}

bool RecordFile::WriteAll(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so it is reported as a full disk instead of being
        // retried forever.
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
