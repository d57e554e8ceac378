#pragma once

#include <string>
#include <string_view>

#include "seatalk/framing/log_pieces.h"

namespace skerrow {

// Renders the pipeline's pieces as the log's text, appended to one buffer that
// the owner takes away (and clears) whenever it likes: a trace as it is, a
// line break as CR LF, a datagram line as CR LF, the hex column and "m:" when
// shown, then the reading. With line feeds only, every CR LF within a piece
// becomes LF.
class LogTextWriter : public PieceSink {
public:
    explicit LogTextWriter(bool lineFeedOnly = false) : lineFeedOnly_(lineFeedOnly) {}

    void OnTrace(std::string_view entries) override { Append(entries); }
    void OnLineBreak() override { AppendLineEnd(); }
    void OnDatagramLine(const DatagramLine& line) override;

    std::string& Text() { return text_; }

private:
    void Append(std::string_view piece);
    void AppendLineEnd() { text_ += lineFeedOnly_ ? std::string_view("\n") : "\r\n"; }

    bool lineFeedOnly_;
    std::string text_;
};

}  // namespace skerrow
