// skerrow-log reading a live stream through a pipe: each datagram's reading
// appears as soon as its bytes are in, while the writer stays open.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/skerrow_log_process.h"

namespace {

TEST(SkerrowLogStandardInput, ShowsEachReadingWithoutWaitingForMore) {
    skerrow::testing::SkerrowLogProcess::Setup setup;
    setup.args = {"--lf", "--events", "burst", "-"};
    setup.inputPipe = true;
    skerrow::testing::SkerrowLogProcess reader(setup);
    ASSERT_GT(reader.Pid(), 0);

    // Speed through water 6.5 knots, then the next command byte that ends the
    // burst; the writer stays open.
    const unsigned char stream[] = {0xFF, 0x00, 0x20, 0x01, 0x41, 0x00, 0xFF, 0x00, 0x27};
    ASSERT_EQ(write(reader.Input(), stream, sizeof stream), static_cast<ssize_t>(sizeof stream));

    reader.OutputReaches("knots", std::chrono::seconds(5));
    EXPECT_NE(reader.output.find("m:WS  20: 6.5 knots"), std::string::npos) << reader.output;

    reader.CloseInput();
    EXPECT_EQ(reader.Finish(), 0);
}

}  // namespace
