#pragma once

#include <cstdint>
#include <span>

namespace skerrow {

// Where the run records what it reads: a timed recording's chunks, each with
// its offset from the recording's start. RecordingWriter implements it, on
// the reading thread for skerrow-log and on a thread of its own for the window.
class ChunkRecorder {
public:
    // False when the recording failed; the run then ends or says so.
    virtual bool Write(std::uint64_t offsetMicros, std::span<const std::uint8_t> bytes) = 0;

protected:
    ~ChunkRecorder() = default;
};

}  // namespace skerrow
