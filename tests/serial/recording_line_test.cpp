// The recording player behind its pseudo-terminal, read as the serial control
// reads it: the chunks as recorded, at their pace, paused and sought.
#include "serial/recording_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "seatalk/recording/recording_format.h"
#include "tests/support/temp_dir.h"

namespace skerrow {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// A recording of `count` chunks, `apartMicros` apart, each FF 00 n.
std::string MakeRecording(const std::string& dir, int count, std::uint64_t apartMicros = 100'000) {
    Bytes file = EncodeRecordingHeader({1'797'328'800'000'000, "COM1", "test"});
    for (int i = 0; i < count; ++i) {
        AppendRecordedChunks(file, static_cast<std::uint64_t>(i) * apartMicros,
                             Bytes{0xFF, 0x00, static_cast<std::uint8_t>(i)});
    }
    const std::string path = dir + "/line.rec";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return path;
}

// The line started on a recording, its slave opened and set raw as the
// control sets it up, and read as the control reads it: each read told to the
// line (unless `tellReads` is false).
class PlayingLine {
public:
    explicit PlayingLine(const std::string& recording) {
        EXPECT_EQ(line.Load(recording), std::nullopt);
        const std::string slave = line.Start();
        fd_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios raw{};
        ::tcgetattr(fd_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd_, TCSANOW, &raw);
        line.DeviceConfigured();
        start = Clock::now();
    }
    ~PlayingLine() {
        line.Stop();
        ::close(fd_);
    }
    // The next read within `limit`, with when it came (ms after the start).
    std::optional<std::pair<Bytes, double>> Read(std::chrono::milliseconds limit,
                                                 bool tellReads = true) {
        pollfd in{fd_, POLLIN, 0};
        if (::poll(&in, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
        Bytes bytes(64);
        const ssize_t n = ::read(fd_, bytes.data(), bytes.size());
        if (n <= 0) return std::nullopt;
        bytes.resize(static_cast<std::size_t>(n));
        if (tellReads) line.ReadTaken(bytes.size());
        return std::pair{bytes,
                         std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
    }

    RecordingLine line;
    Clock::time_point start;

private:
    int fd_ = -1;
};

TEST(RecordingLine, PlaysTheChunksAtTheirTimes) {
    testing::TempDir dir;
    PlayingLine playing(MakeRecording(dir.path(), 5));
    EXPECT_EQ(playing.line.DurationMicros(), 400'000u);
    Bytes expected;
    for (std::uint8_t i = 0; i < 5; ++i) {
        // Byte by byte: inserting a braced list here makes g++ 12 at -O3 warn
        // of a write past the vector's end that cannot happen.
        for (const std::uint8_t byte : {std::uint8_t{0xFF}, std::uint8_t{0x00}, i}) {
            expected.push_back(byte);
        }
    }
    Bytes got;
    double last = 0;
    while (got.size() < expected.size()) {
        const auto read = playing.Read(std::chrono::seconds(2));
        ASSERT_TRUE(read);
        got.insert(got.end(), read->first.begin(), read->first.end());
        last = read->second;
    }
    EXPECT_EQ(got, expected);
    // The last 400 ms after the first, give or take a loaded machine's delays.
    EXPECT_GT(last, 350.0);
    EXPECT_LT(last, 1000.0);
    EXPECT_FALSE(playing.Read(std::chrono::milliseconds(100)));
    EXPECT_TRUE(playing.line.AtEnd());
    EXPECT_EQ(playing.line.PlayedMicros(), 400'000u);
}

TEST(RecordingLine, FasterPausedAndSought) {
    testing::TempDir dir;
    PlayingLine playing(MakeRecording(dir.path(), 40));
    playing.line.SetSpeed(10);
    // Ten chunks, 900 ms of the recording, in about 90 ms, each one read.
    double last = 0;
    for (std::uint8_t i = 0; i < 10; ++i) {
        const auto read = playing.Read(std::chrono::seconds(1));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->first, (Bytes{0xFF, 0x00, i}));
        last = read->second;
    }
    EXPECT_LT(last, 450.0);

    playing.line.SetPaused(true);
    // What was due before the pause may still come; then nothing.
    while (playing.Read(std::chrono::milliseconds(30))) {
    }
    EXPECT_FALSE(playing.Read(std::chrono::milliseconds(200)));

    playing.line.SeekTo(3'000'000);
    playing.line.SetPaused(false);
    const auto sought = playing.Read(std::chrono::seconds(1));
    ASSERT_TRUE(sought);
    ASSERT_GE(sought->first.size(), 3u);
    EXPECT_EQ(Bytes(sought->first.begin(), sought->first.begin() + 3), (Bytes{0xFF, 0x00, 30}));
}

// Chunks due faster than the control reads still come a read each: the next
// is written only once the control has read the one before.
TEST(RecordingLine, EachChunkIsOneReadHoweverSlowTheControl) {
    testing::TempDir dir;
    PlayingLine playing(MakeRecording(dir.path(), 6, 10));
    for (std::uint8_t i = 0; i < 6; ++i) {
        // The control busy elsewhere: all of the rest is long due.
        ::poll(nullptr, 0, 30);
        const auto read = playing.Read(std::chrono::seconds(2));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->first, (Bytes{0xFF, 0x00, i}));
    }
    EXPECT_FALSE(playing.Read(std::chrono::milliseconds(100)));
}

// A reader that never says what it read still gets the whole recording, at
// worst a few seconds a chunk late: the line never waits for it without end.
TEST(RecordingLine, PlaysOnWhenNoReadIsTold) {
    testing::TempDir dir;
    PlayingLine playing(MakeRecording(dir.path(), 2, 10));
    Bytes got;
    while (got.size() < 6) {
        const auto read = playing.Read(std::chrono::seconds(20), false);
        ASSERT_TRUE(read) << got.size();
        got.insert(got.end(), read->first.begin(), read->first.end());
    }
    EXPECT_EQ(got, (Bytes{0xFF, 0x00, 0, 0xFF, 0x00, 1}));
}

// Recordings joined with cat, the second begun earlier: played one after the
// other on a clock that never goes back, so the length and seeking hold.
TEST(RecordingLine, JoinedRecordingsPlayOneAfterTheOther) {
    testing::TempDir dir;
    constexpr std::int64_t kStart = 1'797'328'800'000'000;
    Bytes file = EncodeRecordingHeader({kStart, "COM1", "test"});
    AppendRecordedChunks(file, 0, Bytes{0xFF, 0x00, 1});
    AppendRecordedChunks(file, 100'000, Bytes{0xFF, 0x00, 2});
    const Bytes earlier = EncodeRecordingHeader({kStart - 60'000'000, "COM1", "test"});
    file.insert(file.end(), earlier.begin(), earlier.end());
    AppendRecordedChunks(file, 0, Bytes{0xFF, 0x00, 3});
    AppendRecordedChunks(file, 200'000, Bytes{0xFF, 0x00, 4});
    const std::string path = dir.path() + "/joined.rec";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    PlayingLine playing(path);
    EXPECT_EQ(playing.line.DurationMicros(), 300'000u);
    playing.line.SetPaused(true);
    while (playing.Read(std::chrono::milliseconds(30))) {
    }
    playing.line.SeekTo(150'000);
    playing.line.SetPaused(false);
    const auto sought = playing.Read(std::chrono::seconds(2));
    ASSERT_TRUE(sought);
    ASSERT_GE(sought->first.size(), 3u);
    EXPECT_EQ(Bytes(sought->first.begin(), sought->first.begin() + 3), (Bytes{0xFF, 0x00, 4}));
}

TEST(RecordingLine, NothingToPlayIsSaid) {
    testing::TempDir dir;
    RecordingLine line;
    const std::string empty = dir.path() + "/empty.rec";
    std::ofstream(empty) << "";
    struct Case {
        std::string path;
        std::string says;
    };
    const Case cases[] = {
        {dir.path() + "/none.rec", dir.path() + "/none.rec: No such file or directory"},
        {empty, empty + ": holds nothing to play"},
    };
    for (const Case& c : cases) {
        const auto problem = line.Load(c.path);
        ASSERT_TRUE(problem) << c.path;
        EXPECT_EQ(problem->find(c.says), 0u) << *problem;
    }
}

// A bare stream plays whatever it holds; without a command-byte mark in its
// first 64 KB it is said not to look like a capture (a text file, say).
TEST(RecordingLine, ABareStreamWithoutCommandMarksEarlyDoesNotLookLikeACapture) {
    testing::TempDir dir;
    const std::size_t check = RecordingLine::kCaptureCheckBytes;
    struct Case {
        const char* what;
        Bytes bytes;
        bool looksLikeCapture;
    };
    Bytes late(check, 0x41);
    late.insert(late.end(), {0xFF, 0x00, 0x00, 0x02, 0x00, 0x10, 0x00});
    Bytes escapedOnly = {0x41, 0xFF, 0xFF, 0x00, 0x42};  // FF FF is a data byte FF
    const Case cases[] = {
        {"text", Bytes{'r', 'o', 'o', 't', ':', 'x', ':', '0', '\n'}, false},
        {"a marked datagram", Bytes{0x11, 0xFF, 0x00, 0x00, 0x02, 0x00, 0x10, 0x00}, true},
        {"the first mark past 64 KB", late, false},
        {"a data byte FF before a 00", escapedOnly, false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path() + "/capture.bin";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        RecordingLine line;
        ASSERT_FALSE(line.Load(path)) << c.what;
        EXPECT_EQ(line.LooksLikeCapture(), c.looksLikeCapture) << c.what;
    }
}

}  // namespace
}  // namespace skerrow
