// The window recording its open port: started and stopped from the log's
// context menu or the overview window, with its times, and a full disk that
// ends the recording but not the monitor.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <filesystem>
#include <string>
#include <vector>

#include "app/log_view/log_view.h"
#include "app/main_window/main_window.h"
#include "app/overview/bus_overview_window.h"
#include "app/recording/recording_panel.h"
#include "tests/app/window_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/read_recording.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tiny_file_system.h"

namespace skerrow {
namespace {

using testing::kNow;
using testing::ReadRecording;

// A window with COM1 open on a scripted port, on a clock the test moves.
class RecordingWindow : public ::testing::Test {
protected:
    // Runs before each test's body. The test's clock is in place before Command1_Click opens the
    // port, and the driver name set first is the one the recording's header is later expected to
    // carry. A failed assertion in SetUp keeps the test body from running, so each test may take
    // an open port for granted.
    void SetUp() override {
        f.comm->driver = "ftdi_sio";
        f.window->SetSteadyClock([this] { return now; });
        f.window->Command1_Click();
        ASSERT_TRUE(f.comm->IsOpen());
    }
    // A chunk read `millis` after the test's start.
    void ReadAt(int millis, const std::vector<std::uint8_t>& marked) {
        // The clock moves before the chunk is delivered, so the read carries the new time.
        // `millis` counts from kStart, not from the previous call: 1000 followed by 1002 puts two
        // reads 2 ms apart.
        now = kStart + std::chrono::milliseconds(millis);
        f.comm->DeliverChunk(marked);
    }
    std::string Path(const std::string& name) const { return dir.path() + "/" + name; }

