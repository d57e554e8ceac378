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

void AppendMeasurementAndTags(std::string& line, const DatagramDecode& decode) {
    constexpr char kHex[] = "0123456789ABCDEF";
    line += "seatalk,command=0x";
    line += kHex[decode.command >> 4];
    line += kHex[decode.command & 0x0F];
    line += ",datagram=";
    AppendInfluxKey(line, decode.name);
}

// A field's value as the protocol writes it.
void AppendFieldValue(std::string& line, const FieldValue& value) {
    if (const double* number = std::get_if<double>(&value)) {
        AppendShortest(line, *number);
    } else if (const bool* flag = std::get_if<bool>(&value)) {
        line += *flag ? "true" : "false";
    } else {
        AppendInfluxString(line, std::get<std::string>(value));
    }
}

// "key=value" of a field that can be written.
void AppendFieldText(std::string& line, const DatagramField& field) {
    AppendInfluxKey(line, field.key);
    line += '=';
    AppendFieldValue(line, field.value);
}

// The line without its time into `line`: measurement, tags and fields; empty
// when the datagram is not written.
void InfluxHead(std::span<const std::uint8_t> bytes, DatagramDecode& decode, std::string& line) {
    line.clear();
    decode.labels = false;  // only keys and values are written
    DescribeDatagram(bytes, decode);
    if (decode.damaged) return;
    AppendMeasurementAndTags(line, decode);
    char separator = ' ';
    for (const DatagramField& field : decode.fields) {
        if (!Writable(field)) continue;
        line += separator;
        separator = ',';
        AppendFieldText(line, field);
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

void InfluxLineWriter::WriteHead(std::span<const std::uint8_t> bytes, Last& last) {
    std::string& line = last.line;
    line.clear();
    DatagramDecode& decode = decodes_[bytes[0]];
    decode.labels = false;  // only keys and values are written
    DescribeDatagram(bytes, decode);
    if (decode.damaged) return;
    // The command byte alone names the datagram.
    if (last.measurementAndTags.empty()) AppendMeasurementAndTags(last.measurementAndTags, decode);
    line += last.measurementAndTags;
    char separator = ' ';
    std::size_t written = 0;
    for (const DatagramField& field : decode.fields) {
        if (!Writable(field)) continue;
        if (written == last.pieces.size()) last.pieces.emplace_back();
        Piece& piece = last.pieces[written++];
        if (piece.text.empty() || piece.key != field.key) {
            piece.key = field.key;
            piece.value = field.value;
            piece.text.clear();
            AppendInfluxKey(piece.text, field.key);
            piece.text += '=';
            piece.valueAt = piece.text.size();
            AppendFieldValue(piece.text, field.value);
        } else if (!SameValue(piece.value, field.value)) {
            piece.value = field.value;
            piece.text.resize(piece.valueAt);
            AppendFieldValue(piece.text, field.value);
        }
        line += separator;
        separator = ',';
        line += piece.text;
    }
    if (separator == ' ') line.clear();  // no field to write
}

const std::string& InfluxLineWriter::TimeText(std::chrono::system_clock::time_point time) {
    if (timeText_.empty() || time != time_) {
        time_ = time;
        timeText_.clear();
        AppendTime(timeText_, time);
    }
    return timeText_;
}

const std::string& InfluxLineWriter::Line(std::span<const std::uint8_t> bytes,
                                          std::chrono::system_clock::time_point time) {
    if (bytes.empty()) return none_;
    Last& last = last_[bytes[0]];
    if (!last.known ||
        !std::equal(bytes.begin(), bytes.end(), last.bytes.begin(), last.bytes.end())) {
        last.bytes.assign(bytes.begin(), bytes.end());
        WriteHead(bytes, last);
        last.headLength = last.line.size();
        last.known = true;
    }
    if (last.headLength == 0) return none_;
    last.line.resize(last.headLength);
    last.line += TimeText(time);
    return last.line;
}

}  // namespace skerrow
