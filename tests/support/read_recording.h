#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "seatalk/recording/recording_reader.h"
#include "tests/support/read_file.h"

namespace skerrow::testing {

// A recording file read back whole: its kind, header and chunks, and the
// bytes left after its last whole chunk.
struct ReadBackRecording {
    RecordingReader::Kind kind = RecordingReader::Kind::Undecided;
    std::optional<RecordingHeader> header;
    std::vector<RecordedChunk> chunks;
    std::size_t unread = 0;

    // Every chunk's bytes one after the other: the marked stream as read.
    std::vector<std::uint8_t> Stream() const {
        std::vector<std::uint8_t> bytes;
        for (const auto& chunk : chunks)
            bytes.insert(bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
        return bytes;
    }
};

inline ReadBackRecording ReadRecording(const std::filesystem::path& path) {
    const std::string file = ReadFile(path);
    RecordingReader reader;
    reader.Feed(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    reader.Finish();
    ReadBackRecording back;
    while (auto chunk = reader.Next()) back.chunks.push_back(std::move(*chunk));
    back.kind = reader.GetKind();
    back.header = reader.Header();
    back.unread = reader.UnreadBytes();
    return back;
}

}  // namespace skerrow::testing
