// InfluxDB line protocol: the line of a datagram, the protocol's escapes,
// and what is never written.
#include "seatalk/output/influx_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/output/line_formatter.h"
#include "seatalk/simulate/bus_generator.h"

namespace skerrow {
namespace {

using namespace std::chrono;

const auto kAt = sys_days(year(2026) / 5 / 1) + hours(12) + milliseconds(250);

TEST(InfluxLine, NumbersAsFloatsFlagsAsBooleansTextsQuotedTimeInNanoseconds) {
    // Depth 31.9 ft, shallow alarm on.
    EXPECT_EQ(InfluxLine(std::vector<std::uint8_t>{0x00, 0x02, 0x61, 0x3F, 0x01}, kAt),
              "seatalk,command=0x00,datagram=Depth\\ below\\ transducer depth=31.9,"
              "depth_m=9.72312,anchor_alarm=false,display_metric=true,"
              "transducer_defective=false,deep_alarm=false,shallow_alarm=true "
              "1777636800250000000\n");
    // A name with a comma; a text field with a quote and a backslash-free
    // comma, which a string value keeps.
    const std::vector<std::uint8_t> destination{0xA1, 0x0D, 0x49, 0x49, 'W', 'P', '0', '1',
                                                'A',  ',',  'B',  '"',  'C', 0,   0,   0};
    EXPECT_EQ(InfluxLine(destination, kAt),
              "seatalk,command=0xA1,datagram=Destination\\ waypoint\\ info "
              "waypoint_id=\"WP01\",waypoint_name=\"A,B\\\"C\",record=\"only\" "
              "1777636800250000000\n");
}

TEST(InfluxLine, NoFieldNamedTimeWhichInfluxDbWouldDrop) {
    // 09:58:32 UTC.
    EXPECT_EQ(InfluxLine(std::vector<std::uint8_t>{0x54, 0x01, 0xEA, 0x09}, kAt),
              "seatalk,command=0x54,datagram=UTC\\ time hour=9,minute=58,second=32 "
              "1777636800250000000\n");
}

TEST(InfluxLine, EscapesAsTheProtocolSays) {
    struct Case {
        void (*append)(std::string&, std::string_view);
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {AppendInfluxKey, "a b,c=d", "a\\ b\\,c\\=d"},
        {AppendInfluxKey, "plain_key", "plain_key"},
        {AppendInfluxMeasurement, "a b,c=d", "a\\ b\\,c=d"},
        {AppendInfluxString, "say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {AppendInfluxString, "a, b=c", "\"a, b=c\""},
    };
    for (const auto& c : cases) {
        std::string out;
        c.append(out, c.text);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(InfluxLine, NothingForDamagedUnknownOrEmptyDatagrams) {
    const std::vector<std::vector<std::uint8_t>> never{
        {0x00, 0x01, 0x60, 0x3F},                                // a byte short
        {0x85, 0x06, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0xF1},  // complement fails
        {0xF7, 0x00, 0x12},                                      // unknown command byte
        {0x36, 0x00, 0x01},                                      // cancel MOB: no fields
        {},
    };
    for (const auto& bytes : never) EXPECT_EQ(InfluxLine(bytes, kAt), "") << bytes.size();

    // The formatter sends nothing for them either, and a line for the rest.
    std::vector<std::string> lines;
    LineFormatter formatter(LineFormat::Influx,
                            [&](const std::string& line) { lines.push_back(line); });
    formatter.SetTime(kAt);
    for (const auto& bytes : never) formatter.OnDatagram(bytes);
    formatter.OnDatagram(std::vector<std::uint8_t>{0x00, 0x02, 0x60, 0x3F, 0x01});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("seatalk,command=0x00,")) << lines[0];
}

// The writer keeps each command byte's last line and the text of each field;
// whatever it keeps, every line must be the one InfluxLine makes afresh.
TEST(InfluxLine, TheWriterOverAStreamGivesEveryLineAsMadeAfresh) {
    std::vector<std::vector<std::uint8_t>> stream{
        {0x27, 0x01, 0x64, 0x01},                    // water 25.6 degC
        {0x27, 0x01, 0xFF, 0xFF},                    // no sensor: another field in the first place
        {0x27, 0x01, 0x64, 0x01},                    // the temperature again
        {0x27, 0x01, 0x64},                          // damaged: a byte short
        {0x27, 0x01, 0x64, 0x01},                    // the same as the last good one
        {0x58, 0x05, 0, 0, 0, 0, 0, 0},              // 0 N, 0 W: latitude 0, longitude -0
        {0x58, 0x15, 0, 0, 0, 0, 0, 0},              // 0 S: latitude -0
        {0x58, 0x25, 0, 0, 0, 0, 0, 0},              // 0 N, 0 E: both 0
        {0x58, 0x25, 0, 0, 0, 0, 0, 0},              // repeated byte for byte
        {0x26, 0x04, 0x64, 0x00, 0x0A, 0x00, 0x00},  // average speed
        {0x26, 0x04, 0x64, 0x00, 0x0A, 0x00, 0x80},  // second sensor in its place
    };
    BusGenerator generator(1);
    for (int second = 0; second < 300; ++second) {
        for (auto& datagram : generator.NextSecond()) stream.push_back(std::move(datagram.bytes));
    }
    InfluxLineWriter writer;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const auto at = kAt + seconds(i / 40);
        ASSERT_EQ(writer.Line(stream[i], at), InfluxLine(stream[i], at)) << "datagram " << i;
    }
}

// InfluxDB refuses a point whose field has another type than the same field
// of the measurement had before: across all datagrams (one measurement), a
// field name must always be a number, always a text or always a flag.
TEST(InfluxLine, EachFieldNameHasOneTypeInEveryDatagram) {
    std::map<std::string, std::set<std::size_t>> types;
    std::map<std::string, std::string> where;
    for (const auto& entry : DictionaryEntries()) {
        for (const int fill : {0x00, 0x55, 0xFF}) {
            for (unsigned attribute = 0; attribute < 256; ++attribute) {
                const std::size_t size = (attribute & 0x0Fu) + 3;
                if (!entry.AcceptsLength(size)) continue;
                std::array<std::uint8_t, 18> bytes{};
                bytes.fill(static_cast<std::uint8_t>(fill));
                bytes[0] = entry.command;
                bytes[1] = static_cast<std::uint8_t>(attribute);
                for (const auto& field : DescribeDatagram(std::span(bytes.data(), size)).fields) {
                    types[field.key].insert(field.value.index());
                    where[field.key] += std::string(entry.name) + "; ";
                }
            }
        }
    }
    ASSERT_GT(types.size(), 100u);
    for (const auto& [key, kinds] : types) EXPECT_EQ(kinds.size(), 1u) << key << ": " << where[key];
}

}  // namespace
}  // namespace skerrow
