/*
 * Converts line settings to and from their comma-separated text. Parsing splits the text, checks
 * each of the four fields and fills a result only when all of them pass, so a caller never sees
 * half-parsed settings.
 */
#include "serial/serial_settings.h"

#include <cctype>
#include <charconv>
#include <sstream>
#include <vector>

namespace skerrow {
namespace {

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, ',')) fields.push_back(field);
    // getline yields no field after a final comma. Adding it makes "4800,S,8,1," five fields,
    // which the count check refuses, instead of four good ones.
    if (!text.empty() && text.back() == ',') fields.emplace_back();
    return fields;
}

std::optional<int> ParsePositive(const std::string& field) {
    int value = 0;
    const auto* end = field.data() + field.size();
    const auto res = std::from_chars(field.data(), end, value);
    // from_chars stops at the first character that is no digit, so "8x" is refused because the end
    // was not reached; an overflowing number is refused through ec.
    if (field.empty() || res.ec != std::errc{} || res.ptr != end || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

std::string SerialSettings::ToText() const {
    return std::to_string(baud) + "," + parity + "," + std::to_string(dataBits) + "," + stopBits;
}

std::optional<SerialSettings> ParseSerialSettings(const std::string& text) {
    const auto fields = SplitFields(text);
    if (fields.size() != 4) return std::nullopt;
    SerialSettings settings;
    const auto baud = ParsePositive(fields[0]);
    const auto dataBits = ParsePositive(fields[2]);
    if (!baud || !dataBits || *dataBits < 5 || *dataBits > 8) return std::nullopt;
    if (fields[1].size() != 1) return std::nullopt;
    // toupper is undefined for a negative char, hence the cast.
    const char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(fields[1][0])));
    if (std::string("NEOMS").find(parity) == std::string::npos) return std::nullopt;
    if (fields[3] != "1" && fields[3] != "1.5" && fields[3] != "2") return std::nullopt;
    settings.baud = *baud;
    settings.parity = parity;
    settings.dataBits = *dataBits;
    settings.stopBits = fields[3];
    return settings;
}

}  // namespace skerrow
