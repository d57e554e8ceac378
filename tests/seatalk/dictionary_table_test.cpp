// The dictionary's one table, walked: every command byte of the datagram
// reference once, sane lengths and staleness, and a decode of any tail that
// neither crashes nor reads past the datagram (the sanitizer build checks the
// latter: each datagram is a vector of exactly its length).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "seatalk/dictionary/datagram_dictionary.h"

namespace skerrow {
namespace {

// Every command byte of the datagram reference, as int so that failures print numbers.
const std::set<int> kReferenceCommands{
    0x00, 0x01, 0x05, 0x10, 0x11, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
    0x30, 0x36, 0x38, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x60, 0x61, 0x65, 0x66, 0x68, 0x6C, 0x6E, 0x70, 0x80, 0x81, 0x82, 0x83, 0x84,
    0x85, 0x86, 0x87, 0x88, 0x89, 0x90, 0x91, 0x92, 0x93, 0x95, 0x97, 0x98, 0x99,
    0x9A, 0x9C, 0x9E, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA7, 0xA8, 0xAB, 0xAC, 0xAD,
};

// Datagrams whose meaning nobody has published: the overview shows their bytes.
const std::set<int> kWithoutFields{0x36, 0x60, 0x61, 0x6E, 0x81, 0x93, 0x97, 0x98, 0xA7, 0xAD};

const std::set<std::string> kUnits{"ft",   "m",      "kn", "nm",  "deg", "degC",
                                   "degF", "arcmin", "s",  "rpm", "%",   "dB"};

bool IsSnakeCase(const std::string& key) {
    if (key.empty() || !std::islower(static_cast<unsigned char>(key.front()))) return false;
    for (const char c : key) {
        if (!std::islower(static_cast<unsigned char>(c)) &&
            !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return key.back() != '_';
}

// Lengths the entry accepts: its one or two, or every length an attribute can announce.
std::vector<std::size_t> Lengths(const DictionaryEntry& entry) {
    if (entry.length == 0) return {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    if (entry.otherLength == 0) return {entry.length};
    return {entry.length, entry.otherLength};
}

void ExpectWellFormed(const DatagramDecode& decode) {
    std::set<std::string> keys;
    for (const auto& field : decode.fields) {
        EXPECT_TRUE(IsSnakeCase(field.key)) << field.key;
        EXPECT_TRUE(keys.insert(field.key).second) << "twice: " << field.key;
        EXPECT_FALSE(field.label.empty()) << field.key;
        if (field.unit) {
            EXPECT_TRUE(kUnits.contains(*field.unit)) << *field.unit;
        }
        if (const double* number = std::get_if<double>(&field.value)) {
            EXPECT_TRUE(std::isfinite(*number)) << field.key;
        } else if (const std::string* text = std::get_if<std::string>(&field.value)) {
            for (const char c : *text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << field.key;
        }
    }
}

TEST(DictionaryTable, HoldsEveryReferenceCommandOnceInOrder) {
    std::set<int> seen;
    int previous = -1;
    for (const auto& entry : DictionaryEntries()) {
        SCOPED_TRACE(testing::Message() << "command 0x" << std::hex << int{entry.command});
        EXPECT_TRUE(seen.insert(entry.command).second);
        EXPECT_GT(entry.command, previous);
        previous = entry.command;
        EXPECT_FALSE(entry.name.empty());
        EXPECT_NE(entry.decode, nullptr);
        EXPECT_EQ(FindDictionaryEntry(entry.command), &entry);
        // A datagram is 3 to 18 bytes; 0 takes the attribute's length.
        EXPECT_TRUE(entry.length == 0 || (entry.length >= 3 && entry.length <= 18));
        EXPECT_TRUE(entry.otherLength == 0 ||
                    (entry.otherLength >= 3 && entry.otherLength <= 18 &&
                     entry.otherLength != entry.length && entry.length != 0));
        EXPECT_GE(entry.staleAfterSeconds, 0);
        EXPECT_LE(entry.staleAfterSeconds, 60);
    }
    EXPECT_EQ(seen, kReferenceCommands);
}

TEST(DictionaryTable, StalenessFollowsTheSendInterval) {
    // An ST70 raises "GPS lost" after 7 s without a position.
    EXPECT_EQ(FindDictionaryEntry(0x58)->staleAfterSeconds, 7);
    // Measurements sent every second turn stale within a few seconds.
    for (const int command : {0x00, 0x10, 0x11, 0x20, 0x84, 0x89, 0x9C}) {
        const double limit =
            FindDictionaryEntry(static_cast<std::uint8_t>(command))->staleAfterSeconds;
        EXPECT_GE(limit, 3) << command;
        EXPECT_LE(limit, 5) << command;
    }
    // Keys, alarms and set-up steps are events: their silence means nothing.
    for (const int command : {0x30, 0x66, 0x68, 0x86, 0x87, 0x91, 0x92, 0x93}) {
        EXPECT_EQ(FindDictionaryEntry(static_cast<std::uint8_t>(command))->staleAfterSeconds,
                  kNeverStale)
            << command;
    }
}

TEST(DictionaryTable, AnyTailOfAnAcceptedLengthGivesFieldsOrDamage) {
    for (const auto& entry : DictionaryEntries()) {
        for (const std::size_t length : Lengths(entry)) {
            const auto announcing = static_cast<std::uint8_t>(length - 3);
            // A plain tail, then one whose attribute announces the length with
            // its high nibble clear or set.
            for (const std::uint8_t tail : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
                for (const int attribute : {-1, int{announcing}, announcing | 0xF0}) {
                    std::vector<std::uint8_t> datagram(length, tail);
                    datagram[0] = entry.command;
                    if (attribute >= 0) datagram[1] = static_cast<std::uint8_t>(attribute);
                    SCOPED_TRACE(testing::Message()
                                 << "command 0x" << std::hex << int{entry.command} << " length "
                                 << std::dec << length << " tail " << int{tail} << " attribute "
                                 << attribute);
                    const DatagramDecode decode = DescribeDatagram(datagram);
                    EXPECT_EQ(decode.command, entry.command);
                    EXPECT_EQ(decode.name, entry.name);
                    ExpectWellFormed(decode);
                    const bool announced = (datagram[1] & 0x0F) + 3u == length;
                    EXPECT_EQ(decode.damaged.has_value() && decode.damaged->starts_with("length"),
                              !announced);
                    const bool mayBeEmpty = kWithoutFields.contains(entry.command) ||
                                            (entry.command == 0x59 && length == 4) ||
                                            (entry.command == 0x9E && length == 16);
                    if (announced && !mayBeEmpty) {
                        EXPECT_FALSE(decode.fields.empty());
                    }
                }
            }
        }
    }
}

// A decode used again writes over the fields it holds, keeping texts that
// did not change; without labels it skips them. Over datagrams of every
// command byte and form, in turn and at random, one decode used for all of
// them must give what a fresh decode gives.
TEST(DictionaryTable, ADecodeUsedAgainGivesWhatAFreshOneGives) {
    std::mt19937 random(25);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::vector<std::uint8_t>> stream;
    for (int round = 0; round < 8; ++round) {
        for (const auto& entry : DictionaryEntries()) {
            for (const std::size_t length : Lengths(entry)) {
                std::vector<std::uint8_t> datagram(length);
                for (auto& b : datagram) b = static_cast<std::uint8_t>(byte(random));
                datagram[0] = entry.command;
                // Mostly announcing its length; now and then contradicting it.
                if (round % 4 != 3) {
                    datagram[1] = static_cast<std::uint8_t>((datagram[1] & 0xF0) | (length - 3));
                }
                stream.push_back(datagram);
            }
        }
    }
    std::shuffle(stream.begin(), stream.end(), random);
    DatagramDecode withLabels;
    DatagramDecode withoutLabels;
    withoutLabels.labels = false;
    for (const auto& datagram : stream) {
        const DatagramDecode fresh = DescribeDatagram(datagram);
        DescribeDatagram(datagram, withLabels);
        DescribeDatagram(datagram, withoutLabels);
        for (const DatagramDecode* used : {&withLabels, &withoutLabels}) {
            SCOPED_TRACE(testing::Message() << "command 0x" << std::hex << int{datagram[0]}
                                            << (used->labels ? " with" : " without") << " labels");
            EXPECT_EQ(used->command, fresh.command);
            EXPECT_EQ(used->name, fresh.name);
            EXPECT_EQ(used->damaged, fresh.damaged);
            ASSERT_EQ(used->fields.size(), fresh.fields.size());
            for (std::size_t i = 0; i < fresh.fields.size(); ++i) {
                const DatagramField& field = used->fields[i];
                EXPECT_EQ(field.key, fresh.fields[i].key);
                EXPECT_EQ(field.label, used->labels ? fresh.fields[i].label : "");
                EXPECT_EQ(field.value, fresh.fields[i].value) << field.key;
                EXPECT_EQ(field.unit, fresh.fields[i].unit) << field.key;
            }
        }
    }
}

TEST(DictionaryTable, UnknownCommandBytesHaveANameButNoFields) {
    for (int command = 0; command <= 0xFF; ++command) {
        if (kReferenceCommands.contains(command)) continue;
        EXPECT_EQ(FindDictionaryEntry(static_cast<std::uint8_t>(command)), nullptr);
        const std::vector<std::uint8_t> datagram{static_cast<std::uint8_t>(command), 0x01, 0x12,
                                                 0x34};
        const DatagramDecode decode = DescribeDatagram(datagram);
        EXPECT_EQ(decode.command, command);
        EXPECT_EQ(decode.name, "unknown");
        EXPECT_TRUE(decode.fields.empty());
        EXPECT_FALSE(decode.damaged.has_value()) << *decode.damaged;
    }
}

TEST(DictionaryTable, TooShortOrSelfContradictingDatagramsAreDamaged) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* damaged;
    } cases[] = {
        {{}, "empty datagram"},
        {{0x00}, "length 1, expected 5"},
        {{0x00, 0x02}, "length 2, expected 5"},
        {{0xA5, 0x57}, "length 2, expected 3 to 18"},
        {std::vector<std::uint8_t>(19, 0xAD), "length 19, expected 3 to 18"},
        {{0x42, 0x00}, "length 2, expected 3 to 18"},
        {{0x81, 0x01, 0x00, 0x00, 0x00}, "length 5, expected 4 or 3"},
        {{0x00, 0x03, 0x00, 0x10, 0x00}, "length 5, attribute announces 6"},
        {{0xA5, 0x74, 0x07, 0x08, 0x0A, 0x00}, "length 6, attribute announces 7"},
        {{0x42, 0x02, 0x00}, "length 3, attribute announces 5"},
    };
    for (const auto& c : cases) {
        const DatagramDecode decode = DescribeDatagram(c.bytes);
        EXPECT_EQ(decode.damaged, std::optional<std::string>(c.damaged));
        EXPECT_TRUE(decode.fields.empty());
    }
}

}  // namespace
}  // namespace skerrow
