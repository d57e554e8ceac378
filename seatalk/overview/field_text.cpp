/*
 * Turns decoded field values and raw bytes into short text for display; FieldsText formats each
 * value through FieldValueText, while HexBytesText stands alone and works on the bytes directly.
 */
#include "seatalk/overview/field_text.h"

#include <cstdio>

namespace skerrow {

std::string FieldValueText(const FieldValue& value) {
    if (const auto* number = std::get_if<double>(&value)) {
        // Ten significant digits with sign, point and exponent take at most 17 characters, so 32
        // hold any double; 12.50 prints as 12.5.
        char text[32];
        std::snprintf(text, sizeof text, "%.10g", *number);
        return text;
    }
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "yes" : "no";
    return std::get<std::string>(value);
}

std::string FieldsText(const std::vector<DatagramField>& fields) {
    std::string text;
    for (const DatagramField& field : fields) {
        if (!text.empty()) text += ", ";
        text += field.key + "=" + FieldValueText(field.value);
        if (field.unit && !field.unit->empty()) text += " " + *field.unit;
    }
    return text;
}

std::string HexBytesText(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t value : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[value >> 4];
        text += kDigits[value & 0x0F];
    }
    return text;
}

}  // namespace skerrow
