#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "monitor/chunk_recorder.h"
#include "seatalk/recording/recording_format.h"

namespace skerrow {

// Writes a timed recording on a thread of its own, so that a slow or stalled
// disk never holds up the reading of the port: Append only encodes the chunk
// into a queue. A write error (a full disk) ends the writing; the file then
// holds the header and whole chunks up to the failure, maybe one cut short,
// which a reader ignores. The queue is bounded: a disk that stops taking
// anything for hours ends the recording as a failure too, never the memory.
class RecordingWriter final : public ChunkRecorder {
public:
    // More waiting than this (about ten hours of a full bus) is a failure.
    static constexpr std::size_t kMaxQueuedBytes = 16u << 20;

    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Creates or empties `path` (a regular file or a new path; a device is
    // refused, as a recording must never reach the bus, and so is `source`,
    // the file being played, which would be emptied) and queues the header.
    // Null with `error` set (one line) when it cannot.
    static std::unique_ptr<RecordingWriter> Open(const std::string& path,
                                                 const RecordingHeader& header, std::string& error,
                                                 const std::string& source = {});

    void Append(std::uint64_t offsetMicros, std::span<const std::uint8_t> bytes);
    // The run's recorder: appends; a failure shows in Failure() later.
    bool Write(std::uint64_t offsetMicros, std::span<const std::uint8_t> bytes) override {
        Append(offsetMicros, bytes);
        return true;
    }
    // Why the writing ended early, once it has.
    std::optional<std::string> Failure() const;
    // Writes what waits, puts it on the disk and closes the file; the first
    // failure, if any. The size of the file is FileBytes() then.
    std::optional<std::string> Stop();
    // Bytes written to the file so far.
    std::uint64_t FileBytes() const;
    const std::string& Path() const { return path_; }

private:
    RecordingWriter(int fd, std::string path);
    void Run();

    int fd_;
    std::string path_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::uint8_t> queued_;
    bool stopping_ = false;
    std::optional<std::string> failure_;
    std::uint64_t written_ = 0;
    std::thread thread_;
};

}  // namespace skerrow
