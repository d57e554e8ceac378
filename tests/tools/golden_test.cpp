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
#include "tests/support/skerrow_log_process.h"

namespace {

const std::filesystem::path kData = SKERROW_TEST_DATA;

using skerrow::testing::FixJsonTimes;
using skerrow::testing::ReadFile;

using skerrow::testing::RunSkerrowLog;
using skerrow::testing::SkerrowLogRun;

// The options of a case, one word each.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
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
        std::vector<std::string> args = Words(c.options);
        args.push_back((kData / c.capture).string());
        const SkerrowLogRun run = RunSkerrowLog(args);
        EXPECT_EQ(run.status, 0) << c.expected;
        int badTimes = 0;
        const std::string& out = c.what == "stderr" ? run.errors : run.output;
        EXPECT_EQ(c.what == "json" ? FixJsonTimes(out, badTimes) : out,
                  ReadFile(kData / "golden" / c.expected))
            << c.expected;
        EXPECT_EQ(badTimes, 0) << c.expected;
    }
}

TEST(SkerrowLogGolden, StandardInputEqualsTheFile) {
    skerrow::testing::SkerrowLogProcess::Setup setup;
    setup.args = {"-"};
    setup.inputFile = (kData / "handmade-edge-cases.bin").string();
    EXPECT_EQ(RunSkerrowLog(setup).output,
              ReadFile(kData / "golden" / "handmade-edge-cases.default.txt"));
}

TEST(SkerrowLogGolden, RecordingReplaysToTheSameOutput) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("skerrow-record-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto recorded = (dir / "sim.bin").string();
    const auto replayed = (dir / "copy.bin").string();

    const SkerrowLogRun live = RunSkerrowLog(
        {"--simulate", "--seconds", "120", "--seed", "9", "--fast", "--record", recorded});
    ASSERT_EQ(live.status, 0);
    ASSERT_GT(live.output.size(), 10000u);
    const SkerrowLogRun replay = RunSkerrowLog({"--record", replayed, recorded});
    EXPECT_EQ(replay.status, 0);
    EXPECT_EQ(replay.output, live.output);
    EXPECT_EQ(ReadFile(replayed), ReadFile(recorded));
    std::filesystem::remove_all(dir);
}

TEST(SkerrowLogGolden, ExitStatusesAndMessages) {
    EXPECT_EQ(RunSkerrowLog({"--no-such-option", "x"}).status, 2);
    EXPECT_EQ(RunSkerrowLog(std::vector<std::string>{}).status, 2);
    EXPECT_EQ(RunSkerrowLog({"/no/such/capture"}).status, 1);
    EXPECT_EQ(RunSkerrowLog({"/dev/null"}).status, 1);  // a character device, but no serial port
    EXPECT_EQ(RunSkerrowLog({"--help"}).status, 0);
}

}  // namespace
