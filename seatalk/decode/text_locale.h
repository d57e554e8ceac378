#pragma once

#include <string>

namespace skerrow {

// Separators of the user's locale, read by the window and passed in as plain
// text so that decoding stays free of any toolkit.
struct TextLocale {
    std::string decimalSeparator = ".";
    std::string timeSeparator = ":";
};

}  // namespace skerrow