    testing::WindowFixture f;
    testing::TempDir dir;
    static constexpr BusTime kStart = std::chrono::seconds(1000);
    // Stands still until ReadAt moves it, so a recording started before the first read has kStart
    // as its zero.
    BusTime now = kStart;
};

// Marked stream as a terminal with PARMRK gives it: FF 00 precedes a character with a parity
// error, here the command byte 20. The six bytes stand for four characters, 20 01 41 00.
const std::vector<std::uint8_t> kSpeed{0xFF, 0x00, 0x20, 0x01, 0x41, 0x00};
// A plain FF character is doubled in the marked stream, so these eight bytes stand for five
// characters: 00 02 00 FF 01.
const std::vector<std::uint8_t> kDepth{0xFF, 0x00, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0x01};

TEST_F(RecordingWindow, ContextMenuRecordsEachReadWithItsTime) {
    const std::string path = Path("trip.rec");
    // The chooser answers in place of a file dialog. It holds `path` by reference, so `path` has
    // to live as long as the action may be triggered.
    f.window->SetRecordingFileChooser([&] { return path; });
    QAction* record = f.window->recordAction_;
    ASSERT_TRUE(f.window->txtSeaTalk->contextMenu()->actions().contains(record));
    ASSERT_TRUE(record->isEnabled());
    // The same action starts and stops: this trigger begins the recording, the one after the reads
    // ends it.
    record->trigger();
    ASSERT_TRUE(f.window->IsRecording());
    EXPECT_TRUE(
        testing::EndsWith(f.Log(), "\r\nRecording Skerrow COM1 to " + path + " " + kNow + "\r\n"))
        << f.Log();
    ReadAt(250, kSpeed);
    // One datagram cut over two reads, after FF 00 00 02. The recording has to keep them as two
    // chunks with their own times, while the log still has to show one whole datagram.
    ReadAt(1000, {kDepth.begin(), kDepth.begin() + 4});
    ReadAt(1002, {kDepth.begin() + 4, kDepth.end()});
    record->trigger();
    EXPECT_FALSE(f.window->IsRecording());
    // Taken after the stop, so that it is the size of the finished file, which the log line has to
    // state.
    const std::uintmax_t size = std::filesystem::file_size(path);
    EXPECT_TRUE(testing::EndsWith(f.Log(), "\r\nStopped recording " + path + " " + kNow + " : " +
                                               std::to_string(size) + " bytes\r\n"))
        << f.Log();

    const auto recorded = ReadRecording(path);
    ASSERT_EQ(recorded.kind, RecordingReader::Kind::Timed);
    EXPECT_EQ(recorded.header->port, "COM1");
    EXPECT_EQ(recorded.header->driver, "ftdi_sio");
    // Offsets are microseconds since the recording started: the read at 250 ms becomes 250'000.
    // The bytes are the marked ones as read, with the FF marks still in them.
    const std::vector<RecordedChunk> expected{
        {250'000, kSpeed},
        {1'000'000, {kDepth.begin(), kDepth.begin() + 4}},
        {1'002'000, {kDepth.begin() + 4, kDepth.end()}},
    };
    EXPECT_EQ(recorded.chunks, expected);
    // The log went on as without a recording: both datagrams are in it.
    EXPECT_NE(f.Log().find("20 01 41 00"), std::string::npos);
    EXPECT_NE(f.Log().find("00 02 00 FF 01"), std::string::npos);
}

// The Record dialog proposes a new name where the last recording went (home
// at first); the Play dialog starts there too.
TEST_F(RecordingWindow, TheRecordDialogProposesANameInTheFolderOfTheLastRecording) {
    // Anchored only at the end, so it checks the file name in whatever folder; the folder is
    // checked apart from it.
    const QRegularExpression name("/skerrow-\\d{8}-\\d{6}\\.rec$");
    const QString first = f.window->ProposedRecordingPath();
    EXPECT_TRUE(first.startsWith(QDir::homePath() + "/")) << first.toStdString();
    EXPECT_TRUE(name.match(first).hasMatch()) << first.toStdString();
    // The path is given directly, without the chooser: a started recording is enough to set the
    // folder for the next proposal.
    ASSERT_TRUE(f.window->StartRecording(Path("trip.rec")));
    f.window->StopRecording();
    const QString next = f.window->ProposedRecordingPath();
    EXPECT_EQ(QFileInfo(next).absolutePath(), QString::fromStdString(dir.path()));
    EXPECT_TRUE(name.match(next).hasMatch()) << next.toStdString();
}

TEST_F(RecordingWindow, OverviewButtonRecordsAndClosingThePortStops) {
    const std::string path = Path("overview.rec");
    f.window->SetRecordingFileChooser([&] { return path; });
    BusOverviewWindow* overview = f.window->OpenBusOverview();
    auto* panel = overview->findChild<RecordingPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->statusLabel->text(), "Not recording");
    panel->recordButton->click();
    ASSERT_TRUE(f.window->IsRecording());
    ReadAt(100, kSpeed);
    const std::string recordingTo = "Recording to " + path + ": ";
    // The label and the file's size are read afresh on each pass, so the wait ends once the two
    // agree, however long the bytes take to reach the file.
    EXPECT_TRUE(testing::ProcessEventsUntil([&] {
        panel->Refresh();
        return panel->statusLabel->text().toStdString() ==
               recordingTo + std::to_string(std::filesystem::file_size(path)) + " bytes";
    })) << panel->statusLabel->text().toStdString();
    f.window->Command1_Click();  // Close
    EXPECT_FALSE(f.window->IsRecording());
    EXPECT_FALSE(f.window->recordAction_->isEnabled());
    // One copy of the log, so that both positions below refer to the same text and can be
    // compared.
    const std::string log = f.Log();
    const auto stopped = log.find("\r\nStopped recording " + path);
    const auto closed = log.find("\r\nClosed Skerrow COM1");
    ASSERT_NE(stopped, std::string::npos) << log;
    EXPECT_LT(stopped, closed);
    EXPECT_EQ(ReadRecording(path).Stream(), kSpeed);
    panel->Refresh();
    EXPECT_EQ(panel->statusLabel->text(), "Open a port to record it");
}

// The port is open from SetUp, so the refusal comes from the path alone. Each message is looked
// for at the log's end, which keeps the second case from matching the first one's line.
TEST_F(RecordingWindow, ADeviceOrAMissingFolderIsRefusedInTheLog) {
    struct Case {
        std::string path;
        std::string says;
    };
    const Case cases[] = {
        {"/dev/null", "/dev/null is not a regular file; a recording goes to a file"},
        {Path("no/such/folder.rec"),
         "cannot write " + Path("no/such/folder.rec") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(f.window->StartRecording(c.path));
        EXPECT_FALSE(f.window->IsRecording());
        EXPECT_TRUE(
            testing::EndsWith(f.Log(), "\r\nCannot record Skerrow COM1 : " + c.says + "\r\n"))
            << f.Log();
    }
}

// The disk fills while recording: one line says so with the path and the
// reason, the log goes on, and the file reads back up to the failure.
TEST_F(RecordingWindow, AFullDiskStopsTheRecordingNotTheMonitor) {
    // Mounting needs rights that the test's user may lack; the test is then skipped, not failed.
    testing::TinyFileSystem disk("64k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    const std::string path = disk.path() + "/full.rec";
    ASSERT_TRUE(f.window->StartRecording(path));
    std::vector<std::uint8_t> sent;
    int millis = 0;
    const bool stopped = testing::ProcessEventsUntil(
        [&] {
            // Each pass delivers 50 reads of 6 bytes, 300 bytes in all, then returns to the event
            // loop. Reads go on to the end of the pass even if the recording stops within it, so
            // `sent` may hold more than the file.
            for (int i = 0; i < 50; ++i) {
                ReadAt(millis += 10, kSpeed);
                sent.insert(sent.end(), kSpeed.begin(), kSpeed.end());
            }
            return !f.window->IsRecording();
        },
        20000);
    ASSERT_TRUE(stopped) << "still recording after " << sent.size() << " bytes";
    const std::string log = f.Log();
    const auto line = log.find("\r\nRecording stopped " + path + " " + kNow +
                               " : No space left on device; the file holds the recording up to "
                               "here (");
    EXPECT_NE(line, std::string::npos) << log.substr(log.size() - 300);

    // The monitor goes on.
    const std::size_t before = f.Log().size();
    // The value 42 differs from the 41 sent so far, and the search starts at the old end of the
    // log, so only this read can match.
    ReadAt(millis + 10, {0xFF, 0x00, 0x20, 0x01, 0x42, 0x00});
    EXPECT_GT(f.Log().size(), before);
    EXPECT_NE(f.Log().find("20 01 42 00", before), std::string::npos);

    // What was written reads back: whole chunks, the start of what was read.
    const auto recorded = ReadRecording(path);
    ASSERT_EQ(recorded.kind, RecordingReader::Kind::Timed);
    const auto stream = recorded.Stream();
    EXPECT_GT(stream.size(), 1000u);
    // Has to hold before std::equal, which would otherwise read past the end of `sent`.
    ASSERT_LE(stream.size(), sent.size());
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), sent.begin()));
    // Chunk i was read at (i + 1) * 10 ms: the first at 10'000 microseconds, the third at 30'000.
    // A chunk missing in the middle would shift those after it and fail here.
    for (std::size_t i = 0; i < recorded.chunks.size(); ++i) {
        ASSERT_EQ(recorded.chunks[i].offsetMicros, (i + 1) * 10'000) << i;
    }
}

// The recording's folder removed while it records: within the second's
// check the log says the recording is lost, and the monitor goes on.
TEST_F(RecordingWindow, ARecordingWhoseFolderWasRemovedIsSaidToBeLost) {
    // A folder of its own inside the temporary one, so that it can be removed without taking away
    // the fixture's directory.
    const std::string folder = Path("trip");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/lost.rec";
    ASSERT_TRUE(f.window->StartRecording(path));
    ReadAt(100, kSpeed);
    // On Linux an open file that is deleted still takes writes without an error, so the loss does
    // not show as a failed write.
    std::filesystem::remove_all(folder);
    // Nothing is read while waiting and the test's clock stays at 100 ms; the loss has to be
    // noticed from the event loop alone.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !f.window->IsRecording(); }, 5000));
    EXPECT_TRUE(testing::EndsWith(f.Log(), "\r\nRecording lost " + path + " " + kNow +
                                               " : the file was deleted while it was written\r\n"))
        << f.Log();
    const std::size_t before = f.Log().size();
    ReadAt(200, {0xFF, 0x00, 0x20, 0x01, 0x42, 0x00});
    EXPECT_NE(f.Log().find("20 01 42 00", before), std::string::npos);
}

}  // namespace
}  // namespace skerrow
