#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "seatalk/recording/recording_format.h"

namespace skerrow {

// Reads a recording fed in pieces of any size (a file, a pipe, a live file
// still growing): first decides whether it is timed or a bare marked stream,
// then yields the header and each chunk as soon as it is whole.
class RecordingReader {
public:
    enum class Kind {
        Undecided,  // fewer bytes than the magic so far, all matching it
        Timed,
        Bare,
        Damaged,  // a timed recording that cannot be read on; see Error()
    };

    void Feed(std::span<const std::uint8_t> bytes);
    // The end of the input: a start too short for the magic is a bare stream.
    void Finish();

    Kind GetKind() const { return kind_; }
    // Set once a timed recording's header is whole. Recordings joined end to
    // end are read as one: the first one's header stands for all.
    const std::optional<RecordingHeader>& Header() const { return header_; }
    // The next whole chunk of a timed recording, if any. Its time counts from
    // the first header's start, also after the header of a joined recording
    // (negative if that one began earlier).
    std::optional<RecordedChunk> Next();
    // A bare stream's bytes so far (taken and cleared).
    std::vector<std::uint8_t> TakeBare();
    // After Finish: bytes of a cut-short header or chunk left unread.
    std::size_t UnreadBytes() const { return buffer_.size() - read_; }
    // Why a Damaged recording stops, in one line.
    const std::string& Error() const { return error_; }

private:
    void Decide();
    void ReadHeader();
    std::optional<RecordingHeader> ParseHeaderAt(std::size_t at);
    bool ReadJoinedHeaders();
    void Compact();

    Kind kind_ = Kind::Undecided;
    bool finished_ = false;
    std::vector<std::uint8_t> buffer_;
    std::size_t read_ = 0;  // bytes of buffer_ already consumed
    std::optional<RecordingHeader> header_;
    std::int64_t firstStartMicros_ = 0;
    std::int64_t startMicros_ = 0;  // of the recording being read
    std::string error_;
};

}  // namespace skerrow
