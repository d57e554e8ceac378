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
#include "monitor/recording_target.h"
#include "seatalk/recording/recording_format.h"

namespace skerrow {

// Writes a timed recording of the marked stream exactly as read: the header,
// then each chunk with its offset from the recording's start. Both programs
// record through it. A write error (a full disk) ends the writing; the file
// then holds the header and whole chunks up to the failure, maybe one cut
// short, which a reader ignores. A file deleted while written is lost, which
// is a failure too.
//
// Synchronous: each chunk goes out in one write(2) on the caller's thread, so
// a failing write is seen at once (skerrow-log ends its run on it). An
// existing file is emptied only in Begin, once the run has started, and a
// file made for a run that never began is removed again when the writer goes.
// Threaded: Write only encodes the chunk into a queue and a thread of the
// writer's own writes it, so a slow or stalled disk never holds up the reading
// of the port (the window); a failure shows in Failure() later. The queue is
// bounded: a disk that stops taking anything for hours ends the recording as
// a failure too, never the memory.
class RecordingWriter final : public ChunkRecorder {
public:
    enum class Mode { Synchronous, Threaded };

    // More waiting than this (about ten hours of a full bus) is a failure.
    static constexpr std::size_t kMaxQueuedBytes = 16u << 20;

    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Creates or empties `path` for the recording of `source` (a path, "-"
    // for standard input, empty for none); synchronous empties it in Begin.
    // Only a regular file or a new path is taken: a device would carry the
    // recording onto the bus, and the source itself would be emptied before
    // it is read. Null when refused, with the refusal and the system's reason
    // in `refused`.
    static std::unique_ptr<RecordingWriter> Open(const std::string& path, const std::string& source,
                                                 Mode mode, RecordingTarget& refused);

    // Writes the header (synchronous: after emptying the file); once, before
    // the first chunk. False when the write failed (synchronous only).
    bool Begin(const RecordingHeader& header);
    // Appends the bytes that arrived `offsetMicros` after the header's start
    // time. Synchronous: false when the write failed. Threaded: always true.
    bool Write(std::uint64_t offsetMicros, std::span<const std::uint8_t> bytes) override;
    // The system's reason the writing ended early, once it has.
    std::optional<std::string> Failure() const;
    // Looks whether the file written is still on the disk: a file deleted
    // (its folder removed) still takes writes but is gone when closed. Once
    // it is not, the recording is lost: Lost() and Failure() say so. Stop and
    // a failing write look too.
    void CheckStillThere();
    bool Lost() const;
    // Writes what waits, puts it on the disk and closes the file; the first
    // failure, if any. The size of the file is FileBytes() then.
    std::optional<std::string> Stop();
    // Bytes written to the file so far.
    std::uint64_t FileBytes() const;
    const std::string& Path() const { return path_; }

private:
    RecordingWriter(int fd, std::string path);
    void Queue(std::span<const std::uint8_t> encoded);
    // Writes all of `bytes` to the file; false with the failure set.
    bool WriteAll(std::span<const std::uint8_t> bytes);
    // CheckStillThere with the lock held; true when lost.
    bool NoteIfLost();
    void Run();

    int fd_;
    std::string path_;
    bool emptyInBegin_ = false;
    bool removeUnstarted_ = false;  // synchronous, and the path was new
    bool began_ = false;
    std::vector<std::uint8_t> encoded_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::uint8_t> queued_;
    bool stopping_ = false;
    std::optional<std::string> failure_;
    bool lost_ = false;
    std::uint64_t written_ = 0;
    std::thread thread_;
};

}  // namespace skerrow
