/*
 * Opens LinuxSerialPort on the slave side of a pseudo-terminal while the test plays the bus from
 * the master side, so no hardware is needed. Ports() turns numbers into device paths, and
 * OpenForBus() opens number 1 through OpenSeaTalkPort with the bus settings. What the port reads
 * reaches ChunkRecorder by callback while the test runs the event loop, so a test writes first and
 * then processes events until the bytes or the loss have arrived. Other tests check the terminal
 * settings, the error texts, the one-time warning and the release of the device.
 */
#include "serial/linux_serial_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "serial/open_port.h"
#include "tests/support/event_loop.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_message_boxes.h"

namespace skerrow {
namespace {

using testing::ProcessEventsFor;
using testing::ProcessEventsUntil;
using testing::PtyPair;
using testing::RecordingMessageBoxes;
using testing::ShownBox;

// Ports by number, as a test lays them out.
LinuxSerialPort::PathResolver Ports(std::map<std::int16_t, std::string> paths) {
    // The closure owns the map, so the resolver stays valid after this call and one resolver can
    // be given to several ports. A number not in the map gives no path, which Open reports as a
    // port that does not exist.
    return [paths = std::move(paths)](std::int16_t n) -> std::optional<std::string> {
        const auto it = paths.find(n);
        if (it == paths.end()) return std::nullopt;
        return it->second;
    };
}

// Records what the port hands on: every chunk as read, and every loss.
struct ChunkRecorder {
    // Both callbacks keep this recorder's address, so it must not be copied or moved, and the loop
    // must not serve the port once the recorder is gone.
    explicit ChunkRecorder(SerialPort& port) {
        port.SetOnData([this](std::span<const std::uint8_t> chunk) {
            chunks.emplace_back(chunk.begin(), chunk.end());
        });
        port.SetOnDeviceLost([this](const std::string& reason) { lost.push_back(reason); });
    }
    // How the stream splits into chunks depends on timing, so tests compare the joined bytes.
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> all;
        for (const auto& chunk : chunks) all.insert(all.end(), chunk.begin(), chunk.end());
        return all;
    }
    std::vector<std::vector<std::uint8_t>> chunks;
    std::vector<std::string> lost;
};

class TempFile {
public:
    TempFile() {
        char pattern[] = "/tmp/skerrow-not-a-tty-XXXXXX";
        const int fd = ::mkstemp(pattern);
        EXPECT_GE(fd, 0);
        ::close(fd);
        // mkstemp fills in the X's in place, so the name is copied only after the call. The closed
        // file stays on disk as a path that exists but is no terminal.
        path = pattern;
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

// The warning counts as shown already, so the first box can only be the error, and its text is
// read only when the open fails. ASSERT_TRUE leaves this helper but not the calling test.
void OpenForBus(LinuxSerialPort& comm) {
    RecordingMessageBoxes boxes;
    PortConfigState state{.PortWarningShown = true};
    ASSERT_TRUE(OpenSeaTalkPort(1, "COM1", comm, state, boxes)) << boxes.shown.at(0).text;
}

TEST(LinuxSerialPort, OpensAndConfiguresAPseudoTerminalForTheBus) {
    PtyPair pty;
    LinuxSerialPort comm(Ports({{1, pty.SlavePath()}}));
    OpenForBus(comm);
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_EQ(comm.DevicePath(), pty.SlavePath());
    EXPECT_EQ(comm.DriverName(), "");

    const termios tio = pty.SlaveSettings();
    EXPECT_EQ(cfgetispeed(&tio), B4800);
    EXPECT_EQ(cfgetospeed(&tio), B4800);
    // With parity enabled, CMSPAR without PARODD means space parity: the parity bit is expected to
    // be 0, so a character sent with it set counts as a parity error. No CSTOPB means one stop
    // bit, and CLOCAL ignores the modem lines.
    EXPECT_EQ(tio.c_cflag & (CSIZE | CMSPAR | PARODD | CSTOPB | CRTSCTS | CREAD | CLOCAL),
              CS8 | CMSPAR | CREAD | CLOCAL);
    // INPCK and PARMRK with IGNPAR clear make a character with a parity error arrive as FF 00 and
    // the byte, and a genuine FF as FF FF. ISTRIP would cut off the eighth bit, and IXON would
    // swallow 0x11 and 0x13 as flow control.
    EXPECT_EQ(tio.c_iflag & (INPCK | PARMRK | IGNBRK | IGNPAR | ISTRIP | BRKINT | IXON | IXOFF),
              INPCK | PARMRK | IGNBRK);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG), 0u);
    // A read is satisfied by a single byte and no timer runs between bytes.
    EXPECT_EQ(tio.c_cc[VMIN], 1);
    EXPECT_EQ(tio.c_cc[VTIME], 0);

