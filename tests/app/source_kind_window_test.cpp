// A kind of source added to the table appears in the window's port list and
// opens like a port.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "app/log_view/log_view.h"
#include "app/main_window/monitor_window.h"
#include "gpio/gpio_line.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_source_kind.h"
#include "tests/support/recording_message_boxes.h"

namespace skerrow {
namespace {

TEST(SourceKindWindow, AFakeKindIsListedBeforeRecordingAndSimAndOpens) {
    SourceKinds kinds = SourceKinds::Standard();
    kinds.Add(testing::FakeSourceKind());
    testing::RecordingMessageBoxes boxes;
    const auto window = MakeMonitorWindow(boxes, TextLocale{}, kinds);
    window->Load(15360, 11520);

    // FAKE, the entries of the standard table's kinds that ask before they
    // open (a converter, a GPIO pin, an edge file), then the recording player
    // and SIM.
    const int count = window->lstCOM->count();
    // "GPIO…" between the converter and the edge file where the machine has a chip.
    const int converter = count - (MachineHasGpioChip() ? 5 : 4);
    const int fake = converter - 1;
    ASSERT_GE(fake, 3);
    EXPECT_EQ(window->lstCOM->item(fake)->text().toStdString(), "FAKE");
    EXPECT_EQ(window->lstCOM->item(converter)->text().toStdString(), kConverterEntryName);
    EXPECT_EQ(window->lstCOM->item(count - 3)->text().toStdString(), kEdgeFileEntryName);
    EXPECT_EQ(window->lstCOM->item(count - 1)->text().toStdString(), "SIM");

    window->lstCOM->setCurrentRow(fake);
    window->Command1->click();
    EXPECT_TRUE(window->Port().IsOpen());
    // Three datagrams, then the source ends and the port closes.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !window->Port().IsOpen(); }));
    const std::string log = window->txtSeaTalk->text();
    std::size_t readings = 0;
    for (auto at = log.find(testing::kFakeSpeedReading); at != std::string::npos;
         at = log.find(testing::kFakeSpeedReading, at + 1)) {
        ++readings;
    }
    EXPECT_EQ(readings, 3u) << log;
    EXPECT_NE(log.find("Lost Skerrow FAKE"), std::string::npos) << log;
}

}  // namespace
}  // namespace skerrow
