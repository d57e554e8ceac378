// skerrow-log's --json and --stats on recorded captures, against reviewed
// expected output. A changed golden file needs a reason in its commit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fixed_json_times.h"
#include "tests/support/read_file.h"
#include "tests/support/skerrow_log_process.h"

namespace {

// Runs the program on recorded captures and compares each result byte for byte with a file under
// golden. A helper returns one output stream with the exit status appended as a last line, so a
// single string comparison covers both text and status. JSON text goes through FixJsonTimes before
// it is compared, while the statistics and the plain log are compared as they come.
const std::filesystem::path kData = SKERROW_TEST_DATA;

using skerrow::testing::FixJsonTimes;
using skerrow::testing::ReadFile;

// The chosen stream of skerrow-log run on a capture, then "exit N".
enum class Stream { Output, Errors };
// The capture's path goes last, after the options. The stream not asked for is discarded, so
// checking both takes two runs. An empty stream with status 1 gives "exit 1\n".
std::string SkerrowLog(std::vector<std::string> args, const char* capture, Stream stream) {
    args.push_back((kData / capture).string());
    const auto run = skerrow::testing::RunSkerrowLog(std::move(args));
    return (stream == Stream::Output ? run.output : run.errors) + "exit " +
           std::to_string(run.status) + "\n";
}

TEST(SkerrowLogJsonGolden, OneObjectPerDatagramAndNothingElse) {
    const struct {
        const char* capture;
        const char* expected;
    } cases[] = {
        {"handmade-edge-cases.bin", "handmade-edge-cases.json"},
        {"sim-seed1-60s.bin", "sim-seed1-60s.json"},
    };
    for (const auto& c : cases) {
        // A fresh count for each capture, so that a failure names the capture it came from.
        int badTimes = 0;
        const std::string out =
            FixJsonTimes(SkerrowLog({"--json"}, c.capture, Stream::Output), badTimes);
        EXPECT_EQ(badTimes, 0) << c.capture;
        EXPECT_EQ(out, ReadFile(kData / "golden" / c.expected) + "exit 0\n") << c.expected;
    }
}

// Expects the same golden file as plain --json, so a field or object left out because of either
// option fails here.
TEST(SkerrowLogJsonGolden, DisplayOptionsDoNotThinTheJson) {
    int badTimes = 0;
    EXPECT_EQ(FixJsonTimes(SkerrowLog({"--json", "--no-decoded", "--no-hex"},
                                      "handmade-edge-cases.bin", Stream::Output),
                           badTimes),
              ReadFile(kData / "golden" / "handmade-edge-cases.json") + "exit 0\n");
}

TEST(SkerrowLogStatsGolden, OverviewOnStandardErrorAtTheEnd) {
    const std::string err = SkerrowLog({"--stats"}, "sim-seed1-60s.bin", Stream::Errors);
    EXPECT_EQ(err, ReadFile(kData / "golden" / "sim-seed1-60s.stats.txt") + "exit 0\n");
    // The log on standard output is unchanged by --stats.
    EXPECT_EQ(SkerrowLog({"--stats"}, "sim-seed1-60s.bin", Stream::Output),
              ReadFile(kData / "golden" / "sim-seed1-60s.default.txt") + "exit 0\n");
}

}  // namespace
