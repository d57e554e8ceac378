#pragma once

// Checks shared by the dictionary's family tests: a datagram, the fields it
// must decode to, and its damage if any.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "seatalk/dictionary/datagram_dictionary.h"

namespace skerrow::dictionary_test {

struct Expected {
    std::string key;
    FieldValue value;
    std::optional<std::string> unit = std::nullopt;  // checked when given
};

struct ExampleCase {
    std::vector<std::uint8_t> bytes;
    std::vector<Expected> fields;
    std::optional<std::string> damaged = std::nullopt;
};

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const auto b : bytes) {
        static const char* digits = "0123456789ABCDEF";
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

// The datagram decodes to at least the expected fields (values and, where
// given, units), with the expected damage. One byte more or less than the
// entry accepts makes it damaged by length, without fields.
inline void ExpectExamples(const std::vector<ExampleCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        const DatagramDecode decode = DescribeDatagram(c.bytes);
        const DictionaryEntry* entry = FindDictionaryEntry(c.bytes.at(0));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(decode.command, c.bytes[0]);
        EXPECT_EQ(decode.name, entry->name);
        EXPECT_EQ(decode.damaged, c.damaged);
        for (const auto& expected : c.fields) {
            const DatagramField* field = decode.Find(expected.key);
            ASSERT_NE(field, nullptr) << "no field " << expected.key;
            if (const double* number = std::get_if<double>(&expected.value)) {
                ASSERT_TRUE(std::holds_alternative<double>(field->value)) << expected.key;
                EXPECT_NEAR(std::get<double>(field->value), *number, 1e-9) << expected.key;
            } else {
                EXPECT_EQ(field->value, expected.value) << expected.key;
            }
            if (expected.unit) {
                EXPECT_EQ(field->unit, expected.unit) << expected.key;
            }
        }

        for (const std::size_t size : {c.bytes.size() - 1, c.bytes.size() + 1}) {
            if (entry->AcceptsLength(size)) continue;
            std::vector<std::uint8_t> resized = c.bytes;
            resized.resize(size, 0x00);
            // The attribute agrees with the new length: only the entry objects.
            resized[1] = static_cast<std::uint8_t>((resized[1] & 0xF0) | ((size - 3) & 0x0F));
            const DatagramDecode wrong = DescribeDatagram(resized);
            ASSERT_TRUE(wrong.damaged.has_value()) << Hex(resized);
            EXPECT_TRUE(wrong.damaged->starts_with("length " + std::to_string(size) +
                                                   ", expected " + std::to_string(entry->length)))
                << *wrong.damaged;
            EXPECT_TRUE(wrong.fields.empty());
        }
    }
}

}  // namespace skerrow::dictionary_test
