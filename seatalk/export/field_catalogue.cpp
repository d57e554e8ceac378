/*
 * Builds the list of known fields by decoding made-up datagrams for the dictionary's entries, and
 * answers questions about columns from it. ProbeEntry feeds AddOnce, and BuiltCatalogue keeps the
 * result with its labels for the rest of the run. Selecting, sorting and labelling columns all
 * search that one list, so the first of these calls pays for the probing.
 */
#include "seatalk/export/field_catalogue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "seatalk/dictionary/datagram_dictionary.h"

namespace skerrow {
namespace {

// Columns are added a command byte after the other, so a new one is
// compared with those of its own command byte at the end only.
void AddOnce(std::vector<FieldColumn>& columns, FieldColumn column) {
    // The search from the end stops at the first other command byte, so a command byte's columns
    // must be added in one run. The key alone decides, so the unit met first is the one kept.
    for (auto known = columns.rbegin(); known != columns.rend(); ++known) {
        if (known->command != column.command) break;
        if (known->key == column.key) return;
    }
    columns.push_back(std::move(column));
}

// The fields of one entry over every attribute byte, with the other bytes
// all clear, all set and alternating (some forms are told apart by a later
// byte's bits or range).
void ProbeEntry(const DictionaryEntry& entry, std::vector<FieldColumn>& columns,
                std::vector<std::string>& labels) {
    // The fill values matter as much as the attribute: a field that shows up under just one of
    // them is still listed, because the results of all three passes are merged.
    for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0x55}, std::uint8_t{0xFF}}) {
        for (unsigned attribute = 0; attribute < 256; ++attribute) {
            // A datagram's length is the attribute's low nibble plus three.
            const std::size_t size = (attribute & 0x0Fu) + 3;
            if (!entry.AcceptsLength(size)) continue;
            // The low nibble is at most 15, so 18 bytes hold the longest datagram.
            std::array<std::uint8_t, 18> bytes{};
            // The fill has to come before the command and attribute bytes, which it would
            // overwrite.
            bytes.fill(fill);
            bytes[0] = entry.command;
            bytes[1] = static_cast<std::uint8_t>(attribute);
            const DatagramDecode decode = DescribeDatagram(std::span(bytes.data(), size));
            for (const auto& field : decode.fields) {
                const std::size_t before = columns.size();
                AddOnce(columns, {entry.command, field.key, field.unit.value_or("")});
                // A label is added only when AddOnce took the column, which keeps labels[i] the
                // name of columns[i].
                if (columns.size() > before) labels.push_back(field.label);
            }
        }
    }
}

// The columns, and beside them each one's name for people.
struct Catalogue {
    std::vector<FieldColumn> columns;
    std::vector<std::string> labels;
};

const Catalogue& BuiltCatalogue() {
    // A function-local static is built once, at the first call, even with several threads. It is
    // not changed afterwards, so the spans and references handed out stay valid.
    static const Catalogue catalogue = [] {
        Catalogue built;
        for (const auto& entry : DictionaryEntries())
            ProbeEntry(entry, built.columns, built.labels);
        return built;
    }();
    return catalogue;
}

std::string_view Trimmed(std::string_view text) {
    // The cast is needed because std::isspace is undefined for a negative char, which a byte above
    // 127 can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0x00.depth_m" -> command 0x00 and the key; nullopt for a bare name.
std::optional<std::pair<std::uint8_t, std::string_view>> CommandAndKey(std::string_view name) {
    // Six characters are the shortest full name, "0x00." and one for the key. The size is tested
    // first so that the indexing stays in range.
    if (name.size() < 6 || name[0] != '0' || (name[1] != 'x' && name[1] != 'X') || name[4] != '.') {
        return std::nullopt;
    }
    const int high = HexDigit(name[2]);
    const int low = HexDigit(name[3]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "0x54.time" the digits 5 and 4 give 5 * 16 + 4 = 84, and the key is "time". The key is a
    // view into the caller's text, not a copy.
    return std::pair{static_cast<std::uint8_t>(high * 16 + low), name.substr(5)};
}

}  // namespace

std::string ColumnName(const FieldColumn& column) {
    char prefix[8];
    // "0x54." takes five characters and the terminator, so eight are enough for any command byte.
    std::snprintf(prefix, sizeof prefix, "0x%02X.", column.command);
    std::string name = prefix + column.key;
    if (!column.unit.empty()) name += " [" + column.unit + "]";
    return name;
}

std::string FieldLabel(const FieldColumn& column) {
    const Catalogue& catalogue = BuiltCatalogue();
    for (std::size_t i = 0; i < catalogue.columns.size(); ++i) {
        if (catalogue.columns[i].command == column.command &&
            catalogue.columns[i].key == column.key) {
            return catalogue.labels[i];
        }
    }
    return column.key;
}

std::span<const FieldColumn> FieldCatalogue() {
    const std::vector<FieldColumn>& catalogue = BuiltCatalogue().columns;
    return catalogue;
}

// Takes one name at a time up to the next comma, with spaces around it ignored. An empty list or a
// trailing comma leaves an empty name and is refused. On failure the columns chosen so far are
// dropped.
std::optional<std::vector<FieldColumn>> SelectFields(std::string_view list, std::string& error) {
    std::vector<FieldColumn> chosen;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view name = Trimmed(list.substr(0, comma));
        if (name.empty()) {
            error = "--fields: an empty field name";
            return std::nullopt;
        }
        const auto commandAndKey = CommandAndKey(name);
        bool found = false;
        // The loop goes on after a match, because a bare name may belong to several command bytes.
        for (const auto& column : FieldCatalogue()) {
            const bool match = commandAndKey ? column.command == commandAndKey->first &&
                                                   column.key == commandAndKey->second
                                             : column.key == name;
            if (!match) continue;
            found = true;
            // With "0x00.depth_m,depth_m" the first name fixes the column's place, and the second
            // adds just the matches not yet chosen.
            if (std::find(chosen.begin(), chosen.end(), column) == chosen.end()) {
                chosen.push_back(column);
            }
        }
        if (!found) {
            error = "--fields: no datagram has a field " + std::string(name);
            return std::nullopt;
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return chosen;
}

void SortAsCatalogue(std::vector<FieldColumn>& columns) {
    const auto catalogue = FieldCatalogue();
    const auto rank = [&](const FieldColumn& column) {
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            if (catalogue[i].command == column.command && catalogue[i].key == column.key) return i;
        }
        // One past the last catalogue index, so unlisted columns sort behind the listed ones; the
        // stable sort keeps their order among themselves.
        return catalogue.size();
    };
    std::stable_sort(columns.begin(), columns.end(),
                     [&](const FieldColumn& a, const FieldColumn& b) { return rank(a) < rank(b); });
}

}  // namespace skerrow
