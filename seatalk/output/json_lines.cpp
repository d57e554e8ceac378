/*
 * Builds one JSON text line from a datagram's bytes and a given time. The bytes are decoded once
 * for the name, fields and damage reason, while the hex text comes straight from the input. Keys
 * print in the order they are assigned, because the objects are ordered ones. Nothing is kept here
 * between calls.
 */
#include "seatalk/output/json_lines.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/framing/hex_text.h"

namespace skerrow {

std::string Iso8601Utc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Rounding down rather than toward zero keeps the time of day non-negative before 1970: 1 ms
    // before the epoch becomes the previous day at 23:59:59.999.
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day date(day);
    const hh_mm_ss clock(ms - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()),
                  int(clock.subseconds().count()));
    return text;
}

std::string JsonLine(std::span<const std::uint8_t> bytes,
                     std::chrono::system_clock::time_point time) {
    const DatagramDecode decode = DescribeDatagram(bytes);
    nlohmann::ordered_json line;
    line["time"] = Iso8601Utc(time);
    std::string hex = HexBytes(bytes, static_cast<std::int16_t>(bytes.size()), " ");
    if (!hex.empty()) hex.pop_back();  // the separator after the last byte
    line["bytes"] = std::move(hex);
    line["command"] = decode.command;
    line["name"] = decode.name;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (const DatagramField& field : decode.fields) {
        nlohmann::ordered_json entry;
        // The value keeps its own JSON type: number, boolean or string. A NaN or infinity is
        // dumped as null.
        std::visit([&entry](const auto& value) { entry["value"] = value; }, field.value);
        if (field.unit && !field.unit->empty()) {
            entry["unit"] = *field.unit;
        } else {
            entry["unit"] = nullptr;
        }
        fields[field.key] = std::move(entry);
    }
    line["fields"] = std::move(fields);
    if (decode.damaged) line["damaged"] = *decode.damaged;
    // Replace invalid UTF-8 (a waypoint name's odd byte) instead of throwing.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

}  // namespace skerrow
