// The TCP client against a server of the test's own on a loopback port, which
// refuses, accepts, sends, stalls, closes and refuses again.
#include "network/tcp_line_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/free_port.h"

namespace skerrow {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Loops because send may take only part of the text. The client runs on this same thread and reads
// nothing meanwhile, so the text must fit in the socket buffers or a blocking send would never
// return.
void SendAll(int fd, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // MSG_NOSIGNAL turns a closed connection into an error return; SIGPIPE would end the whole
        // test program.
        const ssize_t sent = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        ASSERT_GT(sent, 0);
        at += static_cast<std::size_t>(sent);
    }
}

// The client driven as a source's loop drives it: wait as it says, then
// service it; everything it reads, reports and loses is kept.
class DrivenClient {
public:
    DrivenClient(std::uint16_t port, BackOff backOff)
        : client_(
              "127.0.0.1:" + std::to_string(port),
              [this](const std::string& message) { messages.push_back(message); }, backOff) {}

    // One turn of the loop: wait for the descriptor or the due time, service the client, then note
    // a newly set retry. The cap on the wait lets RunUntil and RunFor look at their clocks often.
    void Step(std::chrono::milliseconds longest = 20ms) {
        const TcpLineClient::Wait wait = client_.NextWait();
        auto timeout = longest;
        if (wait.until) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*wait.until - Clock::now());
            // The cast drops the part below a millisecond, so one is added to avoid waking early:
            // 12.7 ms left waits 13. A time already past gives 0, and 500 ms left is capped at 20.
            timeout = std::clamp(left + 1ms, 0ms, longest);
        }
        // Between connections there is no descriptor, and poll with a count of 0 is just a sleep.
        // Its result is not needed, as Service is called either way.
        pollfd watch{wait.fd, static_cast<short>(wait.writable ? POLLOUT : POLLIN), 0};
        ::poll(&watch, wait.fd >= 0 ? 1 : 0, static_cast<int>(timeout.count()));
        if (client_.Service([this](std::span<const std::uint8_t> bytes) {
                received.append(bytes.begin(), bytes.end());
            })) {
            ++losses;
        }
        const auto until = client_.NextWait().until;
        // No descriptor but a due time means the client is waiting to retry. A wait of 160 ms
        // spans several steps, so the time is kept only when it differs from the last one.
        if (client_.NextWait().fd < 0 && until && until != lastRetry_) {
            retries.push_back(*until);
            lastRetry_ = until;
        }
    }
    template <typename Done>
    bool RunUntil(Done done, std::chrono::milliseconds limit = 10s) {
        const auto end = Clock::now() + limit;
        // The condition is tested before the clock, so one that already holds succeeds without a
        // step.
        while (!done()) {
            if (Clock::now() > end) return false;
            Step();
        }
        return true;
    }
    void RunFor(std::chrono::milliseconds time) {
        const auto end = Clock::now() + time;
        while (Clock::now() < end) Step();
    }

    TcpLineClient::State State() const { return client_.GetState(); }

    std::vector<std::string> messages;
    std::string received;
    // Counts live connections that were lost; refused attempts add nothing.
    int losses = 0;
    // When each retry was due, in order.
    std::vector<Clock::time_point> retries;

private:
    // Declared after the members its callbacks write to, so they exist before it is built and
    // outlive it.
    TcpLineClient client_;
    std::optional<Clock::time_point> lastRetry_;
};

// Gives up with -1 after ten seconds, so a client that never connects fails the test instead of
// hanging it.
int Accept(int listener) {
    pollfd watch{listener, POLLIN, 0};
    if (::poll(&watch, 1, 10000) != 1) return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

std::string Lines(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) {
        // The field runs from 10 to 99 and so stays two digits wide (i = 95 gives 15), while the
        // line number at the end makes a lost, doubled or swapped line visible.
        text += "$STALK,00,02,00," + std::to_string(10 + i % 90) + ",00 line " + std::to_string(i) +
                "\r\n";
    }
    return text;
}

