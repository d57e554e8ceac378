// Faults of the line on the real Linux serial control, with pseudo-terminals
// standing in for adapters: a hang-up in the middle of a datagram or of a
// mark, a new adapter after a loss, a burst larger than the kernel's buffer,
// and a read error. Every fault must leave the window ready to open again, the
// log ending as expected and the event loop idle.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QListWidget>
#include <QPushButton>
#include <cstring>
#include <filesystem>

#include "app/log_view/log_view.h"
#include "app/main_window/main_window.h"
#include "seatalk/framing/hex_text.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"
#include "serial/linux_serial_port.h"
#include "tests/app/window_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_message_boxes.h"

namespace skerrow {
namespace {

using testing::DatagramLine;
using testing::EndsWith;
using testing::kNow;
using testing::kPrompt;
using testing::ProcessEventsFor;
using testing::ProcessEventsUntil;
using testing::PtyPair;
using testing::RecordingMessageBoxes;

const std::string kOpened = "\r\nOpened Skerrow COM1 " + kNow + "\r\n";

// COM1 is whichever pseudo-terminal is plugged in at the moment.
class FaultWindow {
public:
    FaultWindow() : pty(std::make_unique<PtyPair>()) {
        auto control = std::make_unique<LinuxSerialPort>(
            [this](std::int16_t) -> std::optional<std::string> { return pty->SlavePath(); });
        comm = control.get();
        window = std::make_unique<MainWindow>(std::move(control), boxes, TextLocale{});
        window->SetDateTimeSource([] { return kNow; });
        window->Load(15360, 11520);
    }

    std::string Added() const { return window->txtSeaTalk->text().substr(kPrompt.size()); }

    // Clicks Open and lets the marked stream through the pseudo-terminal verbatim.
    bool Open() {
        window->Command1->click();
        if (!comm->IsOpen()) return false;
        pty->ClearSlaveParmrk();
        return true;
    }

    // Writes on the line and waits until the log ends as expected.
    bool Send(const std::vector<std::uint8_t>& marked, const std::string& logEnd) {
        pty->Write(marked);
        if (!pty->WaitUntilSlaveHolds(static_cast<int>(marked.size()))) return false;
        return ProcessEventsUntil([&] { return EndsWith(Added(), logEnd); });
    }

    // After a loss: the port is closed, the window can open again, the log ends
    // with `logEnd`, no box was shown beyond the warning, and nothing wakes the
    // loop any more.
    void ExpectClosedAndQuiet(const std::string& logEnd) {
        ASSERT_TRUE(ProcessEventsUntil([&] { return EndsWith(Added(), logEnd); })) << Added();
        EXPECT_FALSE(comm->IsOpen());
        EXPECT_EQ(window->Command1->text(), "Open");
        EXPECT_TRUE(window->lstCOM->isEnabled());
        EXPECT_EQ(boxes.shown.size(), 1u);  // the warning alone
        const std::size_t wakeUps = comm->WakeUpCount();
        ProcessEventsFor(200);
        EXPECT_EQ(comm->WakeUpCount(), wakeUps);
        EXPECT_TRUE(EndsWith(Added(), logEnd));
    }

    // Unplugs the adapter and plugs in another one.
    void ReplaceAdapter() {
        pty->CloseMaster();
        ProcessEventsUntil([&] { return !comm->IsOpen(); });
        pty = std::make_unique<PtyPair>();
    }

    std::unique_ptr<PtyPair> pty;
    RecordingMessageBoxes boxes;
    LinuxSerialPort* comm = nullptr;
    std::unique_ptr<MainWindow> window;
};

const std::string kLost = "\r\nLost Skerrow COM1 " + kNow + " : the device was disconnected\r\n";

TEST(SerialFaults, HangUpMidDatagramThenANewAdapterStartsClean) {
    FaultWindow f;
    ASSERT_TRUE(f.Open());
    // 99 01 announces four bytes; the line goes after the third.
    ASSERT_TRUE(f.Send({0xFF, 0x00, 0x99, 0x01, 0xFF, 0xFF}, "99f01xFFx"));
    f.ReplaceAdapter();
    f.ExpectClosedAndQuiet(kLost);

    ASSERT_TRUE(f.Open());
    const std::string next = "98f00xABx\r\n" + DatagramLine("98 00 AB ") + "\r\n";
    ASSERT_TRUE(f.Send({0xFF, 0x00, 0x98, 0x00, 0xAB}, next));
    EXPECT_EQ(f.Added(), kOpened + "99f01xFFx" + kLost + kOpened + next);
}

TEST(SerialFaults, HangUpInsideAMarkLeavesNothingOfItForTheNextAdapter) {
    FaultWindow f;
    ASSERT_TRUE(f.Open());
    ASSERT_TRUE(f.Send({0xFF, 0x00, 0x99, 0x00}, "99f00x"));
    // The FF of a mark arrives, the rest never does.
    const std::size_t wakeUps = f.comm->WakeUpCount();
    f.pty->Write({0xFF});
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.comm->WakeUpCount() > wakeUps; }));
    f.ReplaceAdapter();
    f.ExpectClosedAndQuiet(kLost);

    // Had the half mark survived, this FF would make it an escaped data byte FF.
    ASSERT_TRUE(f.Open());
    const std::string next = "98f00xABx\r\n" + DatagramLine("98 00 AB ") + "\r\n";
    ASSERT_TRUE(f.Send({0xFF, 0x00, 0x98, 0x00, 0xAB}, next));
    EXPECT_EQ(f.Added(), kOpened + "99f00x" + kLost + kOpened + next);
}

