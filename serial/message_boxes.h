#pragma once

#include <string>

namespace skerrow {

// Modal message boxes with the OK button only. The window shows real ones;
// tests record them.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Returns once the user has closed the box.
    virtual void Show(const std::string& text, const std::string& caption) = 0;
};

}  // namespace skerrow
