#pragma once

// Checks of a LogBuffer's lines against a plain reading of the same text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/log_view/log_buffer.h"

namespace skerrow::testing {

// Splits a text into lines the slow, obvious way: CR LF, a lone CR and a lone
// LF each end a line.
inline std::vector<std::string> ReferenceLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            lines.emplace_back();
        } else if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// Checks every line, every line start and end, and the line of every offset.
inline void ExpectLinesMatch(const LogBuffer& buffer, const std::string& text) {
    const std::vector<std::string> expected = ReferenceLines(text);
    ASSERT_EQ(buffer.lineCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(buffer.line(i), expected[i]) << "line " << i;
        ASSERT_EQ(buffer.lineOf(buffer.lineStart(i)), i) << "line " << i;
        if (i + 1 < expected.size()) {
            // Every byte of the line and of its break belongs to the line.
            for (std::uint64_t at = buffer.lineStart(i); at < buffer.lineStart(i + 1); ++at) {
                ASSERT_EQ(buffer.lineOf(at), i) << "offset " << at;
            }
        }
    }
    EXPECT_EQ(buffer.lineOf(buffer.size()), expected.size() - 1);
}

// A log as the monitor writes it: trace entries, datagram lines and a few odd
// breaks, with a non-ASCII reading now and then.
inline std::string SampleLog(std::size_t events) {
    std::string text = "Select SeaTalk Mode and Com Port, then click Open button";
    for (std::size_t i = 0; i < events; ++i) {
        text += "P" + std::to_string(i % 10) + " ";
        if (i % 4 == 3) text += "\r\n00 02 00 1A 00                m:Depth 2.6 ft \xC2\xB0\r\n";
        if (i % 23 == 0) text += "\n";
        if (i % 29 == 0) text += "\r";
    }
    return text;
}

}  // namespace skerrow::testing
