#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace skerrow {

// Standard output for a live source: the reader of the bus must never wait on
// a consumer that stopped reading (a pager left unscrolled). The descriptor is
// made non-blocking; what it does not take at once waits here, up to a bound.
// When the bound is reached, the newest text is dropped whole and counted:
// what is already queued goes out intact, the log then jumps ahead.
class OutputQueue {
public:
    static constexpr std::size_t kDefaultBound = 4 * 1024 * 1024;

    explicit OutputQueue(int fd, std::size_t bound = kDefaultBound);
    // Gives the descriptor its blocking mode back: it may be shared.
    ~OutputQueue();
    OutputQueue(const OutputQueue&) = delete;
    OutputQueue& operator=(const OutputQueue&) = delete;

    // Takes the text (clearing it); false with errno set on a write error.
    bool Append(std::string& text);
    // Writes what the descriptor takes now; false with errno set on an error.
    bool Flush();
    bool Pending() const { return offset_ < queued_.size(); }
    // At the end: what could not be written counts as dropped.
    void Abandon();
    std::uint64_t DroppedBytes() const { return dropped_; }

private:
    // Writes from `data`; returns how much went, or -1 on an error.
    long WriteNow(const char* data, std::size_t size);

    int fd_;
    int originalFlags_;
    std::size_t bound_;
    std::string queued_;
    std::size_t offset_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace skerrow
