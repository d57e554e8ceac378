/*
 * Moves recorded chunks to a file through a queue shared by two threads. Append encodes into
 * queued_ and wakes Run, which swaps the queue out under mutex_ and writes it with the lock
 * released, so a slow write does not block Append. The first failure is kept in failure_ and ends
 * both sides; Stop lets Run empty the queue, joins the thread and closes the file.
 */
#include "app/recording/recording_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "monitor/recording_target.h"

namespace skerrow {

std::unique_ptr<RecordingWriter> RecordingWriter::Open(const std::string& path,
                                                       const RecordingHeader& header,
                                                       std::string& error,
                                                       const std::string& source) {
    const RecordingTarget target = OpenRecordingTarget(path, source);
    if (target.fd < 0) {
        if (target.refusal == RecordingTarget::Refusal::CannotWrite) {
            error = target.error;
        } else if (target.refusal == RecordingTarget::Refusal::IsTheSource) {
            error = path + " is the recording being played; recording would empty it";
        } else {
            error = RefusalText(path, target.refusal);
        }
        return nullptr;
    }
    const int fd = target.fd;
    std::unique_ptr<RecordingWriter> writer(new RecordingWriter(fd, path));
    // The header is queued before the thread exists, so it needs no lock and is the first thing
    // written.
    writer->queued_ = EncodeRecordingHeader(header);
    writer->thread_ = std::thread([w = writer.get()] { w->Run(); });
    return writer;
}

RecordingWriter::RecordingWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

RecordingWriter::~RecordingWriter() {
    Stop();
}

void RecordingWriter::Append(std::uint64_t offsetMicros, std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard lock(mutex_);
        if (failure_ || stopping_) return;
        // With 16'777'200 bytes waiting, 16 more still fit the limit of 16'777'216; 17 end the
        // recording.
        if (queued_.size() + bytes.size() > kMaxQueuedBytes) {
            failure_ = "the disk does not keep up";
            return;
        }
        AppendRecordedChunks(queued_, offsetMicros, bytes);
    }
    wake_.notify_one();
}

std::optional<std::string> RecordingWriter::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

std::uint64_t RecordingWriter::FileBytes() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::optional<std::string> RecordingWriter::Stop() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    if (fd_ >= 0) {
        // fsync gives EINVAL for a file that does not support syncing, which is not counted as a
        // failure.
        if (::fsync(fd_) != 0 && errno != EINVAL && !failure_) failure_ = std::strerror(errno);
        if (::close(fd_) != 0 && !failure_) failure_ = std::strerror(errno);
        // Makes a second Stop, such as the destructor's after an explicit one, skip the closing
        // and return the same result.
        fd_ = -1;
    }
    return failure_;
}

void RecordingWriter::Run() {
    std::vector<std::uint8_t> writing;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queued_.empty() || failure_; });
            // Stopping waits for an empty queue, so what was appended before Stop is still
            // written; a failure leaves at once and drops what waits.
            if (failure_ || (queued_.empty() && stopping_)) return;
            writing.swap(queued_);
        }
        std::size_t done = 0;
        while (done < writing.size()) {
            // write may take just part of the bytes; done marks where the next call goes on.
            const ssize_t n = ::write(fd_, writing.data() + done, writing.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                std::lock_guard lock(mutex_);
                // A write of 0 bytes sets no errno, so it is reported as a full disk.
                failure_ = std::strerror(n < 0 ? errno : ENOSPC);
                written_ += done;
                return;
            }
            done += static_cast<std::size_t>(n);
        }
        std::lock_guard lock(mutex_);
        written_ += done;
        // Must be empty before the next swap, or the bytes already written would go back into the
        // queue.
        writing.clear();
    }
}

}  // namespace skerrow
