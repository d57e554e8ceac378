#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "seatalk/framing/log_pieces.h"
#include "seatalk/framing/log_text_writer.h"

namespace skerrow {

// Where in the log each command byte's last datagram line starts, so that the
// overview can take the reader to it. It sits before the log's text writer in
// the pipeline's fan-out: a line's place in the pending text is the text's
// size plus its CR LF; the window turns it into a log offset once the text is
// appended.
class LastDatagramLines final : public PieceSink {
public:
    explicit LastDatagramLines(LogTextWriter& pending) : pending_(pending) {}

    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine& line) override {
        if (line.bytes.empty()) return;
        waiting_.push_back({line.bytes.front(), pending_.Text().size() + 2});
    }

    // The pending text was appended to the log at `base`.
    void Appended(std::uint64_t base) {
        for (const auto& [command, offset] : waiting_) starts_[command] = base + offset;
        waiting_.clear();
    }
    // The log was emptied: no line is where it was.
    void Forget() { starts_.fill(std::nullopt); }

    std::optional<std::uint64_t> LastLineOf(std::uint8_t command) const { return starts_[command]; }

private:
    struct Waiting {
        std::uint8_t command;
        std::uint64_t offset;
    };
    LogTextWriter& pending_;
    std::vector<Waiting> waiting_;
    std::array<std::optional<std::uint64_t>, 256> starts_{};
};

}  // namespace skerrow
