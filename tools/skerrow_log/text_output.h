#pragma once

#include <string>

namespace skerrow {

// Standard output written with write(2), one call per batch of text, so that
// what a read brought in appears at once and nothing waits in a stdio buffer.
class TextOutput {
public:
    explicit TextOutput(int fd) : fd_(fd) {}

    // Writes the whole text and clears it; false (with errno set) on an error.
    bool Write(std::string& text);

private:
    int fd_;
};

}  // namespace skerrow
