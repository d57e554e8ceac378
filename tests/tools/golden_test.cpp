// skerrow-log run as a user runs it, on recorded captures, against reviewed
// expected output. A changed golden file needs a reason in its commit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixed_json_times.h"
#include "tests/support/read_file.h"

namespace {

const std::filesystem::path kData = SKERROW_TEST_DATA;

using skerrow::testing::FixJsonTimes;
using skerrow::testing::ReadFile;

struct RunResult {
    std::string out;
    int status;
};

// Runs skerrow-log with the C locale; arguments are trusted test literals.
// What it writes on standard output, or with `redirect` "2>&1 >/dev/null" on
// standard error.
RunResult SkerrowLog(const std::string& args, const char* redirect = "2>/dev/null") {
    const std::string command = "LC_ALL=C '" SKERROW_LOG_BINARY "' " + args + " " + redirect;
    FILE* pipe = popen(command.c_str(), "r");
    RunResult run{{}, -1};
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct GoldenCase {
    std::string capture;
    std::string options;
    std::string expected;
    std::string what;  // "stdout", "stderr" or "json"
};

// golden/cases.txt: capture, options, expected output and what of the run it
// holds, tab-separated; the same list regenerate.sh writes the expected files
// from.
std::vector<GoldenCase> GoldenCases() {
    std::ifstream in(kData / "golden" / "cases.txt");
    std::vector<GoldenCase> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto first = line.find('\t');
        const auto second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            ADD_FAILURE() << "malformed golden case: " << line;
            continue;
        }
        const auto third = line.find('\t', second + 1);
        cases.push_back(
            {line.substr(0, first), line.substr(first + 1, second - first - 1),
             line.substr(second + 1, third == std::string::npos ? third : third - second - 1),
             third == std::string::npos ? "stdout" : line.substr(third + 1)});
    }
    return cases;
}

TEST(SkerrowLogGolden, CapturesGiveTheReviewedOutput) {
    const auto cases = GoldenCases();
    ASSERT_GE(cases.size(), 13u);
    for (const auto& c : cases) {
        ASSERT_TRUE(c.what == "stdout" || c.what == "stderr" || c.what == "json") << c.what;
        const auto run = SkerrowLog(c.options + " '" + (kData / c.capture).string() + "'",
                                    c.what == "stderr" ? "2>&1 >/dev/null" : "2>/dev/null");
        EXPECT_EQ(run.status, 0) << c.expected;
        int badTimes = 0;
        EXPECT_EQ(c.what == "json" ? FixJsonTimes(run.out, badTimes) : run.out,
                  ReadFile(kData / "golden" / c.expected))
            << c.expected;
        EXPECT_EQ(badTimes, 0) << c.expected;
    }
}

TEST(SkerrowLogGolden, StandardInputEqualsTheFile) {
    const auto path = (kData / "handmade-edge-cases.bin").string();
    EXPECT_EQ(SkerrowLog("- < '" + path + "'").out,
              ReadFile(kData / "golden" / "handmade-edge-cases.default.txt"));
}

TEST(SkerrowLogGolden, RecordingReplaysToTheSameOutput) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("skerrow-record-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto recorded = (dir / "sim.bin").string();
    const auto replayed = (dir / "copy.bin").string();

    const RunResult live =
        SkerrowLog("--simulate --seconds 120 --seed 9 --fast --record '" + recorded + "'");
    ASSERT_EQ(live.status, 0);
    ASSERT_GT(live.out.size(), 10000u);
    const RunResult replay = SkerrowLog("--record '" + replayed + "' '" + recorded + "'");
    EXPECT_EQ(replay.status, 0);
    EXPECT_EQ(replay.out, live.out);
    EXPECT_EQ(ReadFile(replayed), ReadFile(recorded));
    std::filesystem::remove_all(dir);
}

TEST(SkerrowLogGolden, ExitStatusesAndMessages) {
    EXPECT_EQ(SkerrowLog("--no-such-option x").status, 2);
    EXPECT_EQ(SkerrowLog("").status, 2);
    EXPECT_EQ(SkerrowLog("/no/such/capture").status, 1);
    EXPECT_EQ(SkerrowLog("/dev/null").status, 1);  // a character device, but no serial port
    EXPECT_EQ(SkerrowLog("--help").status, 0);
}

}  // namespace
