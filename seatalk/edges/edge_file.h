#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "seatalk/edges/edge_event.h"

namespace skerrow {

// An edge file is text: the header line, then one event a line,
// "<t_ns> <level>" (decimal nanoseconds from any origin, never decreasing;
// the level 0 or 1 as read from the pin, before inversion), and "# lost N"
// where the kernel dropped N events. Other lines starting with "#" are
// comments.
inline constexpr std::string_view kEdgeFileHeader = "# skerrow edges v1";

// Reads an edge file in pieces of any size. The first bad line stops it: the
// records before it have been handed out, none after, and Error() says what
// and on which line.
class EdgeFileReader {
public:
    // Appends the records of every complete line in `text`; false once a line
    // was bad.
    bool Feed(std::string_view text, std::vector<EdgeRecord>& out);
    // The end of the file: a last line without its line feed counts, and a
    // file without the header line is refused.
    bool Finish(std::vector<EdgeRecord>& out);

    const std::string& Error() const { return error_; }

private:
    bool Line(std::string_view line, std::vector<EdgeRecord>& out);
    bool Fail(const std::string& what);

    std::string partial_;
    std::uint64_t lineNumber_ = 0;
    bool headerSeen_ = false;
    bool haveTime_ = false;
    std::int64_t lastTimeNs_ = 0;
    std::string error_;
};

// The lines of an edge file, appended to `text`.
void AppendEdgeFileHeader(std::string& text);
void AppendEdgeLine(std::string& text, const EdgeEvent& edge);
void AppendLostLine(std::string& text, std::uint64_t lost);

}  // namespace skerrow
