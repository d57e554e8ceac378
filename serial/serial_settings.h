#pragma once

#include <optional>
#include <string>

namespace skerrow {

// Line settings in the control's text form "baud,parity,data bits,stop bits",
// parity one of N (none), E (even), O (odd), M (mark), S (space).
struct SerialSettings {
    int baud = 9600;
    char parity = 'N';
    int dataBits = 8;
    std::string stopBits = "1";  // "1", "1.5" or "2"

    std::string ToText() const;
};

// Parses the text form; nullopt when it is malformed.
std::optional<SerialSettings> ParseSerialSettings(const std::string& text);

}  // namespace skerrow
