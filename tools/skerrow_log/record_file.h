#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace skerrow {

// The --record file: the marked stream exactly as read, written with write(2)
// so that a failing write is seen at once.
class RecordFile {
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

    // Appends the bytes; false with `Message()` set when the write failed.
    bool Write(std::span<const std::uint8_t> bytes);

private:
    int fd_ = -1;
    std::string path_;
    std::string message_;
};

}  // namespace skerrow
