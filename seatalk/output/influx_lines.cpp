#include "seatalk/output/influx_lines.h"

#include <cmath>
#include <cstdio>
#include <variant>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/output/value_text.h"

namespace skerrow {
namespace {

void AppendEscaped(std::string& out, std::string_view text, std::string_view special) {
    for (const char c : text) {
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
}

// Whether the field can be written: the protocol has no NaN or infinity.
bool Writable(const FieldValue& value) {
    const double* number = std::get_if<double>(&value);
    return !number || std::isfinite(*number);
}

}  // namespace

void AppendInfluxKey(std::string& out, std::string_view text) {
    AppendEscaped(out, text, ", =");
}

void AppendInfluxMeasurement(std::string& out, std::string_view text) {
    AppendEscaped(out, text, ", ");
}

void AppendInfluxString(std::string& out, std::string_view text) {
    out += '"';
    AppendEscaped(out, text, "\"\\");
    out += '"';
}

std::string InfluxLine(std::span<const std::uint8_t> bytes,
                       std::chrono::system_clock::time_point time) {
    const DatagramDecode decode = DescribeDatagram(bytes);
    std::string line;
    if (decode.damaged) return line;
    line.reserve(256);
    AppendInfluxMeasurement(line, "seatalk");
    char command[32];
    std::snprintf(command, sizeof command, ",command=0x%02X,datagram=", decode.command);
    line += command;
    AppendInfluxKey(line, decode.name);
    char separator = ' ';
    for (const DatagramField& field : decode.fields) {
        if (!Writable(field.value)) continue;
        line += separator;
        separator = ',';
        AppendInfluxKey(line, field.key);
        line += '=';
        if (const double* number = std::get_if<double>(&field.value)) {
            AppendShortest(line, *number);
        } else if (const bool* flag = std::get_if<bool>(&field.value)) {
            line += *flag ? "true" : "false";
        } else {
            AppendInfluxString(line, std::get<std::string>(field.value));
        }
    }
    if (separator == ' ') return {};  // no field to write
    line += ' ';
    line += std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
    line += '\n';
    return line;
}

}  // namespace skerrow
