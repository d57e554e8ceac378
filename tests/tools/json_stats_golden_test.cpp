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

namespace {

const std::filesystem::path kData = SKERROW_TEST_DATA;

using skerrow::testing::FixJsonTimes;
using skerrow::testing::ReadFile;

// Runs skerrow-log with the C locale and returns the chosen stream: "2>&1
// >/dev/null" for standard error, "2>/dev/null" for standard output.
std::string SkerrowLog(const std::string& args, const char* redirect) {
    const std::string command =
        "LC_ALL=C '" SKERROW_LOG_BINARY "' " + args + " " + redirect + "; echo \"exit $?\"";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string Capture(const char* name) {
    return "'" + (kData / name).string() + "'";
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
        int badTimes = 0;
        const std::string out =
            FixJsonTimes(SkerrowLog("--json " + Capture(c.capture), "2>/dev/null"), badTimes);
        EXPECT_EQ(badTimes, 0) << c.capture;
        EXPECT_EQ(out, ReadFile(kData / "golden" / c.expected) + "exit 0\n") << c.expected;
    }
}

TEST(SkerrowLogJsonGolden, DisplayOptionsDoNotThinTheJson) {
    int badTimes = 0;
    EXPECT_EQ(FixJsonTimes(
                  SkerrowLog("--json --no-decoded --no-hex " + Capture("handmade-edge-cases.bin"),
                             "2>/dev/null"),
                  badTimes),
              ReadFile(kData / "golden" / "handmade-edge-cases.json") + "exit 0\n");
}

TEST(SkerrowLogStatsGolden, OverviewOnStandardErrorAtTheEnd) {
    const std::string err =
        SkerrowLog("--stats " + Capture("sim-seed1-60s.bin"), "2>&1 >/dev/null");
    EXPECT_EQ(err, ReadFile(kData / "golden" / "sim-seed1-60s.stats.txt") + "exit 0\n");
    // The log on standard output is unchanged by --stats.
    EXPECT_EQ(SkerrowLog("--stats " + Capture("sim-seed1-60s.bin"), "2>/dev/null"),
              ReadFile(kData / "golden" / "sim-seed1-60s.default.txt") + "exit 0\n");
}

}  // namespace
