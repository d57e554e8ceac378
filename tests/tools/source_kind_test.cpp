// A kind of source added to the table is accepted by skerrow-log as its
// SOURCE and listed by --help, with nothing else to change.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/support/fake_source_kind.h"
#include "tools/skerrow_log/run_source.h"

namespace skerrow {
namespace {

struct Ran {
    int status = -1;
    std::string out;
};

// skerrow-log's main with a table holding the fake kind, in a child whose
// standard output is read here.
Ran RunWithFakeKind(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        SourceKinds kinds = SourceKinds::Standard();
        kinds.Add(testing::FakeSourceKind());
        const int status = SkerrowLogMain(args, kinds);
        std::cout.flush();
        ::_exit(status);
    }
    ::close(out[1]);
    Ran ran;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        ran.out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(SkerrowLogSourceKinds, AFakeKindIsReadAsSourceAndListedInTheHelp) {
    const Ran ran = RunWithFakeKind({"--lf", "fake:2"});
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_EQ(Count(ran.out, testing::kFakeSpeedReading), 2u) << ran.out;

    const Ran json = RunWithFakeKind({"--output", "stalk", "fake:3"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out,
              "$STALK,20,01,41,00*47\r\n$STALK,20,01,41,00*47\r\n$STALK,20,01,41,00*47\r\n");

    const Ran refused = RunWithFakeKind({"fake:x"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");

    const Ran help = RunWithFakeKind({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("fake:N"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace skerrow
