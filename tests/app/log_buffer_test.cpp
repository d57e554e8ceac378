/*
 * Feeds text to a LogBuffer in pieces and checks that its text, line index, substrings and longest
 * line come out as if the text had arrived whole. Small chunk sizes put chunk borders inside line
 * breaks and characters, where the index is easiest to get wrong. The larger cases compare the
 * buffer with the plain line splitter in log_lines.h, while the small ones spell out their
 * expected lines. An empty buffer counts as one empty line throughout.
 */
#include "app/log_view/log_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/log_lines.h"

namespace skerrow {
namespace {

using testing::ExpectLinesMatch;
using testing::SampleLog;

// With one-byte pieces every CR LF and every two-byte degree sign arrives split; with text.size()
// the whole log comes in a single append.
TEST(LogBuffer, IndexesLinesAcrossChunksWhateverTheAppendSizes) {
    const std::string text = SampleLog(300);
    for (const std::size_t chunkSize : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{50}, text.size()}) {
            SCOPED_TRACE("chunk " + std::to_string(chunkSize) + ", piece " + std::to_string(piece));
            LogBuffer buffer(chunkSize);
            std::string appended;
            for (std::size_t at = 0; at < text.size(); at += piece) {
                buffer.append(std::string_view(text).substr(at, piece));
                appended += text.substr(at, piece);
                // Since at is a multiple of piece, this holds on the first append and every 97th
                // after it. Comparing the whole text after each append would make the one-byte
                // runs quadratic.
                if (at % (piece * 97) == 0) {
                    EXPECT_EQ(buffer.text(), appended);
                }
            }
            EXPECT_EQ(buffer.size(), text.size());
            EXPECT_EQ(buffer.text(), text);
            ExpectLinesMatch(buffer, text);
        }
    }
}

// A CR at the end of an append ends its line at once, but an LF opening the next append must join
// it and not count as a second break.
TEST(LogBuffer, LineBreaksSplitAcrossAppends) {
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    };
    // Each break opens a new line, so a text that ends in one has an empty last line: "ab", CR LF
    // gives "ab" and "".
    const Case cases[] = {
        {{"ab\r", "\ncd"}, {"ab", "cd"}},
        {{"ab\r", "\n"}, {"ab", ""}},
        {{"\r", "\n", "\r", "\n"}, {"", "", ""}},
        {{"ab\r", "cd"}, {"ab", "cd"}},      // a lone CR ends a line
        {{"ab", "\ncd"}, {"ab", "cd"}},      // so does a lone LF
        {{"ab\r", "\r\n"}, {"ab", "", ""}},  // CR, then CR LF
        {{"ab\n", "\r"}, {"ab", "", ""}},    // LF CR is two breaks
        {{"", "", "x"}, {"x"}},
    };
    for (const Case& c : cases) {
        LogBuffer buffer(2);
        std::string text;
        for (const std::string& piece : c.pieces) {
            buffer.append(piece);
            text += piece;
        }
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_EQ(buffer.text(), text);
        // Stops the test on a wrong count, so the loop below reads only lines that both sides
        // have.
        ASSERT_EQ(buffer.lineCount(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(buffer.line(i), c.lines[i]);
    }
}

TEST(LogBuffer, IndexesLinesAcrossIndexPages) {
    // More lines than one index page holds, every one found again.
    LogBuffer buffer(1000);
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        const std::string line =
            "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 5), '.');
        buffer.append(line);
        buffer.append("\r\n");
        text += line + "\r\n";
    }
    ExpectLinesMatch(buffer, text);
    EXPECT_EQ(buffer.line(9999), "line 9999....");
    // 10000 breaks make 10001 lines; the last is the empty one after the final CR LF.
    EXPECT_EQ(buffer.line(10000), "");
}

TEST(LogBuffer, SubstringSpansChunksAndIsClampedToTheText) {
    LogBuffer buffer(4);
    buffer.append("0123456789");
    buffer.append("abcdef");
    // The second argument is an end offset, not a length: 2 to 14 gives the twelve bytes
    // "23456789abcd". An end past the text is cut to it, and an end before the start gives
    // nothing.
    EXPECT_EQ(buffer.substr(2, 14), "23456789abcd");
    EXPECT_EQ(buffer.substr(14, 100), "ef");
    EXPECT_EQ(buffer.substr(9, 3), "");
    EXPECT_EQ(buffer.byteAt(12), 'c');
}

TEST(LogBuffer, ReplaceDropsEverythingBefore) {
    LogBuffer buffer(8);
    buffer.append(SampleLog(50));
    buffer.assign("Select SeaTalk Mode");
    EXPECT_EQ(buffer.text(), "Select SeaTalk Mode");
    EXPECT_EQ(buffer.lineCount(), 1u);
    // The sample's longer lines must no longer count: the new text has 19 characters.
    EXPECT_EQ(buffer.maxLineLength(), 19u);
    buffer.append("\r\nnext");
    ExpectLinesMatch(buffer, "Select SeaTalk Mode\r\nnext");

    buffer.assign("");
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.lineCount(), 1u);
    EXPECT_EQ(buffer.line(0), "");
    EXPECT_EQ(buffer.maxLineLength(), 0u);
}

TEST(LogBuffer, LongestLineCountsCharactersNotBytes) {
    // Chunks of three put the border between the two bytes of the degree sign.
    LogBuffer buffer(3);
    buffer.append("12\xC2\xB0");  // "12°": three characters in four bytes
    EXPECT_EQ(buffer.maxLineLength(), 3u);
    buffer.append("\r\n1234");
    EXPECT_EQ(buffer.maxLineLength(), 4u);
    buffer.append("\r");
    buffer.append("\n");
    buffer.append("12");
    EXPECT_EQ(buffer.maxLineLength(), 4u);
    // The piece joins the open line "12", making "12345", so the longest line must be measured
    // across appends.
    buffer.append("345");
    EXPECT_EQ(buffer.maxLineLength(), 5u);
}

}  // namespace
}  // namespace skerrow
