// The window on the real Linux serial control, with pseudo-terminals standing
// in for adapters: the whole path from read() to the log runs for real.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/log_view/log_view.h"
#include "app/main_window/main_window.h"
#include "seatalk/framing/hex_text.h"
#include "serial/adapter_notes.h"
#include "serial/device_scan.h"
#include "serial/linux_serial_port.h"
#include "tests/app/window_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_message_boxes.h"

namespace skerrow {
namespace {

namespace fs = std::filesystem;

using testing::DatagramLine;
using testing::EndsWith;
using testing::kNow;
using testing::kPrompt;
using testing::ProcessEventsFor;
using testing::ProcessEventsUntil;
using testing::PtyPair;
using testing::RecordingMessageBoxes;
using testing::ShownBox;
using testing::WindowFixture;

// The parent directory does not exist either, so opening COM2 fails for want of a file. The
// expected error text is built from the same constant.
const std::string kMissing = "/nonexistent/skerrow-tty";

// COM1 is a pseudo-terminal, COM2 a missing device, COM3 a regular file; the
// entries after them open what the window's port table says.
class PtyWindow {
public:
    // The path lookup captures `this` and runs when the control asks for a path, so it reads the
    // members as they are then, and the fixture must stay at one address. No path is fixed in
    // advance.
    PtyWindow() : ports(std::make_shared<PortTable>()) {
        char pattern[] = "/tmp/skerrow-plain-file-XXXXXX";
        const int fd = ::mkstemp(pattern);
        EXPECT_GE(fd, 0);
        ::close(fd);
        // mkstemp replaces the XXXXXX in `pattern` in place, so the name is only right to copy
        // after that call. Closing the descriptor leaves the empty file on disk for COM3.
        plainFile = pattern;
        auto control =
            std::make_unique<LinuxSerialPort>([this](std::int16_t n) -> std::optional<std::string> {
                if (n == 1) return pty.SlavePath();
                if (n == 2) return kMissing;
                if (n == 3) return plainFile;
                // Entries from the fourth on resolve through this table, so a test must hand the
                // same `ports` to SetPortScanner. With another table the listed devices could not
                // be found here.
                return ports->PathOf(n);
            });
        // Taken before the move below empties `control`. The window owns the control from then on,
        // and `comm` merely observes it.
        comm = control.get();
        window = std::make_unique<MainWindow>(std::move(control), boxes, TextLocale{});
        // A fixed time lets the status lines be compared character by character with kNow.
        window->SetDateTimeSource([] { return kNow; });
        window->Load(15360, 11520);
    }
    ~PtyWindow() { std::remove(plainFile.c_str()); }

    // Cuts off the prompt by length, not by content, leaving just what was logged after it. A log
    // shorter than the prompt would make substr throw.
    std::string Added() const { return window->txtSeaTalk->text().substr(kPrompt.size()); }

    // Writes on the line and waits until the log ends as expected.
    bool Send(const std::vector<std::uint8_t>& marked, const std::string& logEnd) {
        // The size counts raw bytes, marks included: FF 00 99 01 FF counts as five though it
        // traces only two bytes. Either wait running out gives false. Since the log is matched by
        // its end alone, the tests compare the whole of Added() afterwards.
        pty.Write(marked);
        if (!pty.WaitUntilSlaveHolds(static_cast<int>(marked.size()))) return false;
        return ProcessEventsUntil([&] { return EndsWith(Added(), logEnd); });
    }

