#pragma once

#include <functional>
#include <string>

namespace skerrow {

// Standard output written with write(2), one call per batch of text, so that
// what a read brought in appears at once and nothing waits in a stdio buffer.
class TextOutput {
public:
    // `interrupted`, when given, is asked before each write(2) and after one
    // that a signal broke off: true gives up (errno EINTR), so that a blocked
    // consumer cannot keep the program from ending.
    explicit TextOutput(int fd, std::function<bool()> interrupted = {})
        : fd_(fd), interrupted_(std::move(interrupted)) {}

    // Writes the whole text and clears it; false (with errno set) on an error.
    bool Write(std::string& text);

private:
    int fd_;
    std::function<bool()> interrupted_;
};

}  // namespace skerrow
