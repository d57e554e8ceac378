/*
 * Turns datagrams into table rows by time interval, and surveys datagrams for the columns they can
 * fill. CsvTable::Add finds the slots of the datagram's command byte, decodes if the bytes
 * changed, closes the pending row when the interval differs, then stores values and heard marks.
 * WriteRow makes cells from these and clears the marks. Finish must follow the last Add, or the
 * pending row is lost.
 */
#include "seatalk/export/csv_table.h"

#include <algorithm>
#include <variant>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/output/json_lines.h"
#include "seatalk/output/value_text.h"

namespace skerrow {
namespace {

// Rounds towards minus infinity where C++ division rounds towards zero, so that a time before 1970
// falls in the interval that starts before it: -1 over 1000000 gives -1, not 0. b must not be
// zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

void AppendValue(std::string& out, const FieldValue& value) {
    if (const double* number = std::get_if<double>(&value)) {
        AppendShortest(out, *number);
    } else if (const bool* flag = std::get_if<bool>(&value)) {
        out += *flag ? "true" : "false";
    } else {
        AppendCsvCell(out, std::get<std::string>(value));
    }
}

}  // namespace

void AppendCsvCell(std::string& out, std::string_view cell) {
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += cell;
        return;
    }
    out += '"';
    for (const char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// An interval of zero or less becomes one second, which also keeps Add from dividing by zero. The
// sizes are read from columns_ because the parameter has been moved from by then.
CsvTable::CsvTable(std::vector<FieldColumn> columns, std::chrono::microseconds every)
    : columns_(std::move(columns)),
      every_(every.count() > 0 ? every : std::chrono::seconds(1)),
      wholeSeconds_(every_.count() % 1000000 == 0),
      values_(columns_.size()),
      cells_(columns_.size()),
      cellValues_(columns_.size()),
      heard_(columns_.size(), 0) {
    text_ += "time";
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        commands_[columns_[i].command].fieldSlots.push_back({columns_[i].key, i});
        text_ += ',';
        AppendCsvCell(text_, ColumnName(columns_[i]));
    }
    text_ += "\r\n";
}

void CsvTable::Add(std::span<const std::uint8_t> datagram,
                   std::chrono::system_clock::time_point time) {
    if (datagram.empty()) return;
    Command& command = commands_[datagram[0]];
    // A command byte without a column leaves here, before it can close a row or cost a decode.
    if (command.fieldSlots.empty()) return;
    DatagramDecode& decode = decodes_[datagram[0]];
    // A datagram equal to its command byte's last one left its values in
    // place already.
    const bool changed = !command.known || !std::equal(datagram.begin(), datagram.end(),
                                                       command.bytes.begin(), command.bytes.end());
    if (changed) {
        command.bytes.assign(datagram.begin(), datagram.end());
        command.known = true;
        // Cleared first, so that a damaged datagram leaves no field found and its exact repeats
        // stop at the check below.
        command.anyFound = false;
        decode.labels = false;  // only keys and values are written
        DescribeDatagram(datagram, decode);
        for (Slot& slot : command.fieldSlots) {
            slot.found = false;
            if (decode.damaged) continue;
            const DatagramField* field =
                slot.hint < decode.fields.size() && decode.fields[slot.hint].key == slot.key
                    ? &decode.fields[slot.hint]
                    : decode.Find(slot.key);
            if (!field) continue;
            // The index is the first guess for the next decode and is also used below to read the
            // value from this one.
            slot.hint = static_cast<std::size_t>(field - decode.fields.data());
            slot.found = true;
            command.anyFound = true;
        }
    }
    if (!command.anyFound) return;
    const std::int64_t micros =
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    const std::int64_t interval = FloorDiv(micros, every_.count());
    // The pending row must go out before the new values are stored, or they would appear in it.
    // With one-second rows, 10.4 s is interval 10 and 11.0 s is interval 11, so the second
    // datagram writes the row for 10 s. A step back in time closes a row too.
    if (interval_ && *interval_ != interval) WriteRow();
    interval_ = interval;
    for (const Slot& slot : command.fieldSlots) {
        if (!slot.found) continue;
        if (changed) values_[slot.column] = decode.fields[slot.hint].value;
        heard_[slot.column] = 1;
    }
}

void CsvTable::Finish() {
    if (interval_) WriteRow();
}

void CsvTable::WriteRow() {
    std::string time = Iso8601Utc(std::chrono::system_clock::time_point(
        std::chrono::microseconds(*interval_ * every_.count())));
    // Index 19 is just past the seconds: 2026-12-15T10:00:00.000Z becomes 2026-12-15T10:00:00Z.
    if (wholeSeconds_) time.erase(19, 4);  // ".000"
    text_ += time;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        text_ += ',';
        if (!heard_[i]) continue;
        heard_[i] = 0;
        std::optional<FieldValue>& written = cellValues_[i];
        if (!written || !SameValue(*written, values_[i])) {
            written = values_[i];
            cells_[i].clear();
            AppendValue(cells_[i], values_[i]);
        }
        text_ += cells_[i];
    }
    text_ += "\r\n";
    // With no interval pending, a second Finish adds no row.
    interval_.reset();
}

void CsvColumnSurvey::Add(std::span<const std::uint8_t> datagram) {
    if (datagram.empty() || complete_[datagram[0]]) return;
    auto& last = last_[datagram[0]];
    if (std::equal(datagram.begin(), datagram.end(), last.begin(), last.end())) return;
    // Stored before the damage check, so that repeats of a damaged datagram are skipped as well.
    last.assign(datagram.begin(), datagram.end());
    DatagramDecode& decode = decodes_[datagram[0]];
    decode.labels = false;  // only keys and values are written
    DescribeDatagram(datagram, decode);
    if (decode.damaged) return;
    auto& heard = heard_[decode.command];
    const std::size_t before = heard.size();
    for (std::size_t i = 0; i < decode.fields.size(); ++i) {
        // The same key at the same index settles it without a search; otherwise the whole list is
        // searched, so a form with another field order adds no duplicates.
        const DatagramField& field = decode.fields[i];
        // Most datagrams give the fields of the first one, in its order.
        if (i < heard.size() && heard[i].key == field.key) continue;
        bool known = false;
        for (const auto& column : heard) {
            if (column.key == field.key) {
                known = true;
                break;
            }
        }
        if (!known) heard.push_back({decode.command, field.key, field.unit.value_or("")});
    }
    // The catalogue is compared again only after a field was added, since nothing else can make
    // the set complete.
    if (heard.size() == before) return;
    bool every = true;
    for (const FieldColumn& listed : FieldCatalogue()) {
        if (listed.command != decode.command) continue;
        every = std::any_of(heard.begin(), heard.end(),
                            [&](const FieldColumn& column) { return column.key == listed.key; });
        if (!every) break;
    }
    complete_[decode.command] = every;
}

std::vector<FieldColumn> CsvColumnSurvey::Columns() const {
    std::vector<FieldColumn> columns;
    for (const auto& heard : heard_) columns.insert(columns.end(), heard.begin(), heard.end());
    SortAsCatalogue(columns);
    return columns;
}

}  // namespace skerrow
