#include "seatalk/series/series_set.h"

#include <variant>

namespace skerrow {

std::size_t SeriesSet::AddField(const FieldColumn& column) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].column == column) return i;
    }
    const DictionaryEntry* entry = FindDictionaryEntry(column.command);
    fields_.push_back({column, FieldSeries(entry ? entry->staleAfterSeconds : 0, capacity_)});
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
    DatagramDecode& decode = decodes_[datagram[0]];
    DescribeDatagram(datagram, decode);
    if (decode.damaged) return;
    for (auto& field : fields_) {
        if (field.column.command != decode.command) continue;
        const DatagramField* value = decode.Find(field.column.key);
        if (!value) continue;
        if (const double* number = std::get_if<double>(&value->value)) {
            field.series.Add(time, *number);
        } else if (const bool* flag = std::get_if<bool>(&value->value)) {
            field.series.Add(time, *flag ? 1 : 0);
        }
    }
}

std::vector<PlotAxis> AxesByUnit(std::span<const FieldColumn> columns) {
    std::vector<PlotAxis> axes;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        PlotAxis* axis = nullptr;
        for (auto& known : axes) {
            if (known.unit == columns[i].unit) axis = &known;
        }
        if (!axis) axis = &axes.emplace_back(PlotAxis{columns[i].unit, {}});
        axis->fields.push_back(i);
    }
    return axes;
}

}  // namespace skerrow
