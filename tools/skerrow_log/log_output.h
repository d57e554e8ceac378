#pragma once

#include <ostream>
#include <string>

namespace skerrow {

// Where skerrow-log writes what the window would append to its log: CR LF line
// ends as in the window, or LF alone.
class LogOutput {
public:
    LogOutput(std::ostream& out, bool lineFeedOnly) : out_(out), lineFeedOnly_(lineFeedOnly) {}

    // The window's AddText: the prefix, then the text.
    void AddText(const std::string& text, const std::string& prefix);
    void Flush() { out_.flush(); }
    bool Failed() const { return out_.fail(); }

private:
    void Write(const std::string& piece);

    std::ostream& out_;
    bool lineFeedOnly_;
};

}  // namespace skerrow
