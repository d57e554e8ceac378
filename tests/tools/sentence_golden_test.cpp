// skerrow-log --output nmea0183|stalk on recorded captures against reviewed
// expected sentences; every sentence's frame and checksum is checked here
// with a computation of its own, not with the code that wrote it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/read_file.h"
#include "tests/support/skerrow_log_process.h"

namespace {

const std::filesystem::path kData = SKERROW_TEST_DATA;

using skerrow::testing::ReadFile;

// Standard output of skerrow-log; `args` are words split at blanks.
std::string SkerrowLog(const std::string& args, int& status) {
    // There is no quoting: a path with a blank in it would arrive as two arguments.
    std::vector<std::string> words;
    std::istringstream in(args);
    for (std::string word; in >> word;) words.push_back(word);
    const auto run = skerrow::testing::RunSkerrowLog(std::move(words));
    status = run.status;
    return run.output;
}

// "$...*hh\r\n" with hh the XOR of the characters between '$' and '*'.
::testing::AssertionResult WellFramed(const std::string& line) {
    // The shortest frame, "$*hh\r\n", has 6 characters. The size is tested first, so the index and
    // the substr() after it stay within the line.
    if (line.size() < 6 || line[0] != '$' || line.substr(line.size() - 2) != "\r\n") {
        return ::testing::AssertionFailure() << "no $ ... CR LF frame: " << line;
    }
    const auto star = line.rfind('*');
    // After the star come two digits, CR and LF. In "$A*41\r\n" the star is at 2 and the size is
    // 7, so 2 + 5 fits.
    if (star == std::string::npos || star + 5 != line.size()) {
        return ::testing::AssertionFailure() << "no *hh before CR LF: " << line;
    }
    unsigned sum = 0;
    // The cast keeps a character above 0x7F from being sign-extended into the upper bits. The sum
    // thus stays within FF, and two digits and the final null fill `expected`. For "$A*41" it is
    // 0x41, the code of A. Lower-case digits do not match.
    for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02X", sum);
    if (line.substr(star + 1, 2) != expected) {
        return ::testing::AssertionFailure() << "checksum should be " << expected << ": " << line;
    }
    return ::testing::AssertionSuccess();
}

// Each line keeps its line feed, since WellFramed() checks the CR LF. A last line without one is
// kept as it is: "a\nb" gives "a\n" and "b". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        const auto stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

// Both names together pick the files: `capture`.bin is the input, and
// golden/`capture`.`format`.txt the expected output.
struct GoldenCase {
    const char* capture;
    const char* format;
};

class SentenceGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(SentenceGolden, MatchesReviewedSentencesWithValidChecksums) {
    const auto& c = GetParam();
    int status = -1;
    const std::string out = SkerrowLog(
        std::string("--output ") + c.format + " " + (kData / c.capture).string() + ".bin", status);
    EXPECT_EQ(status, 0);
    const auto golden = kData / "golden" / (std::string(c.capture) + "." + c.format + ".txt");
    EXPECT_EQ(out, ReadFile(golden)) << "compare with " << golden;
    const auto lines = Lines(out);
    // Without a line the loop below would check nothing and pass. The loop is not made needless by
    // the comparison above: it also catches a wrong checksum that stands in the golden file
    // itself.
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) EXPECT_TRUE(WellFramed(line));
}

INSTANTIATE_TEST_SUITE_P(Captures, SentenceGolden,
                         ::testing::Values(GoldenCase{"handmade-gateway", "nmea0183"},
                                           GoldenCase{"handmade-gateway", "stalk"},
                                           GoldenCase{"sim-seed1-60s", "nmea0183"},
                                           GoldenCase{"sim-seed1-60s", "stalk"}),
                         [](const auto& info) {
                             // The format is part of the name because each capture is used twice
                             // and test names must be unique. GoogleTest allows only letters,
                             // digits and underscores in them, so "sim-seed1-60s" with stalk
                             // becomes "sim_seed1_60s_stalk".
                             std::string name =
                                 std::string(info.param.capture) + "_" + info.param.format;
                             for (auto& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

// One $STALK per complete datagram, recognised, damaged or unknown alike: as
// many as the log shows datagram lines.
TEST(SentenceGolden, OneStalkSentencePerDatagramOfTheLog) {
    int status = -1;
    const auto capture = (kData / "sim-seed1-60s.bin").string();
    const auto stalk = Lines(SkerrowLog("--output stalk " + capture, status));
    const auto log = SkerrowLog("--no-hex --lf " + capture, status);
    std::size_t datagramLines = 0;
    for (const auto& line : Lines(log)) {
        // Lines() keeps the line feed, so a blank line of the log arrives as "\n" and is not
        // counted as a datagram.
        if (!line.empty() && line != "\n") ++datagramLines;
    }
    EXPECT_EQ(stalk.size(), datagramLines);
}

TEST(SentenceGolden, NetworkNeedsASentenceFormatAndAValidPort) {
    // In turn: a server without a sentence format, port 0, an address without "tcp:", a UDP target
    // without a host, and an unknown format. Each must be refused with status 2 before anything is
    // printed. The --seconds 1 keeps a run short that is accepted by mistake.
    for (const char* args : {"--serve tcp:10110 --simulate --seconds 1 --fast",
                             "--output nmea0183 --serve tcp:0 --simulate --seconds 1",
                             "--output nmea0183 --serve 10110 --simulate --seconds 1",
                             "--output nmea0183 --udp :10110 --simulate --seconds 1",
                             "--output nmea --simulate --seconds 1"}) {
        int status = -1;
        EXPECT_EQ(SkerrowLog(args, status), "") << args;
        EXPECT_EQ(status, 2) << args;
    }
}

TEST(SentenceGolden, QuietLeavesStandardOutputEmpty) {
    int status = -1;
    EXPECT_EQ(SkerrowLog("--output nmea0183 --quiet --simulate --seconds 2 --fast", status), "");
    // The status matters here, because a refused command line leaves standard output empty as
    // well.
    EXPECT_EQ(status, 0);
}

}  // namespace
