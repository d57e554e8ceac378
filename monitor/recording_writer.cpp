/*
 * Carries encoded chunks to the file, either directly on the caller's thread or through a queue
 * that a second thread drains. The order is Open, Begin, Write for each chunk, then Stop, which
 * the destructor also calls. Whether thread_ is joinable decides the route in Begin and Write, and
 * both routes end in WriteAll. The mutex guards the queue, the failure, the lost flag and the byte
 * count that the two threads share; the first failure stops all further writing.
 */
#include "monitor/recording_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skerrow {

std::unique_ptr<RecordingWriter> RecordingWriter::Open(const std::string& path,
                                                       const std::string& source, Mode mode,
                                                       RecordingTarget& refused) {
    // Synchronous (skerrow-log): an existing file is emptied in Begin, once
    // the run has started, so that a start that fails leaves it as it was.
    const bool synchronous = mode == Mode::Synchronous;
    RecordingTarget target = OpenRecordingTarget(path, source, !synchronous);
    if (target.fd < 0) {
        refused = std::move(target);
        return nullptr;
    }
    std::unique_ptr<RecordingWriter> writer(new RecordingWriter(target.fd, path));
    writer->emptyInBegin_ = synchronous;
    writer->removeUnstarted_ = synchronous && target.created;
    // Started last, when the flags above are set. The thread holds a bare pointer to the writer,
    // which stays valid because the destructor joins it through Stop.
    if (mode == Mode::Threaded) writer->thread_ = std::thread([w = writer.get()] { w->Run(); });
    return writer;
}

RecordingWriter::RecordingWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

// The recording is on the disk when the program ends, also on SIGINT. A file
// made for a run that never started goes again.
RecordingWriter::~RecordingWriter() {
    Stop();
    if (removeUnstarted_ && !began_) ::unlink(path_.c_str());
}

bool RecordingWriter::Begin(const RecordingHeader& header) {
    // Set before anything can fail: from here on the destructor keeps the file, even if emptying
    // it or writing the header fails.
    began_ = true;
    if (emptyInBegin_ && ::ftruncate(fd_, 0) != 0) {
        std::lock_guard lock(mutex_);
        failure_ = std::strerror(errno);
        return false;
    }
    const std::vector<std::uint8_t> encoded = EncodeRecordingHeader(header);
    if (thread_.joinable()) {
        Queue(encoded);
        return true;
    }
    return WriteAll(encoded);
}

bool RecordingWriter::Write(std::uint64_t offsetMicros, std::span<const std::uint8_t> bytes) {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            // After a failure the bytes are dropped but the answer stays true; the caller learns
            // of it from Failure().
            if (failure_ || stopping_) return true;
            // The batch the thread has already swapped out is not counted, only what waits behind
            // it. With 16,777,200 bytes waiting, a chunk of 20 would pass the limit of 16,777,216
            // and ends the recording.
            if (queued_.size() + bytes.size() > kMaxQueuedBytes) {
                failure_ = "the disk does not keep up";
                return true;
            }
            AppendRecordedChunks(queued_, offsetMicros, bytes);
        }
        wake_.notify_one();
        return true;
    }
    // Cleared rather than made anew, so the buffer keeps its capacity from chunk to chunk.
    encoded_.clear();
    AppendRecordedChunks(encoded_, offsetMicros, bytes);
    return WriteAll(encoded_);
}

void RecordingWriter::Queue(std::span<const std::uint8_t> encoded) {
    {
        std::lock_guard lock(mutex_);
        queued_.insert(queued_.end(), encoded.begin(), encoded.end());
    }
    wake_.notify_one();
}

// What Failure() says of a lost recording.
constexpr const char* kLostReason = "the file was deleted while it was written";

void RecordingWriter::CheckStillThere() {
    std::lock_guard lock(mutex_);
    NoteIfLost();
}

bool RecordingWriter::NoteIfLost() {
    // A path can be renamed or replaced and the recording still be whole
    // under another name: only a file with no name left is gone.
    struct stat info {};
    // Nothing is judged before Begin or after the file is closed, and a failing fstat does not
    // count as a loss. Once set, lost_ stays set.
    if (lost_ || !began_ || fd_ < 0 || ::fstat(fd_, &info) != 0 || info.st_nlink > 0) {
        return lost_;
    }
    lost_ = true;
    // Replaces an earlier failure, as the deletion matters more than the error it was noticed
    // with.
    failure_ = kLostReason;
    return true;
}

bool RecordingWriter::Lost() const {
    std::lock_guard lock(mutex_);
    return lost_;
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
        // The mutex must be free here, because the thread needs it to drain the queue before it
        // returns.
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    // A second Stop, such as the destructor's, finds fd_ at -1 and just returns the same failure.
    // The link count is looked at first, while the descriptor is still open.
    if (fd_ >= 0) {
        NoteIfLost();
        // EINVAL means the file does not support syncing, which is no write error.
        if (::fsync(fd_) != 0 && errno != EINVAL && !failure_) failure_ = std::strerror(errno);
        if (::close(fd_) != 0 && !failure_) failure_ = std::strerror(errno);
        fd_ = -1;
    }
    return failure_;
}

bool RecordingWriter::WriteAll(std::span<const std::uint8_t> bytes) {
    {
        // The lock is released before write(2), so a stalled disk does not block a caller that is
        // queueing a chunk.
        std::lock_guard lock(mutex_);
        if (failure_ || fd_ < 0) return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part: if 60 of 100 bytes go out, the next round starts at byte 60
        // with 40 left.
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing without an error is reported as a full disk. The text is
            // made before NoteIfLost, whose fstat can change errno.
            const std::string reason = std::strerror(n < 0 ? errno : ENOSPC);
            std::lock_guard lock(mutex_);
            if (!NoteIfLost()) failure_ = reason;
            written_ += done;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    std::lock_guard lock(mutex_);
    written_ += done;
    return true;
}

void RecordingWriter::Run() {
    std::vector<std::uint8_t> writing;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queued_.empty() || failure_; });
            // A failure ends the thread at once and leaves the queue unwritten; a stop ends it
            // only when the queue is empty.
            if (failure_ || (queued_.empty() && stopping_)) return;
            // Swapping takes the whole backlog in one short step under the lock and gives the
            // emptied buffer back for reuse.
            writing.swap(queued_);
        }
        if (!WriteAll(writing)) return;
        writing.clear();
    }
}

}  // namespace skerrow
