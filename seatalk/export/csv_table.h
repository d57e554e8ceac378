#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/export/field_catalogue.h"

namespace skerrow {

// Decoded fields as an RFC 4180 table (CR LF line ends, cells quoted where
// they hold a comma, a quote or a line break):
//   time,0x00.depth_m [m],0x10.awa [deg]
//   2026-12-15T10:00:00Z,3.71856,
// A header row, then a row for every interval in which a chosen field was
// heard, with the newest value of each field in it and an empty cell for one
// not heard there. Intervals are counted from 1970 in UTC, so that one-second
// rows fall on whole seconds; the first column is the interval's start.
// Damaged datagrams are left out.
class CsvTable {
public:
    CsvTable(std::vector<FieldColumn> columns, std::chrono::microseconds every);

    void Add(std::span<const std::uint8_t> datagram, std::chrono::system_clock::time_point time);
    // Writes the last row.
    void Finish();

    // The text so far (the header from the start); the caller takes and
    // clears it.
    std::string& Text() { return text_; }

private:
    struct Slot {
        std::string key;
        std::size_t column;
        // Where the field was in the last decode (a datagram's fields come
        // in the same order each time), and whether it was there at all.
        std::size_t hint = 0;
        bool found = false;
    };
    // A command byte's columns and its last datagram: a bus repeats most
    // datagrams byte for byte, and those need no new decode.
    struct Command {
        std::vector<Slot> fieldSlots;  // not "slots": a Qt keyword where Qt is included
        std::vector<std::uint8_t> bytes;
        bool known = false;
        bool anyFound = false;  // whether the last datagram had a field of a column
    };
    void WriteRow();

    std::vector<FieldColumn> columns_;
    std::array<Command, 256> commands_;
    std::array<DatagramDecode, 256> decodes_;  // a command byte's, its memory used again
    std::chrono::microseconds every_;
    bool wholeSeconds_;
    std::optional<std::int64_t> interval_;  // the one the current row is for
    // Each column's newest value in the current interval, and its cell: the
    // text is made when a row is written, and only when the value differs
    // from the one it was made of (a depth's alarms, a position's hemisphere
    // seldom change). Only the datagrams of a column's own command byte
    // write it.
    std::vector<FieldValue> values_;
    std::vector<std::string> cells_;
    std::vector<std::optional<FieldValue>> cellValues_;
    std::vector<std::uint8_t> heard_;  // bytes rather than bits: set for every field of a datagram
    std::string text_;
};

// The columns of every field heard (the first pass over a file when no
// --fields were given), in the catalogue's order.
class CsvColumnSurvey {
public:
    void Add(std::span<const std::uint8_t> datagram);
    std::vector<FieldColumn> Columns() const;

private:
    // By command byte, so that a datagram is checked against its own fields.
    std::array<std::vector<FieldColumn>, 256> heard_;
    // Each command byte's last datagram: one repeated byte for byte adds
    // nothing new.
    std::array<std::vector<std::uint8_t>, 256> last_;
    std::array<DatagramDecode, 256> decodes_;
    // Command bytes of which every field the catalogue lists has been heard:
    // their datagrams can add nothing more and are not decoded again.
    std::array<bool, 256> complete_{};
};

// A cell as RFC 4180 writes it: in double quotes, doubling those inside,
// when it holds a comma, a double quote, CR or LF; else as it is.
void AppendCsvCell(std::string& out, std::string_view cell);

}  // namespace skerrow
