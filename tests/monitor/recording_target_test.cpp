// The one rule both programs record by: a regular file or a new path, never a
// device and never the file being read.
#include "monitor/recording_target.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace skerrow {
namespace {

using Refusal = RecordingTarget::Refusal;

TEST(RecordingTarget, RefusesDevicesTheSourceAndUnwritablePaths) {
    testing::TempDir dir;
    const std::string source = dir.path() + "/trip.rec";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a target is opened.
    std::ofstream(source) << "recorded bytes";
    const struct {
        std::string path;
        std::string source;
        Refusal refusal;
    } cases[] = {
        {"/dev/null", "", Refusal::NotAFile},
        {dir.path(), "", Refusal::NotAFile},
        {source, source, Refusal::IsTheSource},
        {dir.path() + "/no/such/dir/x.rec", "", Refusal::CannotWrite},
    };
    for (const auto& c : cases) {
        const RecordingTarget target = OpenRecordingTarget(c.path, c.source);
        // A refusal carries no descriptor, so this loop has nothing to close.
        EXPECT_EQ(target.fd, -1) << c.path;
        EXPECT_EQ(target.refusal, c.refusal) << c.path;
    }
    // The refused source is left whole.
    EXPECT_EQ(testing::ReadFile(source), "recorded bytes");
    EXPECT_EQ(RefusalText("/dev/ttyUSB0", Refusal::NotAFile),
              "/dev/ttyUSB0 is not a regular file; a recording goes to a file");
    // Only the start is compared, since the reason after the colon is not fixed here.
    EXPECT_EQ(OpenRecordingTarget(dir.path() + "/no/such/dir/x.rec", "")
                  .error.rfind("cannot write " + dir.path() + "/no/such/dir/x.rec: ", 0),
              0u);
}

TEST(RecordingTarget, TakesANewPathOrEmptiesARegularFile) {
    testing::TempDir dir;
    const std::string old = dir.path() + "/old.rec";
    std::ofstream(old) << "an older recording";
    // The first path does not exist yet and the second holds older text; both must end up the
    // same.
    for (const std::string& path : {dir.path() + "/new.rec", old}) {
        // The source named here is never created: a source that is absent does not stop the
        // recording.
        const RecordingTarget target = OpenRecordingTarget(path, dir.path() + "/other.rec");
        ASSERT_GE(target.fd, 0) << path;
        EXPECT_EQ(target.refusal, Refusal::None);
        // The descriptor is the caller's to write to and to close.
        EXPECT_EQ(::write(target.fd, "x", 1), 1);
        ::close(target.fd);
        // Had the old file kept its bytes, it would now read "xn older recording".
        EXPECT_EQ(testing::ReadFile(path), "x");
    }
}

}  // namespace
}  // namespace skerrow
