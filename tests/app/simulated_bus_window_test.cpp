// The window as the program builds it, on the built-in simulated bus: every
// step from read() on the pseudo-terminal to the log runs for real.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QListWidget>
#include <QPushButton>
#include <array>
#include <filesystem>

#include "app/log_view/log_view.h"
#include "app/main_window/monitor_window.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/simulate/bus_generator.h"
#include "serial/linux_serial_port.h"
#include "serial/simulated_bus.h"
#include "serial/system_serial_port.h"
#include "tests/app/window_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_message_boxes.h"

namespace skerrow {
namespace {

namespace fs = std::filesystem;

using testing::ProcessEventsFor;
using testing::ProcessEventsUntil;
using testing::RecordingMessageBoxes;
using testing::WindowFixture;

// Pseudo-terminal masters this process holds: one while the bus talks.
int OpenPtyMasters() {
    int count = 0;
    // Each entry is a link named after an open descriptor, and a pseudo-terminal master reads back
    // as /dev/ptmx.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // With an error code, a link that can't be read gives an empty path, so a descriptor that
        // closes during the walk is not counted and nothing is thrown.
        if (fs::read_symlink(entry.path(), error) == "/dev/ptmx") ++count;
    }
    return count;
}

int ThreadCount() {
    // Linux keeps one directory per thread here and the iterator leaves out "." and "..", so the
    // distance is the number of threads.
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// The text after `label` in every reading of the log that starts with it.
std::vector<std::string> Readings(const std::string& log, const std::string& label) {
    std::vector<std::string> found;
    const std::string marker = "m:" + label;
    for (std::size_t at = log.find(marker); at != std::string::npos;
         at = log.find(marker, at + 1)) {
        const std::size_t start = at + marker.size();
        // The value runs to the end of its line. If no line end follows yet, find gives npos, the
        // length comes out far beyond the text, and substr takes what is left.
        found.push_back(log.substr(start, log.find("\r\n", start) - start));
    }
    return found;
}

// The spaces are part of the match, so each label must be spelled exactly as the log writes it.
// The size must equal the number of labels: a missing one would be an empty string, which matches
// after any "m:".
const std::array<std::string, 20> kLabels = {
    "DBT 00: ", "AWA 10: ",         "AWS 11: ",          "WS  20: ", "Trip21: ", "TLOG20: ",
    "Temp : ",  "Display Units = ", "Total & Trip 25: ", "WS  26:",  "MTW 27: ", "LAT: ",
    "LON: ",    "SOG 52: ",         "COG 53: ",          "GMT :",    "POS: ",    "WPN 82: ",
    "HDG 84: ", "NAV 85: "};

bool HasEveryReading(const std::string& log) {
    for (const std::string& label : kLabels) {
        if (Readings(log, label).empty()) return false;
    }
    // Time and date share their label.
    const auto gmt = Readings(log, "GMT :");
    // A time alone already satisfies the loop above, so the date is looked for by its YYYYMMDD
    // ending.
    return std::any_of(gmt.begin(), gmt.end(),
                       [](const std::string& r) { return r.find("YYYYMMDD") != r.npos; });
}

// The window of the program, started and with SIM chosen.
class SimWindow {
public:
    SimWindow() : window(MakeMonitorWindow(boxes, TextLocale{})) {
        window->Load(15360, 11520);
        const auto items = window->lstCOM->findItems("SIM", Qt::MatchExactly);
        // EXPECT, because ASSERT returns from the function and can't be used in a constructor; the
        // test below it then guards the access to items[0].
        EXPECT_EQ(items.size(), 1);
        if (!items.empty()) window->lstCOM->setCurrentItem(items[0]);
    }

    std::string Log() const { return window->txtSeaTalk->text(); }
    // The cast to a reference throws std::bad_cast for another kind of port, so its use also
    // checks that SIM runs on the real serial port class.
    const LinuxSerialPort& Control() const {
        return dynamic_cast<const LinuxSerialPort&>(window->Port());
    }

    // Declared before the window, which is built with it: members are destroyed in reverse order,
    // so the recorder outlives the window.
    RecordingMessageBoxes boxes;
    std::unique_ptr<MainWindow> window;
};

double Number(const std::string& text) {
    // stod reads the number at the start and ignores what follows it, such as a unit; text without
    // a number throws and fails the test.
    return std::stod(text);
}

// True when `text` has the shape of `pattern`, in which each 9 stands for a digit.
bool HasShape(const std::string& text, const std::string& pattern) {
    // Equal lengths make pattern[i] valid for every index of the text below.
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // "12:34:56 HH:MM:SS" fits "99:99:99 HH:MM:SS": a digit at each 9, the same character
        // everywhere else.
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

// "52N12.5": whole degrees, the hemisphere letter, minutes below 60.
bool IsCoordinate(const std::string& text, const std::string& letters) {
    const std::size_t letter = text.find_first_of(letters);
    // In "52N12.5" the letter is at index 2. Index 0 would leave no degrees for stoi to read, and
    // past 3 there would be more than three digits.
    if (letter == std::string::npos || letter == 0 || letter > 3) return false;
    if (std::stoi(text.substr(0, letter)) > 180) return false;
    const double minutes = std::stod(text.substr(letter + 1));
    return minutes >= 0 && minutes < 60;
}

TEST(SimulatedBusWindow, SimIsTheLastPortAndSaysWhatItIs) {
    SimWindow f;
    QListWidget& list = *f.window->lstCOM;
    // How many entries stand between the COM ports and SIM depends on the machine, so SIM is
    // looked up from the end of the list.
    ASSERT_GE(list.count(), 4);
    EXPECT_EQ(list.item(0)->text(), "COM1");
    EXPECT_EQ(list.item(list.count() - 1)->text(), "SIM");
    EXPECT_EQ(list.item(list.count() - 1)->toolTip().toStdString(), kSimulatedBusDescription);
}

TEST(SimulatedBusWindow, SimStaysLastAndChosenWhileAdaptersComeAndGo) {
    WindowFixture f;
    MainWindow& w = *f.window;
    std::vector<PortEntry> present = {{"ttyUSB0", "/dev/ttyUSB0", "usb"}};
    // The scanner refers to `present`, so assigning to it changes what the next rescan finds.
    // Installing the scanner fills the list at once: three COM entries, one adapter and SIM make
    // 5.
    w.SetPortScanner(std::make_shared<PortTable>(PortTable::WithSimulatedBus()),
                     [&present] { return present; });
    ASSERT_EQ(w.lstCOM->count(), 5);
    EXPECT_EQ(w.lstCOM->item(3)->text(), "ttyUSB0");
    EXPECT_EQ(w.lstCOM->item(4)->text(), "SIM");
    // SIM's row moves from 4 to 5 and then to 3 in the rescans below, so the choice has to follow
    // the entry and not the row number.
    w.lstCOM->setCurrentRow(4);

    present = {{"ttyACM0", "/dev/ttyACM0", "acm"}, {"ttyUSB1", "/dev/ttyUSB1", "usb"}};
    w.RescanPorts();
    ASSERT_EQ(w.lstCOM->count(), 6);
    EXPECT_EQ(w.lstCOM->item(5)->text(), "SIM");
    EXPECT_EQ(w.lstCOM->currentItem()->text(), "SIM");
    present.clear();
    w.RescanPorts();
    ASSERT_EQ(w.lstCOM->count(), 4);
    EXPECT_EQ(w.lstCOM->currentItem()->text(), "SIM");
}

TEST(SimulatedBusWindow, OpeningSimShowsEveryReadingThenClosingStopsTheBus) {
    SimWindow f;
    MainWindow& w = *f.window;
    // Counted with the window already built, so that the differences below come from opening and
    // closing alone.
    const int mastersBefore = OpenPtyMasters();
    const int threadsBefore = ThreadCount();

    w.Command1->click();
    ASSERT_TRUE(f.Control().IsOpen()) << (f.boxes.shown.empty() ? "" : f.boxes.shown.back().text);
    // The warning about other software concerns serial ports, not SIM.
    EXPECT_TRUE(f.boxes.shown.empty());
    EXPECT_EQ(w.Command1->text(), "Close");
    EXPECT_FALSE(w.lstCOM->isEnabled());
    EXPECT_NE(f.Log().find("\r\nOpened Skerrow SIM "), std::string::npos);
    // rfind from position 0 can match only at the start, so this asks whether the path begins with
    // /dev/pts/.
    EXPECT_EQ(f.Control().DevicePath().rfind("/dev/pts/", 0), 0u);
    EXPECT_EQ(OpenPtyMasters(), mastersBefore + 1);
    // An open SIM costs one pseudo-terminal master and one thread; both must be given back on
    // closing.
    EXPECT_EQ(ThreadCount(), threadsBefore + 1);

    ASSERT_TRUE(ProcessEventsUntil([&] { return HasEveryReading(f.Log()); }, 15000)) << f.Log();
    // One copy serves all the checks below. The wait above has made sure that each label has a
    // reading, so front() is never called on an empty list.
    const std::string log = f.Log();

    // Plausible values for a boat under way.
    const struct {
        std::string label;
        double low;
        double high;
    } ranges[] = {
        {"DBT 00: ", 10, 100}, {"AWA 10: ", 0, 360},   {"AWS 11: ", 0, 60},  {"WS  20: ", 3, 10},
        {"SOG 52: ", 3, 10},   {"COG 53: ", 0, 360},   {"HDG 84: ", 0, 360}, {"MTW 27: ", 0, 35},
        {"Temp : ", 0, 35},    {"Trip21: ", 0, 10000}, {"TLOG20: ", 0, 1e5},
    };
    for (const auto& r : ranges) {
        for (const std::string& reading : Readings(log, r.label)) {
            const double value = Number(reading);
            EXPECT_GE(value, r.low) << r.label << reading;
            EXPECT_LE(value, r.high) << r.label << reading;
        }
    }
    for (const std::string& reading : Readings(log, "GMT :")) {
        const bool isTime = HasShape(reading, "99:99:99 HH:MM:SS");
        const bool isDate = HasShape(reading, "99999999  YYYYMMDD");
        EXPECT_TRUE(isTime || isDate) << reading;
        if (isDate) {
            // In "20240131  YYYYMMDD" the first four characters are the year, 2024, and the next
            // two the month, 01.
            EXPECT_GE(std::stoi(reading.substr(0, 4)), 2000) << reading;
            EXPECT_TRUE(std::stoi(reading.substr(4, 2)) >= 1 &&
                        std::stoi(reading.substr(4, 2)) <= 12)
                << reading;
        }
    }
    for (const std::string& reading : Readings(log, "LAT: ")) {
        EXPECT_TRUE(IsCoordinate(reading, "NS")) << reading;
    }
    for (const std::string& reading : Readings(log, "LON: ")) {
        EXPECT_TRUE(IsCoordinate(reading, "EW")) << reading;
    }
    EXPECT_EQ(Readings(log, "WPN 82: ").front(), "WP07");
    EXPECT_EQ(Readings(log, "Display Units = ").front(), "nm/knots");
    EXPECT_NE(Readings(log, "NAV 85: ").front().find("DTW="), std::string::npos);
    // Every second brings a depth: a few seconds gave a few, not a burst.
    EXPECT_LT(Readings(log, "DBT 00: ").size(), 20u);

    w.Command1->click();
    EXPECT_EQ(w.Command1->text(), "Open");
    EXPECT_TRUE(w.lstCOM->isEnabled());
    EXPECT_FALSE(f.Control().IsOpen());
    EXPECT_NE(f.Log().find("\r\nClosed Skerrow SIM "), std::string::npos);
    // No events are processed between the click and these counts, so the master and the thread
    // must be gone by the time the click returns.
    EXPECT_EQ(OpenPtyMasters(), mastersBefore);
    EXPECT_EQ(ThreadCount(), threadsBefore);
    const std::string closed = f.Log();
    // A byte still on its way after the close would show up in the log during this time.
    ProcessEventsFor(300);
    EXPECT_EQ(f.Log(), closed);
}

// What skerrow-log --simulate logs with its default options for the built-in
// bus's seed: the marked stream, every character its own receive event, for
// at least `size` characters of text.
std::string ToolSimulateLog(std::size_t size) {
    // Declared before the pipeline, which writes into it, so that it is destroyed after it.
    LogTextWriter text;
    ReceivePipeline pipeline(text, TextLocale{}, EventGrouping::Byte);
    pipeline.SetMode(2);
    pipeline.SetLogOptions({1, 1, 1});
    BusGenerator bus(kSimulatedBusSeed);
    // Whole seconds are fed, so the text is usually longer than asked for. The limit of 600 ends
    // the loop should the text stop growing.
    for (int second = 0; second < 600 && text.Text().size() < size; ++second) {
        pipeline.Feed(bus.NextSecondMarked());
    }
    return text.Text();
}

// SIM in the window hands over a character a read, so its log, the hex
// trace's grouping included, is the one skerrow-log --simulate writes.
TEST(SimulatedBusWindow, SimLogsWhatSkerrowLogSimulateLogs) {
    SimWindow f;
    // A fixed time makes the opening line known to the character, so the text after it can be cut
    // out exactly.
    f.window->SetDateTimeSource([] { return testing::kNow; });
    f.window->Command1->click();
    ASSERT_TRUE(f.Control().IsOpen());
    const std::string opened = "\r\nOpened Skerrow SIM " + std::string(testing::kNow) + "\r\n";
    const auto live = [&] {
        const std::string log = f.Log();
        const auto begin = log.find(opened);
        return begin == std::string::npos ? std::string() : log.substr(begin + opened.size());
    };
    // Into the third bus second: each begins with a depth.
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return Readings(live(), "DBT 00: ").size() >= 3; }, 15000));
    // Closed before the log is read, so the text to compare no longer grows.
    f.window->Command1->click();
    const std::string logged = live();
    const std::string closing = "\r\nClosed Skerrow SIM ";
    const std::string received = logged.substr(0, logged.find(closing));
    // Without a least length, an empty log would equal an empty prefix and the comparison would
    // prove nothing.
    ASSERT_GT(received.size(), 1000u);
    const std::string tool = ToolSimulateLog(received.size());
    // The window stops wherever the click fell, the tool after a full second, so only the common
    // length is compared.
    EXPECT_EQ(received, tool.substr(0, received.size()));
}

