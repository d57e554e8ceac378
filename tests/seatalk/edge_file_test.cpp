/*
 * Checks the text form of recorded edges by writing records as lines behind a header, reading that
 * text back and comparing. The reader is fed text in pieces and appends what it has parsed to the
 * caller's vector; Finish has to follow the last piece, because only then is a last line without a
 * line feed known to be complete. Both calls return false on failure, and Error then names the
 * line. A table of malformed texts checks that reading stops at the first bad line and keeps the
 * records before it.
 */
#include "seatalk/edges/edge_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skerrow {
namespace {

using Kind = EdgeRecord::Kind;

EdgeRecord Edge(std::int64_t timeNs, std::uint8_t level) {
    return {Kind::Edge, {timeNs, level}, 0};
}
EdgeRecord Lost(std::uint64_t count) {
    return {Kind::Lost, {}, count};
}

TEST(EdgeFile, WrittenThenReadInPiecesOfAnySizeGivesTheSameRecords) {
    // The second and third edges lie 208333 ns apart, one bit at 4800 baud. The last time is the
    // largest signed 64-bit value, so parsing must reach it without overflow.
    const std::vector<EdgeRecord> records{Edge(0, 1), Edge(5'000'000, 0), Edge(5'208'333, 1),
                                          Lost(17), Edge(9'223'372'036'854'775'807, 0)};
    std::string text;
    AppendEdgeFileHeader(text);
    for (const auto& record : records) {
        if (record.kind == Kind::Lost) {
            AppendLostLine(text, record.lost);
        } else {
            AppendEdgeLine(text, record.edge);
        }
    }
    // 31 characters cover the 19 of the header line, the 4 of "0 1" with its line feed, and the 8
    // of "5000000 " with its space.
    EXPECT_EQ(text.substr(0, 31), "# skerrow edges v1\n0 1\n5000000 ");
    EXPECT_NE(text.find("\n# lost 17\n"), std::string::npos);
    // Pieces of 1 and 3 bytes break lines and numbers in the middle, so the reader must carry an
    // unfinished line from one call to the next.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, text.size()}) {
        EdgeFileReader reader;
        std::vector<EdgeRecord> read;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            ASSERT_TRUE(reader.Feed(std::string_view(text).substr(at, piece), read))
                << reader.Error();
        }
        ASSERT_TRUE(reader.Finish(read)) << reader.Error();
        EXPECT_EQ(read, records) << "in pieces of " << piece;
    }
}

TEST(EdgeFile, AcceptsCommentsBlankLinesCarriageReturnsAndALastLineWithoutLineFeed) {
    EdgeFileReader reader;
    std::vector<EdgeRecord> read;
    // The two events at time 10 are both kept: times may repeat, they just must not decrease.
    ASSERT_TRUE(
        reader.Feed("# skerrow edges v1\r\n# from the pin GPIO4\n\n10\t1\r\n10 0\n20 1", read));
    ASSERT_TRUE(reader.Finish(read)) << reader.Error();
    EXPECT_EQ(read, (std::vector<EdgeRecord>{Edge(10, 1), Edge(10, 0), Edge(20, 1)}));
}

struct BadFile {
    const char* name;
    const char* text;
    std::string error;
    // Records read ahead of the bad line stay in the output, so callers may find some even after a
    // failure.
    std::size_t recordsBefore;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BadFile& bad, std::ostream* out) {
    *out << bad.name;
}

class EdgeFileBad : public testing::TestWithParam<BadFile> {};

TEST_P(EdgeFileBad, StopsAtTheFirstBadLineAndNamesIt) {
    const BadFile& bad = GetParam();
    EdgeFileReader reader;
    std::vector<EdgeRecord> read;
    const bool fed = reader.Feed(bad.text, read);
    // Either call may report the fault. Finish runs only if Feed succeeded.
    EXPECT_FALSE(fed && reader.Finish(read));
    EXPECT_EQ(reader.Error(), bad.error);
    EXPECT_EQ(read.size(), bad.recordsBefore) << "nothing from after the error";
    // It stays stopped.
    EXPECT_FALSE(reader.Feed("5000 1\n", read));
    EXPECT_EQ(read.size(), bad.recordsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeFileBad,
    testing::Values(
        BadFile{"TimeGoesBackwards", "# skerrow edges v1\n100 1\n200 0\n150 1\n300 0\n",
                "line 4: the time goes backwards (150 after 200)", 2},
        BadFile{"LevelNotZeroOrOne", "# skerrow edges v1\n100 1\n200 2\n",
                "line 3: the level must be 0 or 1, not \"2\"", 1},
        BadFile{"GarbageLine", "# skerrow edges v1\n100 1\nhello world\n",
                "line 3: not an event (\"<t_ns> <level>\"): \"hello world\"", 1},
        BadFile{"NegativeTime", "# skerrow edges v1\n-5 1\n",
                "line 2: not an event (\"<t_ns> <level>\"): \"-5 1\"", 0},
        BadFile{"MissingHeader", "100 1\n200 0\n",
                "line 1: not an edge file: the first line must be \"# skerrow edges v1\", not "
                "\"100 1\"",
                0},
        BadFile{"Empty", "", "line 1: empty: an edge file starts with \"# skerrow edges v1\"", 0},
        BadFile{"LostWithoutCount", "# skerrow edges v1\n100 1\n# lost many\n",
                "line 3: \"# lost\" needs a count of events, not \"# lost many\"", 1},
        BadFile{"BinaryWithoutLineFeeds",
                "# skerrow edges v1\n"
                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                "xxxxxxxxxxxxxxxxxxxxxxxx",
                "line 2: the line is too long for an edge file", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skerrow
