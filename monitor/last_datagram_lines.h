#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "seatalk/framing/log_text_writer.h"

namespace skerrow {

// Where in the log each command byte's last datagram line starts, so that the
// overview can take the reader to it. The log's text writer notes where each
// line starts in its pending text; the window turns that into a log offset
// once the text is appended.
class LastDatagramLines {
public:
    // Learns the line starts from `log` from now on; `log` must outlive this.
    void Follow(LogTextWriter& log) { log.NoteLineStarts(&waiting_); }

    // The pending text was appended to the log at `base`.
    void Appended(std::uint64_t base) {
        for (const auto& [command, offset] : waiting_) starts_[command] = base + offset;
        waiting_.clear();
    }
    // The log was emptied: no line is where it was.
    void Forget() { starts_.fill(std::nullopt); }

    std::optional<std::uint64_t> LastLineOf(std::uint8_t command) const { return starts_[command]; }

private:
    std::vector<LogTextWriter::LineStart> waiting_;
    std::array<std::optional<std::uint64_t>, 256> starts_{};
};

}  // namespace skerrow
