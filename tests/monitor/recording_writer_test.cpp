// The one recording writer both programs use: the same bytes whether it
// writes on the caller's thread (skerrow-log) or its own (the window), and a
// full disk seen at once or later, with the whole chunks before it kept.
#include "monitor/recording_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace skerrow {
namespace {

using Mode = RecordingWriter::Mode;

const RecordingHeader kHeader{1'700'000'000'000'000, "/dev/ttyUSB0", "ftdi_sio"};
const std::vector<std::uint8_t> kFirst{0xFF, 0x00, 0x84, 0x06, 0xFF, 0xFF};
const std::vector<std::uint8_t> kSecond{0x10, 0x20};

std::string Expected() {
    std::vector<std::uint8_t> bytes = EncodeRecordingHeader(kHeader);
    AppendRecordedChunks(bytes, 0, kFirst);
    AppendRecordedChunks(bytes, 250'000, kSecond);
    return {bytes.begin(), bytes.end()};
}

TEST(RecordingWriter, WritesTheSameRecordingInEitherMode) {
    for (const Mode mode : {Mode::Synchronous, Mode::Threaded}) {
        testing::TempDir dir;
        const std::string path = dir.path() + "/trip.rec";
        RecordingTarget refused;
        auto writer = RecordingWriter::Open(path, "", mode, refused);
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->Begin(kHeader));
        EXPECT_TRUE(writer->Write(0, kFirst));
        EXPECT_TRUE(writer->Write(250'000, kSecond));
        EXPECT_EQ(writer->Stop(), std::nullopt);
        EXPECT_EQ(testing::ReadFile(path), Expected());
        EXPECT_EQ(writer->FileBytes(), Expected().size());
    }
}

TEST(RecordingWriter, RefusesWhatTheRecordingTargetRefuses) {
    RecordingTarget refused;
    EXPECT_FALSE(RecordingWriter::Open("/dev/null", "", Mode::Threaded, refused));
    EXPECT_EQ(refused.refusal, RecordingTarget::Refusal::NotAFile);
}

// A file size limit stands in for a full disk; in a child, since the limit
// holds for the whole process. The child exits 0 when the writer behaved.
int FullDiskChild(Mode mode, const std::string& path, std::size_t limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 10;
    RecordingTarget refused;
    auto writer = RecordingWriter::Open(path, "", mode, refused);
    if (!writer || !writer->Begin(kHeader) || !writer->Write(0, kFirst)) return 11;
    const bool second = writer->Write(250'000, kSecond);
    // Synchronous: the failing write says so at once; threaded: never.
    if (second != (mode == Mode::Threaded)) return 12;
    const auto failure = writer->Stop();
    if (!failure || *failure != std::strerror(EFBIG)) return 13;
    if (writer->Failure() != failure) return 14;
    return writer->FileBytes() == limit ? 0 : 15;
}

TEST(RecordingWriter, AFullDiskEndsTheRecordingAfterTheWholeChunksBeforeIt) {
    const std::string whole = Expected();
    std::vector<std::uint8_t> before = EncodeRecordingHeader(kHeader);
    AppendRecordedChunks(before, 0, kFirst);
    // Room for the header, the first chunk and one byte of the second.
    const std::size_t limit = before.size() + 1;
    for (const Mode mode : {Mode::Synchronous, Mode::Threaded}) {
        testing::TempDir dir;
        const std::string path = dir.path() + "/full.rec";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(FullDiskChild(mode, path, limit));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << (mode == Mode::Threaded ? "threaded" : "synchronous");
        EXPECT_EQ(testing::ReadFile(path), whole.substr(0, limit));
    }
}

// A deleted file still takes writes, and is gone when closed: the recording
// is lost, which Stop says (the window also sees it while it records). One
// renamed or with another file at its path is whole under its new name.
TEST(RecordingWriter, AFileDeletedWhileWrittenIsALostRecording) {
    for (const Mode mode : {Mode::Synchronous, Mode::Threaded}) {
        const char* name = mode == Mode::Threaded ? "threaded" : "synchronous";
        testing::TempDir dir;
        const std::string folder = dir.path() + "/trip";
        std::filesystem::create_directory(folder);
        RecordingTarget refused;
        auto lost = RecordingWriter::Open(folder + "/lost.rec", "", mode, refused);
        auto moved = RecordingWriter::Open(folder + "/moved.rec", "", mode, refused);
        ASSERT_TRUE(lost && moved) << name;
        for (RecordingWriter* writer : {lost.get(), moved.get()}) {
            ASSERT_TRUE(writer->Begin(kHeader)) << name;
            ASSERT_TRUE(writer->Write(0, kFirst)) << name;
        }
        const std::string kept = dir.path() + "/kept.rec";
        std::filesystem::rename(folder + "/moved.rec", kept);
        std::ofstream(folder + "/moved.rec") << "another file";
        std::filesystem::remove(folder + "/lost.rec");
        lost->CheckStillThere();
        EXPECT_TRUE(lost->Lost()) << name;
        std::filesystem::remove_all(folder);

        const auto failure = lost->Stop();
        ASSERT_TRUE(failure) << name;
        EXPECT_EQ(*failure, "the file was deleted while it was written");
        EXPECT_TRUE(moved->Write(250'000, kSecond)) << name;
        EXPECT_EQ(moved->Stop(), std::nullopt) << name;
        EXPECT_FALSE(moved->Lost()) << name;
        EXPECT_EQ(testing::ReadFile(kept), Expected()) << name;
    }
}

}  // namespace
}  // namespace skerrow
