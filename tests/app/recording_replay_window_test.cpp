// The window playing a recording through the port list's "Recording…" entry:
// the same path as the simulated bus, from read() on a pseudo-terminal to the
// log, at the recorded pace or faster, with the recorded times in the overview.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>
#include <fstream>
#include <memory>
#include <string>

#include "app/log_view/log_view.h"
#include "app/main_window/main_window.h"
#include "app/main_window/monitor_window.h"
#include "app/overview/bus_overview_window.h"
#include "app/recording/recording_panel.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/recording/recording_format.h"
#include "tests/app/window_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/read_file.h"
#include "tests/support/read_recording.h"
#include "tests/support/recording_message_boxes.h"
#include "tests/support/temp_dir.h"

namespace skerrow {
namespace {

using testing::kNow;

// The log a recording's chunks make, each chunk one read, as the window makes it.
std::string LogOfChunks(const testing::ReadBackRecording& recording) {
    LogTextWriter text;
    ReceivePipeline pipeline(text, TextLocale{}, EventGrouping::PerRead);
    pipeline.SetMode(2);
    pipeline.SetLogOptions({1, 1, 1});
    for (const auto& chunk : recording.chunks) pipeline.Feed(chunk.bytes);
    return text.Text();
}

// The window of the program, started, with `port` chosen.
struct ProgramWindow {
    explicit ProgramWindow(const std::string& port)
        : window(MakeMonitorWindow(boxes, TextLocale{})) {
        window->SetDateTimeSource([] { return kNow; });
        window->Load(15360, 11520);
        const auto items =
            window->lstCOM->findItems(QString::fromStdString(port), Qt::MatchExactly);
        EXPECT_EQ(items.size(), 1) << port;
        if (!items.empty()) window->lstCOM->setCurrentItem(items[0]);
    }
    std::string Log() const { return window->txtSeaTalk->text(); }
    // What the log shows after it said it plays `path`; empty before.
    // What the log shows after it said it plays `path`, up to where it says
    // the recording ended; empty before.
    std::string PlayedFrom(const std::string& path) const {
        const std::string start = "\r\nPlaying " + path + "\r\n";
        const std::string log = Log();
        const auto begin = log.find(start);
        if (begin == std::string::npos) return {};
        const auto end = log.find("\r\nEnd of the recording ", begin);
        return log.substr(begin + start.size(), end == std::string::npos
                                                    ? std::string::npos
                                                    : end - begin - start.size());
    }

