/*
 * Routes each datagram to the series of the fields that share its command byte. It is decoded only
 * when its bytes differ from the last one of that command; otherwise the values kept from then are
 * added again at the new time. Those values refer to fields by index, which holds because fields
 * are only appended.
 */
#include "seatalk/series/series_set.h"

#include <algorithm>
#include <variant>

namespace skerrow {

std::size_t SeriesSet::AddField(const FieldColumn& column) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].column == column) return i;
    }
    const DictionaryEntry* entry = FindDictionaryEntry(column.command);
    // A command without a dictionary entry gets the limit 0, so its silences are not marked as
    // gaps.
    fields_.push_back({column, FieldSeries(entry ? entry->staleAfterSeconds : 0, capacity_)});
    // The last datagram of its command byte gave no value for it yet.
    last_[column.command].known = false;
    return fields_.size() - 1;
}

bool SeriesSet::Has(const FieldColumn& column) const {
    for (const auto& field : fields_) {
        if (field.column == column) return true;
    }
    return false;
}

void SeriesSet::Add(std::span<const std::uint8_t> datagram, double time) {
    if (datagram.empty()) return;
    bool wanted = false;
    for (const auto& field : fields_) wanted = wanted || field.column.command == datagram[0];
    if (!wanted) return;
    Last& last = last_[datagram[0]];
    // `known` is tested apart from the bytes because AddField clears it while the old bytes stay.
    if (!last.known ||
        !std::equal(datagram.begin(), datagram.end(), last.bytes.begin(), last.bytes.end())) {
        last.bytes.assign(datagram.begin(), datagram.end());
        // Emptied before the decode, so a damaged datagram leaves no values and its repeats add
        // nothing, without being decoded again.
        last.values.clear();
        last.known = true;
        DatagramDecode& decode = decodes_[datagram[0]];
        DescribeDatagram(datagram, decode);
        if (decode.damaged) return;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].column.command != decode.command) continue;
            const DatagramField* value = decode.Find(fields_[i].column.key);
            if (!value) continue;
            if (const double* number = std::get_if<double>(&value->value)) {
                last.values.emplace_back(i, *number);
            } else if (const bool* flag = std::get_if<bool>(&value->value)) {
                last.values.emplace_back(i, *flag ? 1 : 0);
            }
        }
    }
    for (const auto& [index, value] : last.values) fields_[index].series.Add(time, value);
}

std::vector<PlotAxis> AxesByUnit(std::span<const FieldColumn> columns) {
    std::vector<PlotAxis> axes;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        PlotAxis* axis = nullptr;
        for (auto& known : axes) {
            if (known.unit == columns[i].unit) axis = &known;
        }
        // The pointer is used before another emplace_back can move the axes. Units kn, m, kn give
        // two axes, with fields {0, 2} and {1}.
        if (!axis) axis = &axes.emplace_back(PlotAxis{columns[i].unit, {}});
        axis->fields.push_back(i);
    }
    return axes;
}

}  // namespace skerrow
