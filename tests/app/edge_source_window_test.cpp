// The window's port list entries of the bus heard as edges: "Edge file…"
// beside "Recording…", asking for the file and playing it at its own pace
// with the wire's line in the overview's health panel; "GPIO…" only where
// the machine has a GPIO chip.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <fstream>
#include <regex>

#include "app/log_view/log_view.h"
#include "app/main_window/monitor_window.h"
#include "app/overview/bus_overview_window.h"
#include "app/overview/steady_label.h"
#include "gpio/gpio_line.h"
#include "seatalk/edges/edge_file.h"
#include "tests/seatalk/edge_wire.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_source_kind.h"
#include "tests/support/recording_message_boxes.h"
#include "tests/support/temp_dir.h"

namespace skerrow {
namespace {

int RowOf(const QListWidget& list, const std::string& text) {
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->text().toStdString() == text) return row;
    }
    return -1;
}

// Depth 3.5 feet, then again 0.3 s later, on a pin that is not inverted.
std::string DepthTwiceEdgeFile() {
    test::WireWriter wire;
    const std::vector<std::uint8_t> depth{0x00, 0x02, 0x00, 0x23, 0x00};
    wire.Idle(20);
    wire.Datagram(depth);
    wire.Idle(0.3 * 4800);
    wire.Datagram(depth);
    wire.Idle(20);
    std::string text;
    AppendEdgeFileHeader(text);
    for (const auto& event : test::ToEvents(wire.Changes(), 1)) AppendEdgeLine(text, event);
    return text;
}

class EdgeSourceWindow : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.path() + "/depth.edges";
        std::ofstream(path) << DepthTwiceEdgeFile();
        SourceQuestions questions;
        questions.edgeFile = [this] {
            ++asked;
            return answer;
        };
        questions.gpio = [] { return std::optional<GpioChoice>(); };
        window = MakeMonitorWindow(boxes, TextLocale{}, SourceKinds::Standard(), questions);
        window->Load(15360, 11520);
    }

    testing::TempDir dir;
    std::string path;
    std::string answer;
    int asked = 0;
    testing::RecordingMessageBoxes boxes;
    std::unique_ptr<MainWindow> window;
};

TEST_F(EdgeSourceWindow, EntriesBesideRecordingAndGpioOnlyWithAChip) {
    const QListWidget& list = *window->lstCOM;
    const int recording = RowOf(list, "Recording\u2026");
    ASSERT_GE(recording, 1);
    EXPECT_EQ(RowOf(list, "Edge file\u2026"), recording - 1);
    EXPECT_EQ(RowOf(list, "GPIO\u2026") >= 0, MachineHasGpioChip());
}

TEST_F(EdgeSourceWindow, CancelledFileLeavesThePortClosedWithoutABox) {
    window->lstCOM->setCurrentRow(RowOf(*window->lstCOM, "Edge file\u2026"));
    window->Command1->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window->Port().IsOpen());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(EdgeSourceWindow, PlaysTheFileAtItsPaceWithTheWireInTheHealthPanel) {
    answer = path;
    window->lstCOM->setCurrentRow(RowOf(*window->lstCOM, "Edge file\u2026"));
    window->Command1->click();
    ASSERT_TRUE(window->Port().IsOpen());
    ASSERT_TRUE(testing::ProcessEventsUntil(
        [&] { return window->txtSeaTalk->text().find("3.5") != std::string::npos; }));
    // The second depth is 0.3 s of the file's time away: not there yet.
    const std::string early = window->txtSeaTalk->text();
    EXPECT_EQ(early.find("3.5"), early.rfind("3.5")) << early;
    BusOverviewWindow* overview = window->OpenBusOverview();
    overview->Refresh();
    EXPECT_TRUE(overview->health->text().contains(
        "wire: baud 4800 (+0.0 %), idle high, inverted no (auto), glitches 0, framing errors 0, "
        "lost events 0"))
        << overview->health->text().toStdString();
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !window->Port().IsOpen(); }));
    const std::string log = window->txtSeaTalk->text();
    EXPECT_NE(log.find("3.5"), log.rfind("3.5")) << log;
    // Each character its own read, as from a port at bus pace: none marked
    // as having come in the same read as the one before.
    EXPECT_NE(log.find("00f02 00 23 00"), std::string::npos) << log;
    EXPECT_FALSE(std::regex_search(log, std::regex("[0-9A-F]x"))) << log;
}

// "GPIO…" asks for the line and the inversion and opens the GPIO kind with
// them; a cancel leaves the port closed. (This machine has no GPIO chip: the
// entry comes from a table where the kind stands in with a fake source.)
TEST(GpioSourceWindow, OpensTheLineAndInversionAnswered) {
    SourceKinds kinds = SourceKinds::Standard();
    std::vector<SourceRequest> made;
    kinds.Add({kGpioKind,
               "gpio:LINE",
               "a GPIO pin (fake)",
               [](const std::string& s) { return s.starts_with("gpio:"); },
               {{kGpioEntryName, "", kGpioEntryDescription}},
               [&made](const SourceRequest& request) {
                   made.push_back(request);
                   SourceRequest fake = request;
                   fake.name = "fake:1";
                   return std::make_unique<testing::FakeSource>(fake);
               }});
    std::optional<GpioChoice> answer;
    SourceQuestions questions;
    questions.gpio = [&answer] { return answer; };
    testing::RecordingMessageBoxes boxes;
    const auto window = MakeMonitorWindow(boxes, TextLocale{}, kinds, questions);
    window->Load(15360, 11520);
    const int row = RowOf(*window->lstCOM, "GPIO\u2026");
    ASSERT_GE(row, 0);
    window->lstCOM->setCurrentRow(row);

    window->Command1->click();
    EXPECT_FALSE(window->Port().IsOpen());
    EXPECT_TRUE(made.empty());

    answer = GpioChoice{"gpiochip0:17", Inversion::Yes};
    window->Command1->click();
    EXPECT_TRUE(window->Port().IsOpen());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].name, "gpio:gpiochip0:17");
    EXPECT_EQ(made[0].inversion, Inversion::Yes);
}

}  // namespace
}  // namespace skerrow