    // Members are destroyed in reverse order, so the window and the control it owns go first,
    // while the pseudo-terminal, the port table and the message boxes they use still exist. Keep
    // `window` last.
    PtyPair pty;
    std::string plainFile;
    std::shared_ptr<PortTable> ports;
    RecordingMessageBoxes boxes;
    LinuxSerialPort* comm = nullptr;
    std::unique_ptr<MainWindow> window;
};

TEST(SerialPortWindow, BytesFromTheLineReachTheLogThenTheAdapterIsLost) {
    PtyWindow f;
    MainWindow& w = *f.window;
    w.Command1->click();
    ASSERT_TRUE(f.comm->IsOpen());
    const std::string opened = "\r\nOpened Skerrow COM1 " + kNow + "\r\n";
    ASSERT_EQ(f.Added(), opened);
    // With PARMRK on, the terminal would double each FF written here, and a handmade mark FF 00 99
    // would read as the data bytes FF, 00 and 99. Opening sets the flag, so this has to follow the
    // click.
    f.pty.ClearSlaveParmrk();

    // A datagram 99 01 FF 12 whose first mark and data byte FF are split
    // across writes, then a datagram 98 00 AB.
    ASSERT_TRUE(f.Send({0xFF, 0x00, 0x99, 0x01, 0xFF}, "99f01x"));
    // The FF left over from the first write pairs with the FF that starts this one, giving one
    // data byte FF. Then 12 completes the four bytes, and the trailing FF 00 waits for the 98 of
    // the next write. The expected text depends on the split: a clean byte that starts a write is
    // followed by a blank, as FF is here, and a later one by x, as 12 is.
    const std::string first = "FF 12x\r\n" + DatagramLine("99 01 FF 12 ") + "\r\n";
    ASSERT_TRUE(f.Send({0xFF, 0x12, 0xFF, 0x00}, first));
    const std::string second = "98f00xABx\r\n" + DatagramLine("98 00 AB ") + "\r\n";
    ASSERT_TRUE(f.Send({0x98, 0x00, 0xAB}, second));
    EXPECT_EQ(f.Added(), opened + "99f01x" + first + second);

    // Closing the master end is what the slave side experiences as a hang-up.
    f.pty.CloseMaster();
    const std::string lost = "\r\nLost Skerrow COM1 " + kNow + " : the device was disconnected\r\n";
    ASSERT_TRUE(ProcessEventsUntil([&] { return EndsWith(f.Added(), lost); }));
    EXPECT_EQ(f.Added(), opened + "99f01x" + first + second + lost);
    EXPECT_FALSE(f.comm->IsOpen());
    EXPECT_EQ(w.Command1->text(), "Open");
    EXPECT_TRUE(w.lstCOM->isEnabled());

    // The hung-up device no longer wakes the window.
    const std::size_t wakeUps = f.comm->WakeUpCount();
    // A hung-up descriptor stays readable, so a notifier left on would fire at every turn of the
    // event loop and the count would climb within these 200 ms.
    ProcessEventsFor(200);
    EXPECT_EQ(f.comm->WakeUpCount(), wakeUps);
    EXPECT_TRUE(EndsWith(f.Added(), lost));
    EXPECT_EQ(f.boxes.shown.size(), 1u);  // the warning alone
}

// 99 00 announces three bytes and only two come before the port is closed. The AB sent after
// reopening carries no mark, so it can complete 99 00 AB only if the framing state outlived the
// close.
TEST(SerialPortWindow, CloseAndReopenKeepTheDatagramInProgressAndTheLog) {
    PtyWindow f;
    MainWindow& w = *f.window;
    w.Command1->click();
    f.pty.ClearSlaveParmrk();
    ASSERT_TRUE(f.Send({0xFF, 0x00, 0x99, 0x00}, "99f00x"));
    w.Command1->click();
    EXPECT_FALSE(f.comm->IsOpen());
    w.Command1->click();
    ASSERT_TRUE(f.comm->IsOpen());
    f.pty.ClearSlaveParmrk();  // opening set the port up anew
    const std::string end = "AB \r\n" + DatagramLine("99 00 AB ") + "\r\n";
    ASSERT_TRUE(f.Send({0xAB}, end));
    EXPECT_EQ(f.Added(), "\r\nOpened Skerrow COM1 " + kNow + "\r\n" + "99f00x" +
                             "\r\nClosed Skerrow COM1 " + kNow + "\r\n" +
                             "\r\nOpened Skerrow COM1 " + kNow + "\r\n" + end);
}

TEST(SerialPortWindow, EachFailureShowsOneErrorBoxAndLeavesTheWindowAsItWas) {
    PtyWindow f;
    MainWindow& w = *f.window;
    // A second control on the same pseudo-terminal makes COM1 busy. It must stay open until the
    // loop ends, as that case comes last. Open gives back something false on success.
    LinuxSerialPort holder([&f](std::int16_t) { return f.pty.SlavePath(); });
    ASSERT_FALSE(holder.Open({1, BusSettings()}));

    const struct {
        int row;
        std::string text;
    } cases[] = {
        {1, "No such device: " + kMissing +
                " does not exist. Is the adapter plugged in?\r\n"
                "COM2 : 4800,S,8,1"},
        {2, f.plainFile + " is not a serial device.\r\nCOM3 : 4800,S,8,1"},
        {0, "The port " + f.pty.SlavePath() +
                " is in use by another program. Close that program, then try again.\r\n"
                "COM1 : 4800,S,8,1"},
    };
    // Counts boxes over all cases: the first click adds the warning and an error, the others one
    // error each, so the totals run 2, 3, 4.
    std::size_t boxesBefore = 0;
    for (const auto& c : cases) {
        w.lstCOM->setCurrentRow(c.row);
        w.Command1->click();
        // The warning comes with the first click only, failed or not.
        const std::size_t warning = boxesBefore == 0 ? 1 : 0;
        ASSERT_EQ(f.boxes.shown.size(), boxesBefore + warning + 1) << c.text;
        EXPECT_EQ(f.boxes.shown.back(), (ShownBox{c.text, "error opening port "}));
        boxesBefore = f.boxes.shown.size();
        // A failed opening is told in the box alone and leaves no line in the log.
        EXPECT_EQ(f.Added(), "");
        EXPECT_EQ(w.Command1->text(), "Open");
        EXPECT_TRUE(w.lstCOM->isEnabled());
        EXPECT_FALSE(f.comm->IsOpen());
    }
}

TEST(SerialPortWindow, PresentDevicesFollowComPortsAndNameThemselves) {
    PtyWindow f;
    MainWindow& w = *f.window;
    std::vector<PortEntry> present = {
        {"ttyUSB0", f.pty.SlavePath(), "usb-FTDI_Cable-if00-port0 (driver ftdi_sio)"},
        {"ttyUSB1", "/nonexistent/ttyUSB1", "/nonexistent/ttyUSB1"},
    };
    // The scanner captures `present` by reference, so changing the vector later changes what the
    // next scan finds. The three COM entries come first, which puts the two devices in rows 3 and
    // 4.
    w.SetPortScanner(f.ports, [&present] { return present; });
    ASSERT_EQ(w.lstCOM->count(), 5);
    EXPECT_EQ(w.lstCOM->item(0)->text(), "COM1");
    EXPECT_EQ(w.lstCOM->item(2)->text(), "COM3");
    EXPECT_EQ(w.lstCOM->item(3)->text(), "ttyUSB0");
    // The name is wider than the list: its tooltip shows it whole.
    EXPECT_EQ(w.lstCOM->item(3)->toolTip(), "ttyUSB0\nusb-FTDI_Cable-if00-port0 (driver ftdi_sio)");

    w.lstCOM->setCurrentRow(4);
    w.Command1->click();
    ASSERT_EQ(f.boxes.shown.size(), 2u);
    EXPECT_EQ(f.boxes.shown[1],
              (ShownBox{"No such device: /nonexistent/ttyUSB1 does not exist. Is the adapter "
                        "plugged in?\r\nttyUSB1 : 4800,S,8,1",
                        "error opening port "}));

    w.lstCOM->setCurrentRow(3);
    w.Command1->click();
    ASSERT_TRUE(f.comm->IsOpen());
    // Shows that row 3 was resolved through the shared port table to the device's own path and not
    // to one of the COM ports.
    EXPECT_EQ(f.comm->DevicePath(), f.pty.SlavePath());
    // The list stands still while the port is open.
    present.pop_back();
    // ttyUSB1 is gone from the scan by now, yet a rescan asked for while the port is open leaves
    // all five rows. The closing click then brings the list up to date, and the choice stays on
    // ttyUSB0, which is still present.
    w.RescanPorts();
    EXPECT_EQ(w.lstCOM->count(), 5);
    w.Command1->click();
    EXPECT_EQ(w.lstCOM->count(), 4);
    EXPECT_EQ(w.lstCOM->currentItem()->text(), "ttyUSB0");
    EXPECT_EQ(f.Added(), "\r\nOpened Skerrow ttyUSB0 " + kNow + "\r\n" +
                             "\r\nClosed Skerrow ttyUSB0 " + kNow + "\r\n");
}

TEST(PortList, AnAdapterPluggedInWhileClosedAppearsWithoutRestart) {
    char pattern[] = "/tmp/skerrow-dev-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const DeviceDirectories dirs{pattern, std::string(pattern) + "/sys", ""};
    WindowFixture f;
    MainWindow& w = *f.window;
    // The lambda copies `dirs`, so the scanner does not depend on this local. RescanPorts is not
    // called in this test: the list has to change just by running events.
    w.SetPortScanner(std::make_shared<PortTable>(), [dirs] { return ScanSerialDevices(dirs); },
                     {dirs.dev});
    EXPECT_EQ(w.lstCOM->count(), 3);

    // An ordinary file plays the device node, which is enough for listing since nothing here opens
    // it. The temporary stream closes the file at the end of the statement.
    std::ofstream(fs::path(dirs.dev) / "ttyACM0").put('\0');
    ASSERT_TRUE(ProcessEventsUntil([&] { return w.lstCOM->count() == 4; }));
    EXPECT_EQ(w.lstCOM->item(3)->text(), "ttyACM0");
    // With no description to be found for the device, the second line of the tooltip is its path.
    EXPECT_EQ(w.lstCOM->item(3)->toolTip().toStdString(), "ttyACM0\n" + dirs.dev + "/ttyACM0");
    w.lstCOM->setCurrentRow(3);

    // Unplugged: the entry goes and COM1 is chosen again.
    fs::remove(fs::path(dirs.dev) / "ttyACM0");
    ASSERT_TRUE(ProcessEventsUntil([&] { return w.lstCOM->count() == 3; }));
    EXPECT_EQ(w.lstCOM->currentRow(), 0);
    fs::remove_all(dirs.dev);
}

TEST(OpenClose, AdapterNoteFollowsTheOpenedLineWhenTheDriverNeedsOne) {
    for (const std::string driver : {"ch341", "ftdi_sio", "cp210x"}) {
        WindowFixture f;
        // Set before the click, because the note is written as part of opening.
        f.comm->driver = driver;
        f.window->Command1->click();
        const std::string note = AdapterParityNote(driver);
        // The expected note comes from AdapterParityNote itself, so this checks where the note
        // goes, not its wording. A driver with an empty note must add no blank line.
        EXPECT_EQ(f.Added(), "\r\nOpened Skerrow COM1 15.12.26 04:30:00" +
                                 (note.empty() ? "" : "\r\n" + note) + "\r\n")
            << driver;
    }
}

TEST(OpenClose, LostDeviceWritesTheLostLineAndFreesTheList) {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.lstCOM->setCurrentRow(1);
    w.Command1->click();
    // The fake control reports the loss directly and the test runs no events afterwards, so the
    // log and the buttons must be up to date when this call returns.
    f.comm->DeliverDeviceLost("the device was removed");
    EXPECT_EQ(f.Added(),
              "\r\nOpened Skerrow COM2 15.12.26 04:30:00\r\n"
              "\r\nLost Skerrow COM2 15.12.26 04:30:00 : the device was removed\r\n");
    EXPECT_EQ(w.Command1->text(), "Open");
    EXPECT_TRUE(w.lstCOM->isEnabled());

    // The next click opens again.
    w.Command1->click();
    // The button has to go by the port's state: after a loss a single click opens again, with no
    // closing click in between.
    EXPECT_TRUE(f.comm->IsOpen());
    EXPECT_EQ(w.Command1->text(), "Close");
}

}  // namespace
}  // namespace skerrow
