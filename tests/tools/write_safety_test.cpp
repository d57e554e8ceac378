// skerrow-log where its writing can go wrong: a recording that would land on a
// device or on its own source, and outputs that fail part way.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/read_file.h"
#include "tests/support/read_recording.h"

namespace {

namespace fs = std::filesystem;
const fs::path kData = SKERROW_TEST_DATA;
const fs::path kCapture = kData / "sim-seed1-60s.bin";

using skerrow::testing::ReadFile;

// A scratch directory holding a copy of a capture as "r.bin".
class WriteSafety : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("skerrow-write-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy_file(kCapture, dir_ / "r.bin");
    }
    void TearDown() override { fs::remove_all(dir_); }

    struct Run {
        int status = -1;
        std::string errors;
    };
    // Runs `prefix; skerrow-log ARGS` through sh in the scratch directory, its
    // standard output going where `args` redirects it (else /dev/null).
    Run SkerrowLog(const std::string& args, const std::string& prefix = ":") {
        const std::string command = "cd '" + dir_.string() + "' && " + prefix + " && LC_ALL=C '" +
                                    SKERROW_LOG_BINARY "' " + args + " 2>stderr.txt";
        const int raw = std::system(("sh -c \"" + command + "\" >/dev/null").c_str());
        Run run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.errors = ReadFile(dir_ / "stderr.txt");
        return run;
    }
    fs::path dir_;
};

// One line on standard error, holding `text`.
void ExpectOneLineSaying(const std::string& errors, const std::string& text) {
    EXPECT_NE(errors.find(text), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
}

TEST_F(WriteSafety, RecordingIsRefusedOnADeviceOrOnItsSource) {
    fs::create_hard_link(dir_ / "r.bin", dir_ / "hard.bin");
    fs::create_symlink(dir_ / "r.bin", dir_ / "soft.bin");
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"--record /dev/null r.bin", "not a regular file"},
        {"--record /dev/full --simulate --seconds 1 --fast", "not a regular file"},
        {"--record r.bin r.bin", "SOURCE itself"},
        {"--record hard.bin r.bin", "SOURCE itself"},
        {"--record soft.bin r.bin", "SOURCE itself"},
        {"--record r.bin - < r.bin", "SOURCE itself"},
    };
    const std::string original = ReadFile(kCapture);
    for (const Case& c : cases) {
        const Run run = SkerrowLog(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        ExpectOneLineSaying(run.errors, c.says);
        EXPECT_EQ(ReadFile(dir_ / "r.bin"), original) << c.args;
    }
}

TEST_F(WriteSafety, RecordingGoesToANewOrExistingFile) {
    std::ofstream(dir_ / "old.bin") << "stale contents that are longer than nothing";
    for (const char* target : {"new.bin", "old.bin"}) {
        const Run run = SkerrowLog(std::string("--record ") + target + " r.bin");
        EXPECT_EQ(run.status, 0) << target << run.errors;
        const auto recorded = skerrow::testing::ReadRecording(dir_ / target);
        EXPECT_EQ(recorded.kind, skerrow::RecordingReader::Kind::Timed) << target;
        const std::string capture = ReadFile(kCapture);
        EXPECT_EQ(recorded.Stream(), std::vector<std::uint8_t>(capture.begin(), capture.end()))
            << target;
    }
    const Run missingFolder = SkerrowLog("--record no/such/folder.bin r.bin");
    EXPECT_EQ(missingFolder.status, 1);
    ExpectOneLineSaying(missingFolder.errors, "cannot write no/such/folder.bin");
}

TEST_F(WriteSafety, FailingWritesEndTheRunWithOneMessage) {
    // ulimit -f 1 lets a file grow to 512 bytes; SIGXFSZ ignored turns the
    // write beyond into an EFBIG error.
    const std::string smallFiles = "ulimit -f 1 && trap '' XFSZ";
    struct Case {
        const char* args;
        const char* prefix;
        const char* says;
    };
    const Case cases[] = {
        {"r.bin > /dev/full", ":", "cannot write the log to standard output"},
        {"- < r.bin > /dev/full", ":", "cannot write the log to standard output"},
        {"--simulate --seconds 2 --fast > /dev/full", ":",
         "cannot write the log to standard output"},
        {"--record big.bin r.bin", smallFiles.c_str(), "cannot write the recording big.bin"},
        {"--record big.bin --simulate --seconds 5 --fast", smallFiles.c_str(),
         "cannot write the recording big.bin"},
    };
    for (const Case& c : cases) {
        const Run run = SkerrowLog(c.args, c.prefix);
        EXPECT_EQ(run.status, 1) << c.args;
        ExpectOneLineSaying(run.errors, c.says);
    }
}

}  // namespace
