/*
 * Drives LogSearch by hand over small buffers. A search is set up with start(), which takes the
 * needle, case rule, direction and origin, and then moves on one step() at a time until the state
 * is no longer kRunning; match() then holds the byte range, if there is one. A search that ended
 * without a match can go on: text appended later makes hasNewText() true, and further steps look
 * through it.
 */
#include "app/log_view/log_search.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace skerrow {
namespace {

using Direction = LogSearch::Direction;
using State = LogSearch::State;

// Runs a search to its end; slices and chunks are tiny so that matches
// straddle both.
State RunToEnd(LogSearch& search, const LogBuffer& buffer) {
    // The first step comes before the state is looked at, so a search that already ended as not
    // found gets its chance to resume. The limit on steps turns an endless search into a failed
    // state check instead of a hang.
    State state = search.step(buffer);
    for (int steps = 0; state == State::kRunning && steps < 100000; ++steps) {
        state = search.step(buffer);
    }
    return state;
}

// One row of the table. Only the start of the match is given, because its end follows from the
// needle's length.
struct SearchCase {
    const char* name;
    std::string text;
    std::string needle;
    bool matchCase;
    Direction direction;
    std::uint64_t from;
    std::optional<std::uint64_t> expectedBegin;  // nullopt: not found
};

// By name: printed as bytes, the struct's padding would read as uninitialised.
void PrintTo(const SearchCase& c, std::ostream* out) {
    *out << c.name;
}

class LogSearchCases : public testing::TestWithParam<SearchCase> {};

TEST_P(LogSearchCases, FindsTheExpectedMatch) {
    const SearchCase& c = GetParam();
    // With a slice of 1, a needle of two or more bytes has to be matched across slices; 1000 is
    // more than the whole of kLog, which has 61 bytes.
    for (const std::size_t slice :
         {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{1000}}) {
        LogBuffer buffer(5);
        buffer.append(c.text);
        LogSearch search(slice);
        search.start(buffer, c.needle, c.matchCase, c.direction, c.from);
        const State state = RunToEnd(search, buffer);
        if (c.expectedBegin) {
            ASSERT_EQ(state, State::kFound) << "slice " << slice;
            EXPECT_EQ(*search.match(),
                      (LogMatch{*c.expectedBegin, *c.expectedBegin + c.needle.size()}))
                << "slice " << slice;
        } else {
            EXPECT_EQ(state, State::kNotFound) << "slice " << slice;
            EXPECT_FALSE(search.match().has_value());
        }
    }
}

// The lines start at offsets 0, 13, 30 and 46, and the text ends at 61; the expected offsets in
// the table count from these.
const std::string kLog = "P1 00 02 00\r\nDBT 00: 12.3 ft\r\nAWS 11: 5.5 kn\r\ndbt 00: 12.4 ft";

// A forward search accepts a match that begins at the origin, so origin 14 is needed to get past
// the "DBT" at 13. A backward search takes matches that begin before the origin: from 46 it finds
// 13, and from 13 it wraps to 46. A sole match at the origin is therefore still found, after going
// all the way round.
INSTANTIATE_TEST_SUITE_P(
    Table, LogSearchCases,
    testing::Values(
        SearchCase{"FirstFromTheStart", kLog, "dbt", false, Direction::kForward, 0, 13},
        SearchCase{"MatchCaseSkipsOtherCase", kLog, "dbt", true, Direction::kForward, 0, 46},
        SearchCase{"FromAfterTheFirst", kLog, "DBT", false, Direction::kForward, 14, 46},
        SearchCase{"WrapsToTheStart", kLog, "P1", false, Direction::kForward, 20, 0},
        SearchCase{"AcrossALineBreak", kLog, "ft\r\naws", false, Direction::kForward, 0, 26},
        SearchCase{"WholeText", kLog, kLog, true, Direction::kForward, 0, 0},
        SearchCase{"LongerThanTheText", "abc", "abcd", false, Direction::kForward, 0, std::nullopt},
        SearchCase{"Absent", kLog, "HDG", false, Direction::kForward, 10, std::nullopt},
        SearchCase{"BackwardTheLastBefore", kLog, "dbt", false, Direction::kBackward, 46, 13},
        SearchCase{"BackwardWrapsToTheEnd", kLog, "dbt", false, Direction::kBackward, 13, 46},
        SearchCase{"BackwardFromTheEnd", kLog, "ft", false, Direction::kBackward, 61, 59},
        SearchCase{"BackwardAbsent", kLog, "HDG", false, Direction::kBackward, 30, std::nullopt},
        SearchCase{"BackwardOnlyMatchAtOrigin", "xxabxx", "ab", false, Direction::kBackward, 2, 2}),
    [](const testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

TEST(LogSearch, EmptyNeedleSearchesNothing) {
    LogBuffer buffer;
    buffer.append("text");
    LogSearch search;
    search.start(buffer, "", false, Direction::kForward, 0);
    EXPECT_EQ(search.state(), State::kIdle);
    EXPECT_EQ(search.step(buffer), State::kIdle);
}

TEST(LogSearch, TextAppendedWhileSearchingIsFound) {
    LogBuffer buffer(8);
    for (int i = 0; i < 200; ++i) buffer.append("\r\nAWS 11: 5.5 kn");
    LogSearch search(16);
    search.start(buffer, "temp", false, Direction::kForward, 40);
    // The search must still be running here, or the text below would arrive after its end and test
    // resuming instead.
    ASSERT_EQ(search.step(buffer), State::kRunning);
    // The 2 skips the CR LF in front of "Temp".
    const std::uint64_t appendedAt = buffer.size() + 2;
    buffer.append("\r\nTemp : 20 C, 68 F");
    EXPECT_EQ(RunToEnd(search, buffer), State::kFound);
    EXPECT_EQ(search.match()->begin, appendedAt);
}

TEST(LogSearch, NotFoundResumesOnTextAppendedLater) {
    LogBuffer buffer(8);
    buffer.append("AWS 11: 5.5 kn\r\nTe");
    LogSearch search(4);
    // The first line and its break take 16 bytes, so "Te" lies at 16 and 17, the end of the text.
    // The direction is backward, yet text appended later must be found as well.
    search.start(buffer, "temp", false, Direction::kBackward, 10);
    EXPECT_EQ(RunToEnd(search, buffer), State::kNotFound);
    EXPECT_FALSE(search.hasNewText(buffer));

    buffer.append("m");  // "Tem": still no whole match
    EXPECT_EQ(RunToEnd(search, buffer), State::kNotFound);

    // The match straddles the text read and the text appended.
    buffer.append("p : 20 C");
    EXPECT_TRUE(search.hasNewText(buffer));
    EXPECT_EQ(RunToEnd(search, buffer), State::kFound);
    EXPECT_EQ(*search.match(), (LogMatch{16, 20}));
}

TEST(LogSearch, ResetForgetsTheSearch) {
    LogBuffer buffer;
    buffer.append("abc");
    LogSearch search;
    search.start(buffer, "zz", false, Direction::kForward, 0);
    EXPECT_EQ(RunToEnd(search, buffer), State::kNotFound);
    search.reset();
    // This is the needle itself, so a search that had not been forgotten would find it.
    buffer.append("zz");
    EXPECT_FALSE(search.hasNewText(buffer));
    EXPECT_EQ(search.step(buffer), State::kIdle);
}

}  // namespace
}  // namespace skerrow
