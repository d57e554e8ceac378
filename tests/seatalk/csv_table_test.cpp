// The CSV export: the header, one row per interval with the newest value of
// each field, empty cells, escaping, the day rolling over, damage left out.
#include "seatalk/export/csv_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/simulate/encoders.h"

namespace skerrow {
namespace {

using namespace std::chrono;
using Time = system_clock::time_point;

Time At(int hour, int minute, double second, int day = 15) {
    return sys_days(year(2026) / 12 / day) + hours(hour) + minutes(minute) +
           duration_cast<microseconds>(duration<double>(second));
}

const FieldColumn kDepthMetres{0x00, "depth_m", "m"};
const FieldColumn kWindAngle{0x10, "apparent_wind_angle", "deg"};
const FieldColumn kWindSide{0x10, "apparent_wind_side", ""};

struct Heard {
    Time at;
    DatagramVector bytes;
};

std::string Table(std::vector<FieldColumn> columns, microseconds every,
                  const std::vector<Heard>& heard) {
    CsvTable table(std::move(columns), every);
    for (const auto& h : heard) table.Add(h.bytes, h.at);
    table.Finish();
    return table.Text();
}

TEST(CsvTable, RowsPerIntervalWithTheNewestValueAndEmptyCells) {
    // 10:00:00 depth 10 ft then 20 ft and wind 30 deg; 10:00:01 nothing;
    // 10:00:02 wind only; 10:00:03.9 depth only.
    const std::vector<Heard> heard{
        {At(10, 0, 0.1), EncodeDepth00(10)}, {At(10, 0, 0.5), EncodeApparentWindAngle10(30)},
        {At(10, 0, 0.9), EncodeDepth00(20)}, {At(10, 0, 2.0), EncodeApparentWindAngle10(300)},
        {At(10, 0, 3.9), EncodeDepth00(5)},
    };
    EXPECT_EQ(Table({kDepthMetres, kWindAngle, kWindSide}, seconds(1), heard),
              "time,0x00.depth_m [m],0x10.apparent_wind_angle [deg],0x10.apparent_wind_side\r\n"
              "2026-12-15T10:00:00Z,6.096,30,starboard\r\n"
              "2026-12-15T10:00:02Z,,300,port\r\n"
              "2026-12-15T10:00:03Z,1.524,,\r\n");
    // Intervals of 2.5 s fall on multiples of 2.5 s since 1970 and carry
    // milliseconds.
    EXPECT_EQ(Table({kDepthMetres}, milliseconds(2500), heard),
              "time,0x00.depth_m [m]\r\n"
              "2026-12-15T10:00:00.000Z,6.096\r\n"
              "2026-12-15T10:00:02.500Z,1.524\r\n");
    // A column heard nowhere stays a header with empty cells; a table with
    // nothing heard is its header.
    EXPECT_EQ(Table({kDepthMetres}, seconds(1), {}), "time,0x00.depth_m [m]\r\n");
}

TEST(CsvTable, RowsRunOverMidnightAndTheYearsEnd) {
    const std::vector<Heard> heard{
        {At(23, 59, 59.5, 31), EncodeDepth00(10)},
        {At(0, 0, 0.2, 32), EncodeDepth00(20)},  // 2027-01-01
    };
    EXPECT_EQ(Table({kDepthMetres}, seconds(60), heard),
              "time,0x00.depth_m [m]\r\n"
              "2026-12-31T23:59:00Z,3.048\r\n"
              "2027-01-01T00:00:00Z,6.096\r\n");
}

TEST(CsvTable, DamagedDatagramsAreLeftOut) {
    // 0x85 with byte 8 not the complement of byte 6.
    const DatagramVector complementBroken{0x85, 0x06, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0xF1};
    const FieldColumn crossTrack{0x85, "cross_track_error", "nm"};
    const std::vector<Heard> heard{
        {At(10, 0, 0), {0x00, 0x01, 0x60, 0x3F}},  // a depth a byte short
        {At(10, 0, 1), complementBroken},
        {At(10, 0, 2), EncodeDepth00(10)},
    };
    EXPECT_EQ(Table({kDepthMetres, crossTrack}, seconds(1), heard),
              "time,0x00.depth_m [m],0x85.cross_track_error [nm]\r\n"
              "2026-12-15T10:00:02Z,3.048,\r\n");
}

// A cell is written anew only when its value changes; a value that comes
// back, a field its datagram no longer has and zero's sign must still show.
TEST(CsvTable, CellsFollowTheirValuesThroughRepeatsAndChangingForms) {
    const FieldColumn temperature{0x27, "water_temperature", "degC"};
    const FieldColumn noSensor{0x27, "no_sensor", ""};
    const FieldColumn latitude{0x58, "latitude", "deg"};
    const DatagramVector water{0x27, 0x01, 0x64, 0x01};  // 25.6 degC
    const DatagramVector north{0x58, 0x05, 0, 0, 0, 0, 0, 0};
    const DatagramVector south{0x58, 0x15, 0, 0, 0, 0, 0, 0};
    const std::vector<Heard> heard{
        {At(10, 0, 0.1), water},
        {At(10, 0, 0.2), north},
        {At(10, 0, 1.1), {0x27, 0x01, 0xFF, 0xFF}},  // no sensor
        {At(10, 0, 1.2), south},
        {At(10, 0, 2.1), water},
        {At(10, 0, 2.2), north},
        {At(10, 0, 3.1), north},               // repeated byte for byte
        {At(10, 0, 3.2), {0x27, 0x01, 0x64}},  // damaged: a byte short
        {At(10, 0, 4.1), water},               // as the last good one
    };
    EXPECT_EQ(Table({temperature, noSensor, latitude}, seconds(1), heard),
              "time,0x27.water_temperature [degC],0x27.no_sensor,0x58.latitude [deg]\r\n"
              "2026-12-15T10:00:00Z,25.6,,0\r\n"
              "2026-12-15T10:00:01Z,,true,-0\r\n"
              "2026-12-15T10:00:02Z,25.6,,0\r\n"
              "2026-12-15T10:00:03Z,,,0\r\n"
              "2026-12-15T10:00:04Z,25.6,,\r\n");
}

TEST(CsvTable, CellsAreQuotedAsRfc4180Says) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"semi;colon 'quote'", "semi;colon 'quote'"},
    };
    for (const auto& [cell, expected] : cases) {
        std::string out;
        AppendCsvCell(out, cell);
        EXPECT_EQ(out, expected) << cell;
    }
    // A text field holding a comma and a quote reaches its cell quoted: a
    // waypoint's name is sent as typed.
    const DatagramVector destination{0xA1, 0x0D, 0x49, 0x49, 'W', 'P', '0', '1',
                                     'A',  ',',  'B',  '"',  'C', 0,   0,   0};
    const FieldColumn name{0xA1, "waypoint_name", ""};
    EXPECT_EQ(Table({name}, seconds(1), {{At(1, 2, 3), destination}}),
              "time,0xA1.waypoint_name\r\n2026-12-15T01:02:03Z,\"A,B\"\"C\"\r\n");
}

