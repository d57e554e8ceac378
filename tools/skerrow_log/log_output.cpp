#include "tools/skerrow_log/log_output.h"

namespace skerrow {

void LogOutput::AddText(const std::string& text, const std::string& prefix) {
    Write(prefix);
    Write(text);
}

void LogOutput::Write(const std::string& piece) {
    if (!lineFeedOnly_) {
        out_ << piece;
        return;
    }
    // The receive path always hands over a CR LF whole, within one piece.
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '\r' && i + 1 < piece.size() && piece[i + 1] == '\n') continue;
        out_ << piece[i];
    }
}

}  // namespace skerrow
