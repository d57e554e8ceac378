/*
 * Builds the log in text_; a datagram line's start is noted after its line end is written and
 * before its content.
 */
#include "seatalk/framing/log_text_writer.h"

namespace skerrow {

void LogTextWriter::OnDatagramLine(const DatagramLine& line) {
    AppendLineEnd();
    if (lineStarts_ && !line.bytes.empty())
        lineStarts_->push_back({line.bytes.front(), text_.size()});
    if (line.hexColumnShown) {
        text_ += line.hexColumn;
        text_ += "m:";
    }
    Append(line.reading);
}

void LogTextWriter::Append(std::string_view piece) {
    if (!lineFeedOnly_) {
        text_ += piece;
        return;
    }
    // A CR LF comes whole within one piece.
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // Drops a CR only when an LF follows; a lone CR is kept.
        if (piece[i] == '\r' && i + 1 < piece.size() && piece[i + 1] == '\n') continue;
        text_ += piece[i];
    }
}

}  // namespace skerrow
