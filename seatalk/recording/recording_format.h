#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace skerrow {

// A timed recording: the marked stream as the port returned it, each chunk
// with its arrival time, so that a replay keeps the bus's pace.
//
//   offset size  field (all integers little-endian)
//   0      8     magic 89 53 4B 45 52 52 4F 57 ("\x89SKERROW")
//   8      1     version (1)
//   9      8     start time: microseconds since 1970-01-01T00:00:00Z, signed
//   17     2     length P of the port name, then P bytes of UTF-8
//   ..     2     length D of the driver name, then D bytes of UTF-8
//   then chunks until the end of the file, each:
//          8     arrival time: microseconds after the start time, unsigned
//          4     length L (1 to kMaxRecordedChunkBytes), then L bytes as read
//
// Every time in a recording (the start, and the start plus a chunk's arrival
// time) lies from 1970 up to kLatestRecordingMicros, 2200-01-01T00:00:00Z:
// in nanoseconds, as clocks count, that fits 64 bits with room to spare. A
// recording with a time outside is damaged (or crafted).
//
// A file that does not begin with the magic is a bare marked stream (the
// older recordings and plain captures). A chunk cut short at the end of the
// file (a recording stopped by a full disk or a crash) is ignored. Where a
// chunk would begin, a header means recordings joined end to end (cat a b):
// the chunks after it count from its start time.
inline constexpr std::uint8_t kRecordingMagic[8] = {0x89, 'S', 'K', 'E', 'R', 'R', 'O', 'W'};
inline constexpr std::uint8_t kRecordingVersion = 1;
inline constexpr std::size_t kMaxRecordedChunkBytes = 65536;
inline constexpr std::size_t kRecordedChunkHeadBytes = 12;
inline constexpr std::int64_t kLatestRecordingMicros = 7'258'118'400'000'000;

struct RecordingHeader {
    std::int64_t startMicros = 0;  // since the Unix epoch, UTC
    std::string port;
    std::string driver;
    bool operator==(const RecordingHeader&) const = default;
};

struct RecordedChunk {
    // After the header's start time; in recordings joined end to end, after
    // the first one's (so negative where a later one began earlier).
    std::int64_t offsetMicros = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const RecordedChunk&) const = default;
};

// The header's bytes. Names longer than 65535 bytes are cut.
std::vector<std::uint8_t> EncodeRecordingHeader(const RecordingHeader& header);

// Appends one chunk per kMaxRecordedChunkBytes of `bytes`, all at the same
// time; nothing for an empty span.
void AppendRecordedChunks(std::vector<std::uint8_t>& out, std::uint64_t offsetMicros,
                          std::span<const std::uint8_t> bytes);

}  // namespace skerrow
