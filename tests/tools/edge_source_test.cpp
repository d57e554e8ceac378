// skerrow-log hearing the bus from edges: the simulated bus put on a wire and
// written as an edge file gives exactly the log --simulate gives; the wire's
// figures in --stats; a bad line ends the run naming it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "seatalk/edges/edge_file.h"
#include "seatalk/simulate/bus_generator.h"
#include "tests/seatalk/edge_wire.h"
#include "tests/support/temp_dir.h"

namespace {

struct RunResult {
    std::string out;
    std::string err;
    int status;
};

// Runs skerrow-log with the C locale; arguments are trusted test literals.
RunResult SkerrowLog(const std::string& args, const std::string& errPath) {
    const std::string command =
        "LC_ALL=C '" SKERROW_LOG_BINARY "' " + args + " 2>'" + errPath + "'";
    FILE* pipe = popen(command.c_str(), "r");
    RunResult run{{}, {}, -1};
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errPath);
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    return run;
}

// The simulated bus's first `seconds` as --simulate sends them, as an edge
// file of the pin (not inverted).
std::string SimulatedEdgeFile(int seconds) {
    skerrow::test::WireWriter wire;
    skerrow::BusGenerator generator(1);
    for (int second = 0; second < seconds; ++second) {
        wire.Idle((second * 1e9 - wire.NowNs()) / (1e9 / 4800) + (second == 0 ? 20 : 0));
        for (const auto& datagram : generator.NextSecond()) wire.Datagram(datagram.bytes);
    }
    std::string text;
    skerrow::AppendEdgeFileHeader(text);
    for (const auto& event : skerrow::test::ToEvents(wire.Changes(), 1)) {
        skerrow::AppendEdgeLine(text, event);
    }
    return text;
}

class EdgeSource : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir.path() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    RunResult Run(const std::string& args) { return SkerrowLog(args, dir.path() + "/err"); }

    skerrow::testing::TempDir dir;
};

TEST_F(EdgeSource, SimulatedBusAsAnEdgeFileGivesTheSimulatedLog) {
    const std::string edges = Write("sim.edges", SimulatedEdgeFile(20));
    const RunResult simulated = Run("--simulate --seconds 20 --fast");
    const RunResult heard = Run("'edges:" + edges + "'");
    ASSERT_EQ(simulated.status, 0);
    EXPECT_EQ(heard.status, 0) << heard.err;
    EXPECT_GT(simulated.out.size(), 10'000u);
    EXPECT_TRUE(heard.out == simulated.out) << "the logs differ";
}

TEST_F(EdgeSource, StatsShowTheWireLine) {
    const std::string edges = Write("sim.edges", SimulatedEdgeFile(5));
    const RunResult heard = Run("--stats --quiet 'edges:" + edges + "'");
    EXPECT_EQ(heard.status, 0) << heard.err;
    EXPECT_NE(heard.err.find("wire: baud 4800 (+0.0 %), idle high, inverted no (auto), "
                             "glitches 0, framing errors 0, lost events 0\n"),
              std::string::npos)
        << heard.err;
}

TEST_F(EdgeSource, ForcedInversionAgainstTheWireSaysSoUnderTheLine) {
    const std::string edges = Write("sim.edges", SimulatedEdgeFile(3));
    const RunResult heard = Run("--stats --quiet --gpio-invert yes 'edges:" + edges + "'");
    EXPECT_EQ(heard.status, 0) << heard.err;
    EXPECT_NE(heard.err.find("inverted yes (forced)"), std::string::npos) << heard.err;
    EXPECT_NE(heard.err.find("the input does not look inverted"), std::string::npos) << heard.err;
}

TEST_F(EdgeSource, ABadLineEndsTheRunWithItsNumberAndNothingAfterIt) {
    std::string text = SimulatedEdgeFile(3);
    // A line of garbage in the rest after the first second's datagrams.
    std::size_t at = 0;
    int line = 1;
    for (std::size_t pos = 0; pos + 1 < text.size() && at == 0; ++pos) {
        if (text[pos] != '\n') continue;
        ++line;
        if (std::stoll(text.substr(pos + 1, text.find(' ', pos + 1) - pos - 1)) > 500'000'000) {
            at = pos + 1;
        }
    }
    ASSERT_GT(at, 0u);
    text.insert(at, "hello\n");
    const std::string edges = Write("bad.edges", text);
    const RunResult heard = Run("'edges:" + edges + "'");
    const RunResult first = Run("--simulate --seconds 1 --fast");
    EXPECT_EQ(heard.status, 1);
    EXPECT_NE(heard.err.find("line " + std::to_string(line) + ": not an event"), std::string::npos)
        << heard.err;
    // The first second's log up to its last character, whose end the bad
    // line hides; nothing of the seconds after.
    EXPECT_GT(heard.out.size(), first.out.size() / 2);
    EXPECT_TRUE(first.out.starts_with(heard.out));
}

TEST_F(EdgeSource, RecordEdgesGoesWithAGpioSourceOnly) {
    const std::string edges = Write("sim.edges", SimulatedEdgeFile(1));
    const RunResult run =
        Run("--record-edges '" + dir.path() + "/copy.edges' 'edges:" + edges + "'");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--record-edges"), std::string::npos) << run.err;
}

}  // namespace
