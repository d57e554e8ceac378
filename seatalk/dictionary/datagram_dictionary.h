#pragma once

// The datagram dictionary: for every SeaTalk command byte known, its name, its
// expected length, how soon a silent sender counts as stale, and a structured
// decode into named fields with units. It is a second view of the datagrams,
// beside the log's one-line readings (seatalk/decode/), which it never changes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skerrow {

// A number (integers too), a text (enumerations such as "starboard", names,
// hex) or a flag.
using FieldValue = std::variant<double, std::string, bool>;

struct DatagramField {
    std::string key;    // stable snake_case machine name, e.g. "depth", "apparent_wind_angle"
    std::string label;  // for people, e.g. "Depth below transducer"
    FieldValue value;
    // Short plain words: "ft", "m", "kn", "nm", "deg", "degC", "degF", "arcmin",
    // "s", "rpm", "%"; empty for counts, flags, texts and clock parts.
    std::optional<std::string> unit;
};

struct DatagramDecode {
    std::uint8_t command = 0;
    std::string_view name;  // "unknown" for a command byte the dictionary lacks
    std::vector<DatagramField> fields;
    // Present when the datagram is damaged, with the reason:
    //   "length 4, expected 5": the length does not fit the command byte. No
    //       fields then: the bytes cannot be placed.
    //   "length 6, attribute announces 5": the attribute's low nibble disagrees
    //       with the length. No fields.
    //   "complement check failed at byte 3": a byte and the complement that
    //       follows it do not add up to 0xFF. The fields are still given as the
    //       bytes read, so that a person can see what arrived; a consumer that
    //       passes values on (NMEA, alarms) must skip damaged datagrams.
    std::optional<std::string> damaged;
    // How many of `fields` the decode under way has filled. A decode used
    // again writes over the fields it holds, so that their texts keep their
    // memory (see DescribeDatagram below); it ends with exactly these.
    std::size_t filled = 0;
    // Whether the fields get their labels. A consumer that writes only keys
    // and values (the exports) clears it before its first decode and saves
    // every decode the labels' copies; the labels are then empty.
    bool labels = true;

    // The field with this key, or nullptr.
    const DatagramField* Find(std::string_view key) const;
    // The number under this key, if there is one.
    std::optional<double> Number(std::string_view key) const;
};

// Fills in the fields of a datagram whose length the entry accepts.
using DictionaryDecodeFn = void (*)(std::span<const std::uint8_t> datagram, DatagramDecode& out);

// The staleness limit of datagrams that are events (keys, alarms, set-up
// steps) or reported only on change: their silence means nothing.
inline constexpr double kNeverStale = 0;

struct DictionaryEntry {
    std::uint8_t command;
    std::string_view name;
    // Total length in bytes, command byte included. A second accepted length,
    // or 0. A length of 0 takes any length the attribute announces.
    std::uint8_t length;
    std::uint8_t otherLength;
    // Seconds of silence after which an overview shows the sender as stale:
    // about three to five send intervals for periodic data, kNeverStale for events.
    double staleAfterSeconds;
    DictionaryDecodeFn decode;

    bool AcceptsLength(std::size_t size) const;
};

// Every entry, in command byte order, each command byte once.
std::span<const DictionaryEntry> DictionaryEntries();

// The entry of a command byte, or nullptr.
const DictionaryEntry* FindDictionaryEntry(std::uint8_t command);

// The structured decode of one complete datagram (command byte first). An empty
// span gives command 0, name "unknown" and the damage "empty datagram".
DatagramDecode DescribeDatagram(std::span<const std::uint8_t> datagram);
// The same into `out`, whose memory is used again: for a consumer that
// describes every datagram of a long stream, best with one `out` per command
// byte (the same fields each time, so no text needs new memory).
void DescribeDatagram(std::span<const std::uint8_t> datagram, DatagramDecode& out);

}  // namespace skerrow
