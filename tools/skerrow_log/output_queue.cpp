/*
 * Passes text straight to a non-blocking descriptor and keeps the unwritten rest in a string,
 * where offset_ marks how much has already gone. Append writes directly only when nothing waits,
 * so the order holds; with a backlog, only Flush or Abandon moves it on.
 */
#include "tools/skerrow_log/output_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace skerrow {

OutputQueue::OutputQueue(int fd, std::size_t bound)
    : fd_(fd), originalFlags_(::fcntl(fd, F_GETFL)), bound_(bound) {
    if (originalFlags_ >= 0) ::fcntl(fd_, F_SETFL, originalFlags_ | O_NONBLOCK);
}

OutputQueue::~OutputQueue() {
    if (originalFlags_ >= 0) ::fcntl(fd_, F_SETFL, originalFlags_);
}

long OutputQueue::WriteNow(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd_, data + done, size - done);
        if (written >= 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (errno == EINTR) continue;
        // A full descriptor is no error: the count so far, possibly 0, is returned and the caller
        // keeps the rest.
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return -1;
    }
    return static_cast<long>(done);
}

bool OutputQueue::Append(std::string& text) {
    std::size_t start = 0;
    if (!Pending()) {
        const long written = WriteNow(text.data(), text.size());
        if (written < 0) return false;
        start = static_cast<std::size_t>(written);
        queued_.clear();
        offset_ = 0;
    }
    // With a bound of 100 and 90 bytes waiting, a text of 10 is queued and one of 11 is dropped
    // whole.
    const std::size_t rest = text.size() - start;
    // The rest of a piece already begun always waits, so no line is cut.
    if (start > 0 || queued_.size() - offset_ + rest <= bound_) {
        queued_.append(text, start);
    } else {
        dropped_ += rest;
    }
    text.clear();
    return true;
}

bool OutputQueue::Flush() {
    if (!Pending()) return true;
    const long written = WriteNow(queued_.data() + offset_, queued_.size() - offset_);
    if (written < 0) return false;
    offset_ += static_cast<std::size_t>(written);
    if (offset_ == queued_.size()) {
        queued_.clear();
        offset_ = 0;
    } else if (offset_ > bound_) {
        // Under a steady backlog the string never empties, so its written front is cut off here;
        // waiting for more than bound_ bytes keeps such moves rare.
        queued_.erase(0, offset_);
        offset_ = 0;
    }
    return true;
}

void OutputQueue::Abandon() {
    Flush();
    dropped_ += queued_.size() - offset_;
    queued_.clear();
    offset_ = 0;
}

}  // namespace skerrow
