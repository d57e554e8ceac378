#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "seatalk/framing/log_pieces.h"

namespace skerrow {

// Renders the pipeline's pieces as the log's text, appended to one buffer that
// the owner takes away (and clears) whenever it likes: a trace as it is, a
// line break as CR LF, a datagram line as CR LF, the hex column and "m:" when
// shown, then the reading. With line feeds only, every CR LF within a piece
// becomes LF.
class LogTextWriter : public PieceSink {
public:
    // Where a datagram line starts in the text: the offset of its first
    // character (after the line end before it), and its command byte.
    struct LineStart {
        std::uint8_t command;
        std::size_t offset;
    };

    explicit LogTextWriter(bool lineFeedOnly = false) : lineFeedOnly_(lineFeedOnly) {}

    void OnTrace(std::string_view entries) override { Append(entries); }
    void OnLineBreak() override { AppendLineEnd(); }
    void OnDatagramLine(const DatagramLine& line) override;

    std::string& Text() { return text_; }
    // From now on each datagram line's start is added to `starts`, an offset
    // into Text(); whoever takes the text takes these with it. Null: none.
    void NoteLineStarts(std::vector<LineStart>* starts) { lineStarts_ = starts; }

private:
    void Append(std::string_view piece);
    void AppendLineEnd() { text_ += lineFeedOnly_ ? std::string_view("\n") : "\r\n"; }

    bool lineFeedOnly_;
    std::string text_;
    std::vector<LineStart>* lineStarts_ = nullptr;
};

}  // namespace skerrow
