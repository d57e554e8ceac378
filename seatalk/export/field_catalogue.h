#pragma once

// Every field the datagram dictionary can give, as columns for a table:
// "0x00.depth_m [m]" names field depth_m of command byte 0x00 in metres.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skerrow {

struct FieldColumn {
    std::uint8_t command = 0;
    std::string key;   // the field's JSON name
    std::string unit;  // empty for counts, flags and texts
    bool operator==(const FieldColumn&) const = default;
};

// "0x00.depth_m [m]", or "0x54.time" for a field without a unit.
std::string ColumnName(const FieldColumn& column);

// Every field of every dictionary entry, in command byte order and, within a
// command byte, in the order its decode gives them. Found by decoding each
// entry's datagram at every value of its attribute byte, so that the fields of
// every form (the GPS detail's sub-forms, for one) are listed.
std::span<const FieldColumn> FieldCatalogue();

// A field's name for people, "Depth below transducer"; its JSON name when
// the catalogue lacks it.
std::string FieldLabel(const FieldColumn& column);

// The columns a --fields list names: "depth_m,awa" (a JSON name: every
// datagram that has it, in command byte order) and "0x00.depth_m" (one
// datagram's field), separated by commas, in the order given, each column
// once. Empty with a message for the user when a name is not known.
std::optional<std::vector<FieldColumn>> SelectFields(std::string_view list, std::string& error);

// Orders columns as the catalogue does; columns it lacks go last, in the
// order given.
void SortAsCatalogue(std::vector<FieldColumn>& columns);

}  // namespace skerrow