// What a log says, taken apart: the byte of every trace entry, and the hex
// column of every datagram line. Status lines must not be in it.
struct ReadBack {
    std::vector<std::uint8_t> traced;
    std::vector<std::string> datagramHex;
    std::vector<std::string> unparsed;
};

ReadBack ReadLog(const std::string& log) {
    ReadBack back;
    std::size_t start = 0;
    while (start <= log.size()) {
        std::size_t end = log.find("\r\n", start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        start = end + 2;
        if (line.empty()) continue;
        if (line.size() >= 32 && line.compare(30, 2, "m:") == 0) {
            back.datagramHex.push_back(line.substr(0, 30));
            continue;
        }
        if (line.size() % 3 != 0) {
            back.unparsed.push_back(line);
            continue;
        }
        for (std::size_t i = 0; i < line.size(); i += 3) {
            back.traced.push_back(
                static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
        }
    }
    return back;
}

TEST(SerialFaults, ABurstOfSixtyFourKilobytesIsTracedWholeWithEveryDatagram) {
    FaultWindow f;
    ASSERT_TRUE(f.Open());

    // Simulated bus traffic, back to back, ending in a datagram the test knows.
    BusGenerator bus(7);
    std::vector<std::uint8_t> marked;
    ReadBack sent;
    std::vector<BusDatagram> datagrams;
    while (marked.size() < 64 * 1024) {
        for (BusDatagram& d : bus.NextSecond()) {
            AppendMarkedDatagram(marked, d.bytes);
            datagrams.push_back(std::move(d));
        }
    }
    datagrams.push_back({{0x98, 0x00, 0xAB}, false});
    AppendMarkedDatagram(marked, datagrams.back().bytes);
    for (const BusDatagram& d : datagrams) {
        sent.traced.insert(sent.traced.end(), d.bytes.begin(), d.bytes.end());
        if (!d.cutShort) {
            const auto hex = HexBytes(d.bytes, static_cast<std::int16_t>(d.bytes.size()), " ");
            sent.datagramHex.push_back(PadToWidth(hex, 30));
        }
    }

    f.pty->WriteInBackground(marked);
    const std::string last = DatagramLine("98 00 AB ") + "\r\n";
    ASSERT_TRUE(ProcessEventsUntil([&] { return EndsWith(f.Added(), last); }, 20000));
    ASSERT_TRUE(f.pty->FinishBackgroundWrite());

    const std::string added = f.Added();
    ASSERT_EQ(added.substr(0, kOpened.size()), kOpened);
    const ReadBack got = ReadLog(added.substr(kOpened.size()));
    EXPECT_TRUE(got.unparsed.empty()) << got.unparsed.front();
    EXPECT_EQ(got.traced.size(), sent.traced.size());
    EXPECT_TRUE(got.traced == sent.traced);
    EXPECT_EQ(got.datagramHex.size(), sent.datagramHex.size());
    EXPECT_TRUE(got.datagramHex == sent.datagramHex);

    // Still open, and quiet once the burst is read (after the one read at the
    // end of the last rest, which finds the line empty).
    EXPECT_TRUE(f.comm->IsOpen());
    ProcessEventsFor(2 * LinuxSerialPort::kDefaultReadIntervalMs);
    const std::size_t wakeUps = f.comm->WakeUpCount();
    ProcessEventsFor(200);
    EXPECT_EQ(f.comm->WakeUpCount(), wakeUps);
}

// The descriptor the control reads: the one open read-write on the slave (the
// pseudo-terminal's own probe is read-only).
int ControlFd(const std::string& slavePath) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (error || target != slavePath) continue;
        const int fd = std::stoi(entry.path().filename().string());
        if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR) return fd;
    }
    return -1;
}

TEST(SerialFaults, AReadErrorClosesThePortAndSaysWhy) {
    FaultWindow f;
    ASSERT_TRUE(f.Open());
    ASSERT_TRUE(f.Send({0xFF, 0x00, 0x99, 0x00}, "99f00x"));

    // Put a directory under the control's descriptor: its next read fails
    // with EISDIR, an error no adapter loss explains.
    const int fd = ControlFd(f.pty->SlavePath());
    ASSERT_GE(fd, 0);
    const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    ASSERT_EQ(::dup2(directory, fd), fd);
    ::close(directory);

    f.ExpectClosedAndQuiet("\r\nLost Skerrow COM1 " + kNow +
                           " : read error: " + std::strerror(EISDIR) + "\r\n");
    EXPECT_EQ(f.Added(), kOpened + "99f00x" + "\r\nLost Skerrow COM1 " + kNow +
                             " : read error: " + std::strerror(EISDIR) + "\r\n");
}

}  // namespace
}  // namespace skerrow