TEST(SimulatedBusWindow, SimClosesAndOpensAgainWithTheBoatSailingOn) {
    SimWindow f;
    MainWindow& w = *f.window;
    const int mastersBefore = OpenPtyMasters();
    w.Command1->click();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Readings(f.Log(), "GMT :").empty(); }, 15000));
    const std::string firstTime = Readings(f.Log(), "GMT :").back();
    w.Command1->click();
    ASSERT_EQ(w.Command1->text(), "Open");
    EXPECT_EQ(OpenPtyMasters(), mastersBefore);

    // Reopening adds to the same log, so its length now marks where the second run's text starts.
    const std::size_t reopenedAt = f.Log().size();
    w.Command1->click();
    ASSERT_TRUE(f.Control().IsOpen());
    EXPECT_EQ(w.Command1->text(), "Close");
    const auto after = [&] { return f.Log().substr(reopenedAt); };
    EXPECT_EQ(after().find("\r\nOpened Skerrow SIM "), 0u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Readings(after(), "GMT :").empty(); }, 15000));
    // The times are HH:MM:SS of the same hour: text order is time order.
    EXPECT_GT(Readings(after(), "GMT :").front(), firstTime);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Readings(after(), "DBT 00: ").empty(); }, 15000));

    w.Command1->click();
    EXPECT_EQ(w.Command1->text(), "Open");
    EXPECT_EQ(OpenPtyMasters(), mastersBefore);
    EXPECT_TRUE(f.boxes.shown.empty());

    // The first serial port of the run brings it, before anything else.
    w.lstCOM->setCurrentRow(0);
    w.Command1->click();
    ASSERT_FALSE(f.boxes.shown.empty());
    EXPECT_EQ(f.boxes.shown[0].caption, "Skerrow");
    EXPECT_NE(f.boxes.shown[0].text.find("hyperterminal"), std::string::npos);
    // Whether the port could be opened depends on the machine; the warning comes either way.
    if (w.Port().IsOpen()) w.Command1->click();
}

TEST(SimulatedBusWindow, TheWindowGoesWhileSimIsOpenWithoutHangingOrLeaking) {
    // Held by pointer so that the window can be destroyed in mid-test and its descriptors and
    // threads counted afterwards.
    auto f = std::make_unique<SimWindow>();
    const int mastersBefore = OpenPtyMasters();
    const int threadsBefore = ThreadCount();
    f->window->Command1->click();
    ASSERT_TRUE(f->Control().IsOpen());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Readings(f->Log(), "DBT 00: ").empty(); }, 15000));
    // There is no click on Close first: destruction alone has to stop the running bus and end its
    // thread before it returns.
    f.reset();
    EXPECT_EQ(OpenPtyMasters(), mastersBefore);
    EXPECT_EQ(ThreadCount(), threadsBefore);
}

}  // namespace
}  // namespace skerrow
