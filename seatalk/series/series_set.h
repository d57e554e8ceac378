#pragma once

// The fields chosen for a plot and their series, fed with every datagram:
// a field's numbers (a flag as 0 or 1; texts are not plotted) with the time
// of the chunk that brought them. Damaged datagrams are left out.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/export/field_catalogue.h"
#include "seatalk/series/field_series.h"

namespace skerrow {

class SeriesSet {
public:
    explicit SeriesSet(std::size_t capacity = 8192) : capacity_(capacity) {}

    // Plots a field from now on; its index (the one it had when plotted before).
    std::size_t AddField(const FieldColumn& column);
    void Add(std::span<const std::uint8_t> datagram, double time);

    std::size_t Size() const { return fields_.size(); }
    const FieldColumn& Column(std::size_t index) const { return fields_[index].column; }
    const FieldSeries& Series(std::size_t index) const { return fields_[index].series; }
    // Whether the field is plotted already.
    bool Has(const FieldColumn& column) const;

private:
    struct Field {
        FieldColumn column;
        FieldSeries series;
    };
    // A command byte's last datagram and the values it gave, by field index:
    // a bus repeats most datagrams byte for byte, and those need no new decode.
    struct Last {
        std::vector<std::uint8_t> bytes;
        std::vector<std::pair<std::size_t, double>> values;
        bool known = false;
    };
    std::size_t capacity_;
    std::vector<Field> fields_;
    std::array<DatagramDecode, 256> decodes_;  // a command byte's, its memory used again
    std::array<Last, 256> last_;
};

// The vertical axes of a plot: one per unit, holding the fields in it (two
// fields in knots share one), in the order the units first appear.
struct PlotAxis {
    std::string unit;  // empty for fields without a unit
    std::vector<std::size_t> fields;
};
std::vector<PlotAxis> AxesByUnit(std::span<const FieldColumn> columns);

}  // namespace skerrow