TEST(CsvColumnSurvey, ListsEveryFieldHeardOnceInCatalogueOrder) {
    CsvColumnSurvey survey;
    survey.Add(EncodeApparentWindAngle10(30));
    survey.Add(EncodeDepth00(10));
    survey.Add(EncodeDepth00(12));
    survey.Add(DatagramVector{0x00, 0x01, 0x60, 0x3F});  // damaged: adds nothing
    const auto columns = survey.Columns();
    ASSERT_GE(columns.size(), 4u);
    EXPECT_EQ(columns[0], (FieldColumn{0x00, "depth", "ft"}));
    EXPECT_EQ(columns[1], kDepthMetres);
    std::size_t wind = 0;
    for (const auto& column : columns) {
        EXPECT_TRUE(column.command == 0x00 || column.command == 0x10) << ColumnName(column);
        wind += column.command == 0x10;
        if (column.command == 0x00) {
            EXPECT_EQ(wind, 0u) << "depth columns first";
        }
    }
    EXPECT_EQ(wind, 2u);
}

TEST(FieldCatalogue, SelectsByJsonNameOrCommandByte) {
    std::string error;
    auto chosen = SelectFields("0x00.depth_m, apparent_wind_angle,0x00.depth_m", error);
    ASSERT_TRUE(chosen) << error;
    EXPECT_EQ(*chosen, (std::vector<FieldColumn>{kDepthMetres, kWindAngle}));

    // A bare name takes every datagram that has the field, in command order.
    chosen = SelectFields("speed_through_water", error);
    ASSERT_TRUE(chosen) << error;
    ASSERT_EQ(chosen->size(), 2u);
    EXPECT_EQ(ColumnName((*chosen)[0]), "0x20.speed_through_water [kn]");
    EXPECT_EQ(ColumnName((*chosen)[1]), "0x26.speed_through_water [kn]");

    // Fields of a sub-form (the GPS detail's satellites) are in the catalogue.
    chosen = SelectFields("0xA5.satellite_7_snr,0x54.time", error);
    ASSERT_TRUE(chosen) << error;
    EXPECT_EQ(ColumnName((*chosen)[0]), "0xA5.satellite_7_snr [dB]");
    EXPECT_EQ(ColumnName((*chosen)[1]), "0x54.time");

    for (const char* wrong : {"awa", "depth_m,", "0x10.depth_m", "0xZZ.depth", ""}) {
        error.clear();
        EXPECT_FALSE(SelectFields(wrong, error)) << wrong;
        EXPECT_TRUE(error.starts_with("--fields: ")) << wrong << ": " << error;
    }
}

// The survey stops decoding a command byte once every field the catalogue
// lists for it was heard, and --fields finds names only there: so no datagram
// may give a field the catalogue lacks, whatever its bytes.
TEST(FieldCatalogue, HasEveryFieldOfAnyDatagram) {
    std::set<std::pair<std::uint8_t, std::string>> listed;
    for (const auto& column : FieldCatalogue()) listed.insert({column.command, column.key});
    std::mt19937 random(25);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const auto& entry : DictionaryEntries()) {
        for (unsigned attribute = 0; attribute < 256; ++attribute) {
            const std::size_t size = (attribute & 0x0Fu) + 3;
            if (!entry.AcceptsLength(size)) continue;
            for (int round = 0; round < 64; ++round) {
                DatagramVector bytes(size);
                for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
                bytes[0] = entry.command;
                bytes[1] = static_cast<std::uint8_t>(attribute);
                for (const auto& field : DescribeDatagram(bytes).fields) {
                    EXPECT_TRUE(listed.contains({entry.command, field.key}))
                        << ColumnName({entry.command, field.key, ""});
                }
            }
        }
    }
}

}  // namespace
}  // namespace skerrow