    testing::RecordingMessageBoxes boxes;
    std::unique_ptr<MainWindow> window;
};

TEST(RecordingReplayWindow, SimRecordedThenPlayedGivesTheSameLog) {
    testing::TempDir dir;
    const std::string path = dir.path() + "/sim.rec";
    std::string recorded;
    {
        ProgramWindow live("SIM");
        live.window->Command1_Click();
        ASSERT_TRUE(live.window->Port().IsOpen());
        // Before any read, so that the file holds the bus from its first byte.
        ASSERT_TRUE(live.window->StartRecording(path));
        testing::ProcessEventsFor(3000);
        live.window->StopRecording();
        live.window->Command1_Click();
        const std::string log = live.Log();
        const std::string start = "\r\nRecording Skerrow SIM to " + path + " " + kNow + "\r\n";
        const auto begin = log.find(start);
        const auto end = log.find("\r\nStopped recording " + path);
        ASSERT_NE(begin, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        recorded = log.substr(begin + start.size(), end - begin - start.size());
        ASSERT_GT(recorded.size(), 2000u);
    }
    // The file holds the reads exactly: played one read a chunk, they make
    // the log that was shown while recording.
    EXPECT_EQ(LogOfChunks(testing::ReadRecording(path)), recorded);

    ProgramWindow replay("Recording\u2026");
    replay.window->SetReplayFileChooser([&] { return path; });
    replay.window->Command1_Click();
    ASSERT_TRUE(replay.window->IsReplaying()) << replay.Log();
    // Ten times faster: the overview's rates are still the recorded ones.
    BusOverviewWindow* overview = replay.window->OpenBusOverview();
    auto* panel = overview->findChild<RecordingPanel*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->speedButtons[1]->isEnabled());
    panel->speedButtons[1]->click();
    const auto played = [&] { return replay.PlayedFrom(path); };
    EXPECT_TRUE(
        testing::ProcessEventsUntil([&] { return played().size() >= recorded.size(); }, 60000));
    testing::ProcessEventsFor(200);
    EXPECT_EQ(played().size(), recorded.size());
    // Each recorded read is one read again: the same log, to the hex trace's
    // grouping of the bytes.
    EXPECT_EQ(played(), recorded);
    overview->Refresh();
    const int depthRow = overview->RowOf(0x00);
    ASSERT_GE(depthRow, 0);
    // Three recorded seconds: not yet a whole window for a rate (the rates in
    // recorded time are the next test's).
    EXPECT_EQ(overview->table->item(depthRow, BusOverviewWindow::kRate)->text(), "\u2014");
    EXPECT_GT(overview->table->item(depthRow, BusOverviewWindow::kCount)->text().toInt(), 1);
    panel->Refresh();
    EXPECT_NE(panel->positionLabel->text().toStdString().find("at the end"), std::string::npos)
        << panel->positionLabel->text().toStdString();
    replay.window->Command1_Click();
    EXPECT_FALSE(replay.window->IsReplaying());
}

// Reads of several characters each, as a port that rests between reads makes
// them, due faster than the window reads them: each still comes as one read,
// so the hex trace marks the same bytes "x".
TEST(RecordingReplayWindow, ReadsOfSeveralCharactersPlayBackReadForRead) {
    testing::TempDir dir;
    const std::string path = dir.path() + "/reads.rec";
    const std::string capture = testing::ReadFile(SKERROW_TEST_DATA "/sim-seed1-60s.bin");
    ASSERT_GT(capture.size(), 1500u);
    std::vector<std::uint8_t> file = EncodeRecordingHeader({1'797'328'800'000'000, "COM1", ""});
    constexpr std::size_t kReadSizes[] = {7, 19, 1, 23, 12, 3};
    std::size_t at = 0;
    for (std::size_t read = 0; at < 1500; ++read) {
        const std::size_t size = kReadSizes[read % std::size(kReadSizes)];
        AppendRecordedChunks(
            file, read * 50'000,
            std::span(reinterpret_cast<const std::uint8_t*>(capture.data()) + at, size));
        at += size;
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    const std::string expected = LogOfChunks(testing::ReadRecording(path));
    ASSERT_NE(expected.find('x'), std::string::npos);

    ProgramWindow replay("Recording\u2026");
    replay.window->SetReplayFileChooser([&] { return path; });
    replay.window->Command1_Click();
    ASSERT_TRUE(replay.window->IsReplaying()) << replay.Log();
    BusOverviewWindow* overview = replay.window->OpenBusOverview();
    auto* panel = overview->findChild<RecordingPanel*>();
    ASSERT_NE(panel, nullptr);
    panel->speedButtons[2]->click();  // a read due every half millisecond
    const auto played = [&] { return replay.PlayedFrom(path); };
    EXPECT_TRUE(
        testing::ProcessEventsUntil([&] { return played().size() >= expected.size(); }, 60000));
    EXPECT_EQ(played(), expected);
    replay.window->Command1_Click();
}

// Forty recorded seconds of a depth once a second, played a hundred times
// faster: the overview counts in the recorded time from where the replay
// starts, and a seek starts it afresh from there.
TEST(RecordingReplayWindow, TheOverviewCountsFromTheStartAndAfreshFromASeek) {
    testing::TempDir dir;
    const std::string path = dir.path() + "/trip.rec";
    std::vector<std::uint8_t> file = EncodeRecordingHeader({1'797'328'800'000'000, "COM1", ""});
    for (std::uint64_t s = 0; s < 40; ++s) {
        const std::uint8_t depth[] = {0xFF, 0x00, 0x00, 0x02, 0x00, static_cast<std::uint8_t>(s),
                                      0x00};
        AppendRecordedChunks(file, s * 1'000'000, depth);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    ProgramWindow replay("Recording\u2026");
    replay.window->SetReplayFileChooser([&] { return path; });
    replay.window->Command1_Click();
    ASSERT_TRUE(replay.window->IsReplaying()) << replay.Log();
    BusOverviewWindow* overview = replay.window->OpenBusOverview();
    auto* panel = overview->findChild<RecordingPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(overview->source->text(), "trip.rec from 00:00:00");
    panel->speedButtons[2]->click();
    const auto depthCount = [&] {
        overview->Refresh();
        const int row = overview->RowOf(0x00);
        return row < 0 ? 0 : overview->table->item(row, BusOverviewWindow::kCount)->text().toInt();
    };
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return depthCount() == 40; }, 60000));
    EXPECT_TRUE(testing::ProcessEventsUntil([&] {
        return replay.Log().find("\r\nEnd of the recording " + path + " at 00:00:39\r\n") !=
               std::string::npos;
    })) << replay.Log();
    const QTableWidgetItem* rate =
        overview->table->item(overview->RowOf(0x00), BusOverviewWindow::kRate);
    EXPECT_NEAR(rate->text().toDouble(), 1.0, 0.11) << rate->text().toStdString();

    // Back to 00:00:30: ten datagrams to the end, counted from there.
    panel->positionSlider->setValue(300);
    EXPECT_EQ(overview->source->text(), "trip.rec from 00:00:30");
    EXPECT_NE(replay.Log().find("\r\nJumped to 00:00:30\r\n"), std::string::npos);
    overview->Refresh();
    EXPECT_EQ(overview->table->rowCount(), 0);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return depthCount() == 10; }, 60000));
    testing::ProcessEventsFor(100);
    EXPECT_EQ(depthCount(), 10);
    // Nine seconds from the seek to the last one: no whole window to count over.
    EXPECT_EQ(overview->table->item(overview->RowOf(0x00), BusOverviewWindow::kRate)->text(),
              "\u2014");

    // The button says what it does.
    EXPECT_EQ(panel->pauseButton->text(), "Pause");
    panel->pauseButton->click();
    EXPECT_EQ(panel->pauseButton->text(), "Play");
    panel->pauseButton->click();
    EXPECT_EQ(panel->pauseButton->text(), "Pause");

    replay.window->Command1_Click();
    EXPECT_TRUE(overview->source->text().startsWith("trip.rec from 00:00:30, closed at "))
        << overview->source->text().toStdString();
}

TEST(RecordingReplayWindow, NoFileChosenLeavesThePortClosedAndABadFileIsSaid) {
    testing::TempDir dir;
    ProgramWindow f("Recording\u2026");
    f.window->SetReplayFileChooser([] { return std::string(); });
    const std::string before = f.Log();
    f.window->Command1_Click();
    EXPECT_FALSE(f.window->Port().IsOpen());
    EXPECT_EQ(f.Log(), before);

    // A file that cannot be played is said as a port that cannot be opened.
    const std::string missing = dir.path() + "/missing.rec";
    const std::string empty = dir.path() + "/empty.rec";
    std::ofstream(empty) << "";
    const struct {
        std::string path;
        std::string says;
    } cases[] = {
        {missing, "Cannot play " + missing + ": No such file or directory"},
        {empty, "Cannot play " + empty + ": holds nothing to play"},
    };
    for (const auto& c : cases) {
        f.boxes.shown.clear();
        f.window->SetReplayFileChooser([&] { return c.path; });
        f.window->Command1_Click();
        EXPECT_FALSE(f.window->Port().IsOpen());
        EXPECT_EQ(f.boxes.shown, (std::vector<testing::ShownBox>{{c.says, "error opening port "}}));
        EXPECT_EQ(f.Log(), before);
    }
}

// A file without a single command byte marked early on (not a capture at
// all) still plays, as a bare stream, after a word that it does not look like one.
TEST(RecordingReplayWindow, AFileThatIsNoCaptureIsSaidOnceAndPlays) {
    testing::TempDir dir;
    const std::string path = dir.path() + "/passwd";
    std::ofstream(path) << "root:x:0:0:root:/root:/bin/bash\n";
    ProgramWindow f("Recording\u2026");
    f.window->SetReplayFileChooser([&] { return path; });
    f.window->Command1_Click();
    ASSERT_TRUE(f.window->IsReplaying());
    const std::string notice = path + " does not look like a SeaTalk capture";
    ASSERT_TRUE(testing::ProcessEventsUntil(
        [&] { return f.Log().find("End of the recording") != std::string::npos; }, 30000))
        << f.Log();
    const std::string log = f.Log();
    const auto first = log.find("\r\n" + notice);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(notice, first + 3), std::string::npos);
    EXPECT_TRUE(f.boxes.shown.empty());
    f.window->Command1_Click();
}

}  // namespace
}  // namespace skerrow
