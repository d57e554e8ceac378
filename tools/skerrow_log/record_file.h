#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "monitor/chunk_recorder.h"
#include "seatalk/recording/recording_format.h"

namespace skerrow {

// The --record file: a timed recording of the marked stream exactly as read,
// written with write(2) so that a failing write is seen at once. Each chunk
// goes out in one write, so the file holds whole chunks up to a failure or a
// kill, and a reader ignores a last one cut short.
class RecordFile final : public ChunkRecorder {
public:
    enum class Refusal { None, Usage, System };

    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens `path` for the recording of `source` ("-" for standard input,
    // empty for the simulated bus). Only a regular file or a new path is
    // taken: a device would carry the recording onto the bus, and the source
    // itself would be emptied before it is read. On refusal, `Message()` says
    // why in one line.
    Refusal Open(const std::string& path, const std::string& source);
    const std::string& Message() const { return message_; }

    // Writes the header; once, before the first chunk.
    bool Begin(const RecordingHeader& header);
    bool Began() const { return began_; }
    // Appends the bytes that arrived `offsetMicros` after the header's start
    // time; false with `Message()` set when the write failed.
    bool Write(std::uint64_t offsetMicros, std::span<const std::uint8_t> bytes) override;

private:
    int fd_ = -1;
    std::string path_;
    std::string message_;
    bool began_ = false;
    std::vector<std::uint8_t> encoded_;

    bool WriteAll(std::span<const std::uint8_t> bytes);
};

}  // namespace skerrow