TEST(TcpLineClient, ReconnectsWithBackOffAndLosesNothingFromALiveConnection) {
    const std::uint16_t port = testing::FreePort();
    const BackOff backOff{20ms, 160ms, 2000ms};
    DrivenClient client(port, backOff);

    // Nobody listens: refused, said once, retried ever later up to the longest wait.
    ASSERT_TRUE(client.RunUntil([&] { return client.retries.size() >= 7; }));
    EXPECT_EQ(client.State(), TcpLineClient::State::Lost);
    // Seven retries have been set by now, yet there are only two messages: repeated refusals are
    // not reported again.
    ASSERT_EQ(client.messages.size(), 2u);
    EXPECT_EQ(client.messages[0], "127.0.0.1:" + std::to_string(port) + ": connecting");
    EXPECT_TRUE(std::regex_match(client.messages[1],
                                 std::regex(".*: lost at \\d\\d:\\d\\d:\\d\\d, retrying \\(.*\\)")))
        << client.messages[1];
    // The first retry is due after 20 ms and is not in this list; the wait then doubles until 160
    // holds it. Seven due times give these six gaps.
    const std::vector<std::chrono::milliseconds> delays = {40ms, 80ms, 160ms, 160ms, 160ms, 160ms};
    for (std::size_t i = 0; i < delays.size(); ++i) {
        const auto gap = client.retries[i + 1] - client.retries[i];
        EXPECT_GE(gap, delays[i]) << "retry " << i + 1;
        // A gap also contains the failed attempt and the time until it was noticed, so it may
        // exceed the delay but not reach twice its length.
        EXPECT_LT(gap, delays[i] * 2) << "retry " << i + 1;
    }

    // The server comes: connected within the longest wait, and everything it
    // sends arrives in order, a stall in the middle changing nothing.
    int listener = testing::ListenOnLoopback(port);
    ASSERT_GE(listener, 0);
    ASSERT_TRUE(client.RunUntil([&] { return client.State() == TcpLineClient::State::Connected; }));
    // The kernel completes the connection from the listen queue, so the client can be connected
    // before this accept.
    const int first = Accept(listener);
    ASSERT_GE(first, 0);
    ASSERT_EQ(client.messages.size(), 3u);
    EXPECT_EQ(client.messages[2], "127.0.0.1:" + std::to_string(port) + ": connected");
    const std::string before = Lines(0, 5000);
    SendAll(first, before);
    ASSERT_TRUE(client.RunUntil([&] { return client.received.size() == before.size(); }));
    client.RunFor(300ms);  // the server stalls
    const std::string after = Lines(5000, 5000);
    SendAll(first, after);
    ASSERT_TRUE(
        client.RunUntil([&] { return client.received.size() == before.size() + after.size(); }));
    EXPECT_EQ(client.received, before + after);
    EXPECT_EQ(client.messages.size(), 3u);
    EXPECT_EQ(client.losses, 0);

    // The server closes and refuses: one message, one loss, the back-off
    // starting over from the first wait.
    ::close(first);
    ::close(listener);
    ASSERT_TRUE(client.RunUntil([&] { return client.losses == 1; }));
    const auto lostAt = Clock::now();
    ASSERT_FALSE(client.retries.empty());
    // The step that counted the loss also noted the retry, and lostAt was read after it, so at
    // most the first wait of 20 ms is left. A back-off that had carried on would show about 160.
    EXPECT_LE(client.retries.back() - lostAt, backOff.first);
    // Long enough for several refused retries (20 + 40 + 80 + 160 = 300 ms), which must add no
    // message.
    client.RunFor(400ms);
    ASSERT_EQ(client.messages.size(), 4u);
    EXPECT_TRUE(std::regex_match(client.messages[3],
                                 std::regex(".*: lost at \\d\\d:\\d\\d:\\d\\d, retrying \\(closed "
                                            "by the other end\\)")))
        << client.messages[3];

    // And back again.
    listener = testing::ListenOnLoopback(port);
    ASSERT_GE(listener, 0);
    ASSERT_TRUE(client.RunUntil([&] { return client.State() == TcpLineClient::State::Connected; }));
    const int second = Accept(listener);
    ASSERT_GE(second, 0);
    SendAll(second, "$STALK,00,02,00,10,00\r\n");
    // Compares the end only, since the lines from the first connection are still in front.
    ASSERT_TRUE(
        client.RunUntil([&] { return client.received.ends_with("$STALK,00,02,00,10,00\r\n"); }));
    EXPECT_EQ(client.messages.size(), 5u);
    EXPECT_EQ(client.losses, 1);
    ::close(second);
    ::close(listener);
}

TEST(TcpLineClient, ChecksTheTargetsForm) {
    struct Case {
        const char* target;
        bool good;
    };
    // A port runs from 1 to 65535, with nothing after its digits. An IPv6 address needs its
    // brackets, as in ::1:10110 nothing shows where the address ends.
    const Case cases[] = {
        {"127.0.0.1:10110", true}, {"gateway.local:2000", true},
        {"[::1]:10110", true},     {"host:1", true},
        {"host:65535", true},      {"::1:10110", false},
        {"host", false},           {"host:", false},
        {":10110", false},         {"host:0", false},
        {"host:65536", false},     {"host:10110x", false},
        {"[::1:10110", false},     {"[]:10110", false},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(TcpLineClient::CheckTarget(c.target, error), c.good) << c.target;
        // The error text is filled exactly when the target is refused.
        EXPECT_EQ(error.empty(), c.good) << c.target;
    }
}

}  // namespace
}  // namespace skerrow
