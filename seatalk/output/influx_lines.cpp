#include "seatalk/output/influx_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <variant>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/output/value_text.h"

namespace skerrow {
namespace {

// Appends `text` with a backslash before each character that `special`
// picks, in runs: most texts have none.
template <typename Special>
void AppendEscaped(std::string& out, std::string_view text, Special special) {
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!special(text[at])) continue;
        out.append(text, from, at - from);
        out += '\\';
        from = at;
    }
    out.append(text, from);
}

// Whether the field can be written: the protocol has no NaN or infinity,
// and InfluxDB drops a field named "time" (its own column) without a word;
// 0x54's "time" text is also in its hour, minute and second.
bool Writable(const DatagramField& field) {
    if (field.key == "time") return false;
    const double* number = std::get_if<double>(&field.value);
    return !number || std::isfinite(*number);
}

}  // namespace

void AppendInfluxKey(std::string& out, std::string_view text) {
    AppendEscaped(out, text, [](char c) { return c == ',' || c == ' ' || c == '='; });
}

void AppendInfluxMeasurement(std::string& out, std::string_view text) {
    AppendEscaped(out, text, [](char c) { return c == ',' || c == ' '; });
}

void AppendInfluxString(std::string& out, std::string_view text) {
    out += '"';
    AppendEscaped(out, text, [](char c) { return c == '"' || c == '\\'; });
    out += '"';
}

namespace {

// The line without its time into `line`: measurement, tags and fields; empty
// when the datagram is not written.
void InfluxHead(std::span<const std::uint8_t> bytes, DatagramDecode& decode, std::string& line) {
    line.clear();
    DescribeDatagram(bytes, decode);
    if (decode.damaged) return;
    constexpr char kHex[] = "0123456789ABCDEF";
    line += "seatalk,command=0x";
    line += kHex[decode.command >> 4];
    line += kHex[decode.command & 0x0F];
    line += ",datagram=";
    AppendInfluxKey(line, decode.name);
    char separator = ' ';
    for (const DatagramField& field : decode.fields) {
        if (!Writable(field)) continue;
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
    if (separator == ' ') line.clear();  // no field to write
}

void AppendTime(std::string& line, std::chrono::system_clock::time_point time) {
    std::array<char, 24> text{};
    text[0] = ' ';
    const auto end = std::to_chars(
        text.data() + 1, text.data() + text.size() - 1,
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
    *end.ptr = '\n';
    line.append(text.data(), end.ptr + 1);
}

}  // namespace

std::string InfluxLine(std::span<const std::uint8_t> bytes,
                       std::chrono::system_clock::time_point time) {
    std::string line;
    DatagramDecode decode;
    InfluxHead(bytes, decode, line);
    if (!line.empty()) AppendTime(line, time);
    return line;
}

const std::string& InfluxLineWriter::Line(std::span<const std::uint8_t> bytes,
                                          std::chrono::system_clock::time_point time) {
    if (bytes.empty()) return none_;
    Last& last = last_[bytes[0]];
    if (!last.known ||
        !std::equal(bytes.begin(), bytes.end(), last.bytes.begin(), last.bytes.end())) {
        last.bytes.assign(bytes.begin(), bytes.end());
        InfluxHead(bytes, decodes_[bytes[0]], last.line);
        last.headLength = last.line.size();
        last.known = true;
    }
    if (last.headLength == 0) return none_;
    last.line.resize(last.headLength);
    AppendTime(last.line, time);
    return last.line;
}

}  // namespace skerrow
