#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/bus_source.h"
#include "monitor/source_request.h"
#include "seatalk/edges/edge_decoder.h"
#include "seatalk/edges/edge_file.h"

namespace skerrow {

// An edge file ("edges:FILE") as a bus source: its events through the edge
// decoder, each character delivered with the time of its start edge, as a
// port that reads each character as it arrives (so the log is the one a port
// shows). As fast as possible, or with --pace at the file's own times scaled.
// A bad line ends it with one message naming the line; what came before it
// has been delivered, nothing after it.
class EdgeFileSource final : public BusSource {
public:
    explicit EdgeFileSource(SourceRequest request);
    ~EdgeFileSource() override { Close(); }

    bool Open() override;
    SourceTraits Traits() const override;
    SourceWait NextWait() const override;
    Status Read(const Deliver& deliver) override;
    std::string Health() const override;
    void Close() override;

    const WireStatistics& Wire() const { return decoder_.Statistics(); }

private:
    // Decodes what the reader gave; at the end, as if the line stayed.
    void Decode(bool end);
    // Hands on the characters due by now (all of them when not paced).
    bool DeliverDue(const Deliver& deliver);
    std::chrono::steady_clock::time_point DueTime(std::int64_t startNs) const;

    SourceRequest request_;
    std::string path_;
    int fd_ = -1;
    EdgeFileReader reader_;
    EdgeDecoder decoder_;
    std::vector<EdgeRecord> records_;
    // Characters decoded, not yet delivered: the marked stream, and each
    // character's start time and its first byte in `marked_`.
    std::vector<std::uint8_t> marked_;
    std::vector<std::int64_t> starts_;
    std::vector<std::size_t> firstBytes_;
    std::size_t nextCharacter_ = 0;
    std::optional<std::int64_t> firstNs_;
    std::chrono::steady_clock::time_point playStart_;
    bool endOfInput_ = false;
    std::string failure_;
    std::int64_t startMicros_ = 0;
    std::array<char, 65536> buffer_{};
};

}  // namespace skerrow