    comm.Close();
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(comm.DevicePath(), "");
}

TEST(LinuxSerialPort, HandsOnTheMarkedStreamExactlyAsRead) {
    PtyPair pty;
    LinuxSerialPort comm(Ports({{1, pty.SlavePath()}}));
    ChunkRecorder recorder(comm);
    OpenForBus(comm);
    // The test writes marks itself, and with PARMRK still on the terminal would double each FF.
    // Opening sets the flag, so this has to follow OpenForBus.
    pty.ClearSlaveParmrk();

    // Ends inside a mark: the port hands it on as it is, the pipeline keeps it.
    const std::vector<std::uint8_t> first = {0x01, 0xFF, 0x00, 0x99, 0x02, 0xFF, 0xFF, 0x03, 0xFF};
    // FF 00 99 is 0x99 with a parity error, FF FF is a plain 0xFF, and the last FF begins a mark
    // that the next write completes.
    pty.Write(first);
    ASSERT_TRUE(pty.WaitUntilSlaveHolds(static_cast<int>(first.size())));
    ASSERT_TRUE(ProcessEventsUntil([&] { return recorder.Bytes().size() == first.size(); }));
    EXPECT_EQ(recorder.Bytes(), first);

    // The leading 00 98 finishes the mark left open, giving 0x98 with a parity error. After a
    // plain 00, FF 00 FF and FF 00 00 mark an 0xFF and a 0x00 in error, the values easiest to
    // confuse with the marks themselves.
    const std::vector<std::uint8_t> second = {0x00, 0x98, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    pty.Write(second);
    ASSERT_TRUE(pty.WaitUntilSlaveHolds(static_cast<int>(second.size())));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return recorder.Bytes().size() == first.size() + second.size(); }));
    std::vector<std::uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(recorder.Bytes(), both);
    EXPECT_TRUE(recorder.lost.empty());
}

// Bytes trickling in one at a time, as from a UART at bus pace: the port sleeps
// between reads, so they come in a few wake-ups, each byte once, in order.
TEST(LinuxSerialPort, ReadsAtMostEveryIntervalWhileBytesTrickleIn) {
    PtyPair pty;
    LinuxSerialPort comm(Ports({{1, pty.SlavePath()}}));
    ChunkRecorder recorder(comm);
    OpenForBus(comm);
    pty.ClearSlaveParmrk();

    std::vector<std::uint8_t> sent;
    QElapsedTimer clock;
    clock.start();
    // The values 1 to 120 are all different and stay clear of 0xFF, so a lost, repeated or swapped
    // byte shows in the comparison.
    for (std::uint8_t value = 1; value <= 120; ++value) {
        pty.Write({value});
        sent.push_back(value);
        ProcessEventsFor(3);  // about a bus character's time apart
    }
    const qint64 elapsedMs = clock.elapsed();
    ASSERT_TRUE(ProcessEventsUntil([&] { return recorder.Bytes().size() == sent.size(); }));
    EXPECT_EQ(recorder.Bytes(), sent);
    // One wake-up per interval, and one more at each end of the run.
    const auto mostWakeUps =
        static_cast<std::size_t>(elapsedMs / LinuxSerialPort::kDefaultReadIntervalMs + 3);
    // The bound grows with the measured time, so a slow machine does not fail the test. If the
    // interval were 40 ms, 400 ms would allow 400 / 40 + 3 = 13 wake-ups, against 120 for one per
    // byte.
    EXPECT_LE(comm.WakeUpCount(), mostWakeUps) << elapsedMs << " ms";
    EXPECT_LE(recorder.chunks.size(), mostWakeUps);
}

TEST(LinuxSerialPort, HangUpClosesThePortOnceAndTheLoopGoesQuiet) {
    PtyPair pty;
    LinuxSerialPort comm(Ports({{1, pty.SlavePath()}}));
    ChunkRecorder recorder(comm);
    OpenForBus(comm);

    // Closing the master hangs up the slave, as pulling out an adapter would.
    pty.CloseMaster();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !recorder.lost.empty(); }));
    EXPECT_EQ(recorder.lost, std::vector<std::string>{"the device was disconnected"});
    EXPECT_FALSE(comm.IsOpen());

    // A hung-up fd still watched would wake the control without end.
    const std::size_t wakeUps = comm.WakeUpCount();
    ProcessEventsFor(200);
    EXPECT_EQ(comm.WakeUpCount(), wakeUps);
    EXPECT_EQ(recorder.lost.size(), 1u);
    // The hang-up must not appear as an empty chunk of data either.
    EXPECT_TRUE(recorder.chunks.empty());
}

