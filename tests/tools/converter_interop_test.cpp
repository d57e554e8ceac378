// One skerrow-log heard by another through a converter's sentences: its
// --output stalk read back from standard input gives the same datagram lines,
// and served over TCP and read with tcp:HOST:PORT the same JSON.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/free_port.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace {

const std::filesystem::path kData = SKERROW_TEST_DATA;
const std::string kLog = "'" SKERROW_LOG_BINARY "'";

// Standard output of a shell command line made of trusted test literals.
std::string Shell(const std::string& command, int& status) {
    FILE* pipe = popen(("export LC_ALL=C; " + command).c_str(), "r");
    std::string out;
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& mark) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        const auto stop = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(start, stop - start);
        if (line.find(mark) != std::string::npos) lines.push_back(line);
        start = stop + 1;
    }
    return lines;
}

TEST(ConverterInterop, StalkOutputPipedIntoStandardInputGivesTheSameDatagramLines) {
    const std::vector<std::string> inputs = {
        "--simulate --seconds 60 --fast",
        "'" + (kData / "handmade-edge-cases.bin").string() + "'",
        "'" + (kData / "handmade-gateway.bin").string() + "'",
    };
    for (const std::string& input : inputs) {
        int status = -1;
        const std::string direct = Shell(kLog + " --lf " + input, status);
        ASSERT_EQ(status, 0) << input;
        const std::string piped =
            Shell(kLog + " --output stalk " + input + " | " + kLog + " --lf -", status);
        ASSERT_EQ(status, 0) << input;
        // Datagram lines carry "m:"; the hex trace differs (a sentence is one
        // read, where the original had its own reads and parity marks).
        const auto expected = LinesWith(direct, "m:");
        ASSERT_FALSE(expected.empty()) << input;
        EXPECT_EQ(LinesWith(piped, "m:"), expected) << input;
    }

    // A file of sentences is told by its first line too, and --stats counts them.
    skerrow::testing::TempDir dir;
    const std::string file = dir.path() + "/sentences.txt";
    int status = -1;
    Shell(kLog + " --output stalk --simulate --seconds 10 --fast > '" + file + "'", status);
    ASSERT_EQ(status, 0);
    const std::string lines = skerrow::testing::ReadFile(file);
    const auto count = std::to_string(LinesWith(lines, "$STALK").size());
    const std::string stats =
        Shell(kLog + " --quiet --output json --stats '" + file + "' 2>&1 >/dev/null", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(stats.find("sentences: stalk " + count +
                         ", psmdst 0, bad checksum 0, other NMEA 0, not NMEA 0, sent by the "
                         "converter 0\ntiming and parity are not known"),
              std::string::npos)
        << stats;
}

std::string WithoutTimes(const std::string& line) {
    static const std::regex kTime("\"time\":\"[^\"]*\",");
    return std::regex_replace(line, kTime, "");
}

TEST(ConverterInterop, ServedStalkReadOverTcpGivesTheSameJson) {
    skerrow::testing::TempDir dir;
    const std::string port = std::to_string(skerrow::testing::FreePort());
    const std::string errors = dir.path() + "/client.err";
    int status = -1;
    // The server plays 4 bus seconds at bus pace; the client, started just
    // after it, reads until it is told to stop well after the server ended.
    const std::string served =
        Shell("(" + kLog + " --simulate --seconds 4 --output stalk --quiet --serve tcp:" + port +
                  " 2>/dev/null &); sleep 0.3; timeout --preserve-status -s TERM 7 " + kLog +
                  " --output json tcp:127.0.0.1:" + port + " 2>'" + errors + "'",
              status);
    EXPECT_EQ(status, 0);
    const std::string expected =
        Shell(kLog + " --simulate --seconds 4 --fast --output json", status);
    ASSERT_EQ(status, 0);

    std::vector<std::string> want = LinesWith(expected, "\"bytes\"");
    std::vector<std::string> got = LinesWith(served, "\"bytes\"");
    for (auto& line : want) line = WithoutTimes(line);
    for (auto& line : got) line = WithoutTimes(line);
    // What the server sent before the client connected is not heard: the
    // client has the rest, each datagram once, in order.
    ASSERT_GE(got.size(), want.size() / 2);
    ASSERT_LE(got.size(), want.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.end() - static_cast<long>(got.size())));

    // Each change of the connection's state said once: the server refused
    // at first or not, then was heard, then went away.
    const std::string said = skerrow::testing::ReadFile(errors);
    const auto lines = LinesWith(said, "tcp:127.0.0.1:" + port);
    ASSERT_GE(lines.size(), 3u) << said;
    EXPECT_EQ(lines.front(), "skerrow-log: tcp:127.0.0.1:" + port + ": connecting") << said;
    EXPECT_EQ(LinesWith(said, ": connected").size(), 1u) << said;
    EXPECT_TRUE(std::regex_search(lines.back(), std::regex(": lost at \\d\\d:\\d\\d:\\d\\d, "
                                                           "retrying \\(closed by the other "
                                                           "end\\)$")))
        << said;
}

TEST(ConverterInterop, ASourceThatCannotBeOpenedIsOneMessageAndExitOne) {
    struct Case {
        std::string source;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"stalk:/dev/ttyNoSuchConverter7", 1, "cannot open /dev/ttyNoSuchConverter7: "},
        {"tcp:nowhere", 2, "tcp:\"nowhere\" is not HOST:PORT"},
        {"udp:70000", 1, "\"70000\" is not PORT or ADDRESS:PORT"},
        {"--baud 9600 /dev/null", 2, "--baud goes with a converter's serial port"},
        {"--baud 1200 stalk:/dev/null", 2, "--baud takes 4800, 9600, 38400, 57600 or 115200"},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string said = Shell(kLog + " " + c.source + " 2>&1 >/dev/null", status);
        EXPECT_EQ(status, c.status) << c.source << ": " << said;
        EXPECT_NE(said.find("skerrow-log: " + c.message), std::string::npos) << said;
        EXPECT_EQ(LinesWith(said, "skerrow-log:").size(), 1u) << said;
    }
}

}  // namespace
