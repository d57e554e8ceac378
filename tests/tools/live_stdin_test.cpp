// skerrow-log reading a live stream through a pipe: each datagram's reading
// appears as soon as its bytes are in, while the writer stays open.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

TEST(SkerrowLogStandardInput, ShowsEachReadingWithoutWaitingForMore) {
    int in[2];
    int out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl(SKERROW_LOG_BINARY, "skerrow-log", "--lf", "--events", "burst", "-", nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);

    // Speed through water 6.5 knots, then the next command byte that ends the
    // burst; the writer stays open.
    const unsigned char stream[] = {0xFF, 0x00, 0x20, 0x01, 0x41, 0x00, 0xFF, 0x00, 0x27};
    ASSERT_EQ(write(in[1], stream, sizeof stream), static_cast<ssize_t>(sizeof stream));

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output.find("knots") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_NE(output.find("m:WS  20: 6.5 knots"), std::string::npos) << output;

    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
