/*
 * Turns the text of an edge file into edge and loss records, and writes such lines. Feed cuts its
 * input at line feeds and keeps an unfinished line in partial_ for the next call; Line checks one
 * whole line and appends at most one record. A bad line ends in Fail, and the message it leaves in
 * error_ makes later Feed and Finish calls return false at once. Finish belongs after the last
 * Feed, since it reads a last line that has no line feed and refuses input without a header.
 */
#include "seatalk/edges/edge_file.h"

#include <charconv>

namespace skerrow {
namespace {

// Longer lines are not an edge file's (the longest real one has 22 characters).
constexpr std::size_t kMaxLineLength = 256;

constexpr std::string_view kLostPrefix = "# lost ";

// Takes the carriage return off CRLF files; leading blanks stay, so " 100 1" later fails with an
// empty time.
std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    return line;
}

template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
    // from_chars accepts a minus for signed types, so this test is what keeps negative times out.
    if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests count: "12x" parses as 12 but stops before the x, while a number too large for
    // the type sets the error.
    return error == std::errc() && end == text.data() + text.size();
}

std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string quoted = "\"";
    for (const char c : text.substr(0, kShown)) {
        quoted += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                      ? '?'
                      : c;
    }
    if (text.size() > kShown) quoted += "...";
    return quoted + "\"";
}

}  // namespace

bool EdgeFileReader::Feed(std::string_view text, std::vector<EdgeRecord>& out) {
    if (!error_.empty()) return false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view piece = text.substr(0, end);
        // Checked before anything is appended, so partial_ stays within the limit even if no line
        // feed ever comes. Line is not reached here, hence the count by hand.
        if (partial_.size() + piece.size() > kMaxLineLength) {
            ++lineNumber_;
            return Fail("the line is too long for an edge file");
        }
        if (end == std::string_view::npos) {
            partial_.append(piece);
            return true;
        }
        text.remove_prefix(end + 1);
        if (partial_.empty()) {
            if (!Line(piece, out)) return false;
        } else {
            partial_.append(piece);
            const std::string line = std::move(partial_);
            partial_.clear();
            if (!Line(line, out)) return false;
        }
    }
    return true;
}

bool EdgeFileReader::Finish(std::vector<EdgeRecord>& out) {
    if (!error_.empty()) return false;
    if (!partial_.empty()) {
        const std::string line = std::move(partial_);
        partial_.clear();
        if (!Line(line, out)) return false;
    }
    if (!headerSeen_) {
        // Without an error or a header no line has been read yet, so the count is still 0.
        lineNumber_ = 1;
        return Fail("empty: an edge file starts with \"" + std::string(kEdgeFileHeader) + "\"");
    }
    return true;
}

bool EdgeFileReader::Line(std::string_view rawLine, std::vector<EdgeRecord>& out) {
    ++lineNumber_;
    const std::string_view line = TrimLineEnd(rawLine);
    if (!headerSeen_) {
        if (line != kEdgeFileHeader) {
            return Fail("not an edge file: the first line must be \"" +
                        std::string(kEdgeFileHeader) + "\", not " + Quoted(line));
        }
        headerSeen_ = true;
        return true;
    }
    if (line.empty()) return true;
    // Has to precede the comment test below, which would swallow losses: "# lost 3" yields a Lost
    // record of 3.
    if (line.starts_with(kLostPrefix)) {
        std::uint64_t lost = 0;
        if (!ParseWhole(line.substr(kLostPrefix.size()), lost)) {
            return Fail("\"# lost\" needs a count of events, not " + Quoted(line));
        }
        out.push_back({EdgeRecord::Kind::Lost, {}, lost});
        return true;
    }
    if (line.front() == '#') return true;

    const std::size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos) {
        return Fail("not an event (\"<t_ns> <level>\"): " + Quoted(line));
    }
    const std::string_view timeText = line.substr(0, space);
    // The rest of the line is the level, so "100 1 x" leaves "1 x" and is refused.
    std::string_view levelText = line.substr(space);
    while (!levelText.empty() && (levelText.front() == ' ' || levelText.front() == '\t')) {
        levelText.remove_prefix(1);
    }
    std::int64_t timeNs = 0;
    if (!ParseWhole(timeText, timeNs)) {
        return Fail("not an event (\"<t_ns> <level>\"): " + Quoted(line));
    }
    if (levelText != "0" && levelText != "1") {
        return Fail("the level must be 0 or 1, not " + Quoted(levelText));
    }
    // Equal times pass. A loss leaves lastTimeNs_ alone, so the order must hold across the gap
    // too.
    if (haveTime_ && timeNs < lastTimeNs_) {
        return Fail("the time goes backwards (" + std::to_string(timeNs) + " after " +
                    std::to_string(lastTimeNs_) + ")");
    }
    haveTime_ = true;
    lastTimeNs_ = timeNs;
    out.push_back({EdgeRecord::Kind::Edge,
                   {timeNs, levelText == "1" ? std::uint8_t{1} : std::uint8_t{0}},
                   0});
    return true;
}

bool EdgeFileReader::Fail(const std::string& what) {
    error_ = "line " + std::to_string(lineNumber_) + ": " + what;
    return false;
}

void AppendEdgeFileHeader(std::string& text) {
    text += kEdgeFileHeader;
    text += '\n';
}

void AppendEdgeLine(std::string& text, const EdgeEvent& edge) {
    // A 64-bit time needs at most 20 characters, so to_chars cannot run out of room.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, edge.timeNs);
    text.append(buffer, result.ptr);
    text += edge.level != 0 ? " 1\n" : " 0\n";
}

void AppendLostLine(std::string& text, std::uint64_t lost) {
    text += kLostPrefix;
    text += std::to_string(lost);
    text += '\n';
}

}  // namespace skerrow