TEST(LinuxSerialPort, FailuresSayWhatIsWrong) {
    PtyPair pty;
    LinuxSerialPort holder(Ports({{1, pty.SlavePath()}}));
    // The holder keeps the slave open to the end of the test, which is what makes the last case a
    // port in use.
    OpenForBus(holder);
    TempFile file;

    const struct {
        std::string path;
        std::string description;
    } cases[] = {
        {"/nonexistent/skerrow-tty",
         "No such device: /nonexistent/skerrow-tty does not exist. Is the adapter plugged in?"},
        {file.path, file.path + " is not a serial device."},
        {"/tmp", "/tmp is not a serial device."},
        {pty.SlavePath(), "The port " + pty.SlavePath() +
                              " is in use by another program. Close that program, then try again."},
    };
    for (const auto& c : cases) {
        LinuxSerialPort comm(Ports({{2, c.path}}));
        RecordingMessageBoxes boxes;
        PortConfigState state{.PortWarningShown = true};
        EXPECT_FALSE(OpenSeaTalkPort(2, "COM2", comm, state, boxes));
        EXPECT_EQ(boxes.shown, (std::vector<ShownBox>{{c.description + "\r\nCOM2 : 4800,S,8,1",
                                                       "error opening port "}}))
            << c.path;
        EXPECT_FALSE(comm.IsOpen()) << c.path;
    }
    // The refused attempt must leave the program that has the port undisturbed.
    EXPECT_TRUE(holder.IsOpen());

    LinuxSerialPort nowhere(Ports({}));
    const auto error = nowhere.Open({1, BusSettings()});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, "No such device: there is no port number 1.");
}

TEST(LinuxSerialPort, UnsupportedSettingsAreRefused) {
    PtyPair pty;
    LinuxSerialPort comm(Ports({{1, pty.SlavePath()}}));
    for (const char* text : {"4801,S,8,1", "4800,S,8,1.5"}) {
        const auto settings = ParseSerialSettings(text);
        ASSERT_TRUE(settings) << text;
        // Open returns an error or nothing, so a true result is a refusal. Both texts parse; it is
        // the port that cannot apply them, as termios has no constant for 4801 baud and CSTOPB
        // chooses only between one and two stop bits.
        EXPECT_TRUE(comm.Open({1, *settings})) << text;
        EXPECT_FALSE(comm.IsOpen()) << text;
    }
    const auto error = comm.Open({1, *ParseSerialSettings("4801,S,8,1")});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, "The speed of 4801 baud is not one a serial port can be set to.");

    // Other settings than the bus's are applied as given.
    EXPECT_FALSE(comm.Open({1, *ParseSerialSettings("9600,E,7,2")}));
    // The cast makes the returned settings an lvalue, so their address can be passed on within
    // this statement.
    EXPECT_EQ(cfgetispeed(&static_cast<const termios&>(pty.SlaveSettings())), B9600);
    EXPECT_EQ(pty.SlaveSettings().c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
}

TEST(LinuxSerialPort, WarningShowsOncePerRunAlsoAfterAFailedFirstCall) {
    PtyPair pty;
    LinuxSerialPort comm(Ports({{1, "/nonexistent/skerrow-tty"}, {2, pty.SlavePath()}}));
    RecordingMessageBoxes boxes;
    PortConfigState state;
    EXPECT_FALSE(OpenSeaTalkPort(1, "COM1", comm, state, boxes));
    // The failed call shows the warning and then the error. The second call shares the state and
    // succeeds, so the count stays at two.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].caption, "Skerrow");
    EXPECT_EQ(boxes.shown[1].caption, "error opening port ");
    EXPECT_TRUE(OpenSeaTalkPort(2, "COM2", comm, state, boxes));
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST(LinuxSerialPort, ClosingReleasesThePortForTheNextProgram) {
    PtyPair pty;
    const auto ports = Ports({{1, pty.SlavePath()}});
    const PortRequest bus{1, BusSettings()};
    // Held by pointer so that the port can be destroyed in the middle of the test.
    auto first = std::make_unique<LinuxSerialPort>(ports);
    LinuxSerialPort second(ports);
    EXPECT_FALSE(first->Open(bus));
    EXPECT_TRUE(second.Open(bus));
    first->Close();
    const auto error = second.Open(bus);
    EXPECT_FALSE(error) << error->description;
    EXPECT_TRUE(second.IsOpen());
    // The roles are now reversed: the former holder is refused while the second port has the
    // device.
    EXPECT_TRUE(first->Open(bus));
    second.Close();

    // Destroying an open port releases it too.
    EXPECT_FALSE(first->Open(bus));
    first.reset();
    EXPECT_FALSE(second.Open(bus));
    EXPECT_TRUE(second.IsOpen());
}

TEST(LinuxSerialPort, NeverSendsAByte) {
    PtyPair pty;
    LinuxSerialPort comm(Ports({{1, pty.SlavePath()}}));
    OpenForBus(comm);
    pty.ClearSlaveParmrk();
    // 0x20 marked as a parity error, then three plain bytes. The loop runs afterwards so that a
    // reply would have time to go out, and an echo by the terminal would show on the master as
    // well.
    pty.Write({0xFF, 0x00, 0x20, 0x01, 0x41, 0x00});
    ProcessEventsFor(100);
    EXPECT_TRUE(pty.MasterReadsNothing());
}

}  // namespace
}  // namespace skerrow
