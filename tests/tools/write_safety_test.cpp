// skerrow-log where its writing can go wrong: a recording that would land on a
// device or on its own source, outputs that fail part way, and a recording
// deleted while written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/read_file.h"
#include "tests/support/read_recording.h"
#include "tests/support/skerrow_log_process.h"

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
    // Runs skerrow-log in the scratch directory; in `args`, "< FILE" and
    // "> FILE" give its standard input and output as a shell would (standard
    // output goes to /dev/null otherwise). With `smallFiles` the files it
    // writes stop growing at 512 bytes (as after `ulimit -f 1`) and writing
    // beyond is an EFBIG error (SIGXFSZ ignored).
    Run SkerrowLog(const std::string& args, bool smallFiles = false) {
        skerrow::testing::SkerrowLogProcess::Setup setup;
        setup.directory = dir_.string();
        setup.outputFile = "/dev/null";
        std::istringstream in(args);
        for (std::string word; in >> word;) {
            if (word == "<") {
                in >> setup.inputFile;
            } else if (word == ">") {
                in >> setup.outputFile;
            } else {
                setup.args.push_back(word);
            }
        }
        if (smallFiles) setup.fileSizeLimit = 512;
        const auto finished = skerrow::testing::RunSkerrowLog(std::move(setup));
        Run run;
        run.status = finished.status;
        run.errors = finished.errors;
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
    // Files that stop growing at 512 bytes turn the recording's writes beyond
    // into an EFBIG error.
    struct Case {
        const char* args;
        bool smallFiles;
        const char* says;
    };
    const Case cases[] = {
        {"r.bin > /dev/full", false, "cannot write the log to standard output"},
        {"- < r.bin > /dev/full", false, "cannot write the log to standard output"},
        {"--simulate --seconds 2 --fast > /dev/full", false,
         "cannot write the log to standard output"},
        {"--record big.bin r.bin", true, "cannot write the recording big.bin"},
        {"--record big.bin --simulate --seconds 5 --fast", true,
         "cannot write the recording big.bin"},
    };
    for (const Case& c : cases) {
        const Run run = SkerrowLog(c.args, c.smallFiles);
        EXPECT_EQ(run.status, 1) << c.args;
        ExpectOneLineSaying(run.errors, c.says);
    }
}

// The recording's folder removed while it runs: the file takes writes until
// it is closed and is gone then. Ctrl+C says so and exits 1; a whole
// recording would exit 0.
TEST_F(WriteSafety, ARecordingWhoseFolderWasRemovedIsSaidToBeLost) {
    fs::create_directory(dir_ / "trip");
    const std::string recording = (dir_ / "trip" / "bus.rec").string();
    skerrow::testing::SkerrowLogProcess::Setup setup;
    setup.args = {"--record", recording, "--simulate", "--seconds", "600"};
    skerrow::testing::SkerrowLogProcess run(setup);
    ASSERT_TRUE(run.OutputReaches("20 01", std::chrono::seconds(10))) << run.output;
    fs::remove_all(dir_ / "trip");
    ::kill(run.Pid(), SIGINT);
    EXPECT_EQ(run.Finish(), 1);
    ExpectOneLineSaying(run.errors, "the recording " + recording +
                                        " is lost: the file was deleted while it was written");
    EXPECT_FALSE(fs::exists(recording));
}

}  // namespace
