#include "serial/linux_serial_control.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "serial/comm_events.h"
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

constexpr std::int16_t kP = kCommEventParityError;
constexpr std::int16_t kR = kCommEventReceive;

// Ports by number, as a test lays them out.
LinuxSerialControl::PathResolver Ports(std::map<std::int16_t, std::string> paths) {
    return [paths = std::move(paths)](std::int16_t n) -> std::optional<std::string> {
        const auto it = paths.find(n);
        if (it == paths.end()) return std::nullopt;
        return it->second;
    };
}

// Records every event as the receive path reads it: the first byte without
// looking at InBufferCount, then while it is above 0.
struct EventRecorder {
    explicit EventRecorder(SerialControl& comm) {
        comm.SetOnComm([this, &comm] {
            CommEventRecord record{comm.CommEvent(), {}};
            if (record.kind == kR) {
                record.bytes.push_back(comm.Input().at(0));
                while (comm.InBufferCount() > 0) record.bytes.push_back(comm.Input().at(0));
            }
            events.push_back(record);
        });
        comm.SetOnDeviceLost([this](const std::string& reason) { lost.push_back(reason); });
    }
    std::vector<CommEventRecord> events;
    std::vector<std::string> lost;
};

class TempFile {
public:
    TempFile() {
        char pattern[] = "/tmp/skerrow-not-a-tty-XXXXXX";
        const int fd = ::mkstemp(pattern);
        EXPECT_GE(fd, 0);
        ::close(fd);
        path = pattern;
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

void OpenForBus(LinuxSerialControl& comm) {
    RecordingMessageBoxes boxes;
    PortConfigState state{.PortWarningShown = true};
    ASSERT_TRUE(OpenSeaTalkPort(1, comm, state, boxes)) << boxes.shown.at(0).text;
}

TEST(LinuxSerialControl, OpensAndConfiguresAPseudoTerminalForTheBus) {
    PtyPair pty;
    LinuxSerialControl comm(Ports({{1, pty.SlavePath()}}));
    OpenForBus(comm);
    EXPECT_TRUE(comm.PortOpen());
    EXPECT_EQ(comm.DevicePath(), pty.SlavePath());
    EXPECT_EQ(comm.DriverName(), "");

    const termios tio = pty.SlaveSettings();
    EXPECT_EQ(cfgetispeed(&tio), B4800);
    EXPECT_EQ(cfgetospeed(&tio), B4800);
    EXPECT_EQ(tio.c_cflag & (CSIZE | CMSPAR | PARODD | CSTOPB | CRTSCTS | CREAD | CLOCAL),
              CS8 | CMSPAR | CREAD | CLOCAL);
    EXPECT_EQ(tio.c_iflag & (INPCK | PARMRK | IGNBRK | IGNPAR | ISTRIP | BRKINT | IXON | IXOFF),
              INPCK | PARMRK | IGNBRK);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 1);
    EXPECT_EQ(tio.c_cc[VTIME], 0);

    comm.SetPortOpen(false);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(comm.DevicePath(), "");
}

TEST(LinuxSerialControl, TurnsTheMarkedStreamIntoParityAndReceiveEvents) {
    PtyPair pty;
    LinuxSerialControl comm(Ports({{1, pty.SlavePath()}}));
    EventRecorder recorder(comm);
    OpenForBus(comm);
    pty.ClearSlaveParmrk();

    // Ends inside a mark: FF waits for its next byte.
    const std::vector<std::uint8_t> first = {0x01, 0xFF, 0x00, 0x99, 0x02, 0xFF, 0xFF, 0x03, 0xFF};
    pty.Write(first);
    ASSERT_TRUE(pty.WaitUntilSlaveHolds(static_cast<int>(first.size())));
    ASSERT_TRUE(ProcessEventsUntil([&] { return recorder.events.size() == 3; }));
    EXPECT_EQ(recorder.events, (std::vector<CommEventRecord>{
                                   {kR, {0x01}}, {kP, {}}, {kR, {0x99, 0x02, 0xFF, 0x03}}}));

    // The mark ends in the next read; a flagged FF and a flagged 00 follow.
    const std::vector<std::uint8_t> second = {0x00, 0x98, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    pty.Write(second);
    ASSERT_TRUE(pty.WaitUntilSlaveHolds(static_cast<int>(second.size())));
    ASSERT_TRUE(ProcessEventsUntil([&] { return recorder.events.size() == 9; }));
    EXPECT_EQ(std::vector(recorder.events.begin() + 3, recorder.events.end()),
              (std::vector<CommEventRecord>{
                  {kP, {}}, {kR, {0x98, 0x00}}, {kP, {}}, {kR, {0xFF}}, {kP, {}}, {kR, {0x00}}}));
    EXPECT_TRUE(recorder.lost.empty());
}

TEST(LinuxSerialControl, HangUpClosesThePortOnceAndTheLoopGoesQuiet) {
    PtyPair pty;
    LinuxSerialControl comm(Ports({{1, pty.SlavePath()}}));
    EventRecorder recorder(comm);
    OpenForBus(comm);

    pty.CloseMaster();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !recorder.lost.empty(); }));
    EXPECT_EQ(recorder.lost, std::vector<std::string>{"the device was disconnected"});
    EXPECT_FALSE(comm.PortOpen());

    // A hung-up fd still watched would wake the control without end.
    const std::size_t wakeUps = comm.WakeUpCount();
    ProcessEventsFor(200);
    EXPECT_EQ(comm.WakeUpCount(), wakeUps);
    EXPECT_EQ(recorder.lost.size(), 1u);
    EXPECT_TRUE(recorder.events.empty());
}

TEST(LinuxSerialControl, FailuresSayWhatIsWrong) {
    PtyPair pty;
    LinuxSerialControl holder(Ports({{1, pty.SlavePath()}}));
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
        LinuxSerialControl comm(Ports({{2, c.path}}));
        RecordingMessageBoxes boxes;
        PortConfigState state{.PortWarningShown = true};
        EXPECT_FALSE(OpenSeaTalkPort(2, comm, state, boxes));
        EXPECT_EQ(boxes.shown, (std::vector<ShownBox>{{c.description + "\r\nCOM2 : 4800,S,8,1",
                                                       "error opening port "}}))
            << c.path;
        EXPECT_FALSE(comm.PortOpen()) << c.path;
    }
    EXPECT_TRUE(holder.PortOpen());

    LinuxSerialControl nowhere(Ports({}));
    EXPECT_THROW(
        {
            try {
                nowhere.SetPortOpen(true);
            } catch (const SerialError& error) {
                EXPECT_STREQ(error.what(), "No such device: there is no port number 1.");
                throw;
            }
        },
        SerialError);
}

TEST(LinuxSerialControl, UnsupportedSettingsAreRefusedAndTheOldOnesKept) {
    PtyPair pty;
    LinuxSerialControl comm(Ports({{1, pty.SlavePath()}}));
    comm.SetSettings("4800,S,8,1");
    for (const char* text : {"4801,S,8,1", "4800,S,8,1.5", "4800,X,8,1", "4800,S,8"}) {
        EXPECT_THROW(comm.SetSettings(text), SerialError) << text;
        EXPECT_EQ(comm.Settings(), "4800,S,8,1") << text;
    }
    try {
        comm.SetSettings("4801,S,8,1");
    } catch (const SerialError& error) {
        EXPECT_STREQ(error.what(),
                     "The speed of 4801 baud is not one a serial port can be set to.");
    }

    // Settings given to an open port apply at once.
    comm.SetPortOpen(true);
    comm.SetSettings("9600,E,7,2");
    EXPECT_EQ(cfgetispeed(&static_cast<const termios&>(pty.SlaveSettings())), B9600);
    EXPECT_EQ(pty.SlaveSettings().c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
}

TEST(LinuxSerialControl, WarningShowsOncePerRunAlsoAfterAFailedFirstCall) {
    PtyPair pty;
    LinuxSerialControl comm(Ports({{1, "/nonexistent/skerrow-tty"}, {2, pty.SlavePath()}}));
    RecordingMessageBoxes boxes;
    PortConfigState state;
    EXPECT_FALSE(OpenSeaTalkPort(1, comm, state, boxes));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].caption, "Skerrow");
    EXPECT_EQ(boxes.shown[1].caption, "error opening port ");
    EXPECT_TRUE(OpenSeaTalkPort(2, comm, state, boxes));
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST(LinuxSerialControl, ClosingReleasesThePortForTheNextProgram) {
    PtyPair pty;
    const auto ports = Ports({{1, pty.SlavePath()}});
    auto first = std::make_unique<LinuxSerialControl>(ports);
    LinuxSerialControl second(ports);
    first->SetPortOpen(true);
    EXPECT_THROW(second.SetPortOpen(true), SerialError);
    first->SetPortOpen(false);
    second.SetPortOpen(true);
    EXPECT_TRUE(second.PortOpen());
    EXPECT_THROW(first->SetPortOpen(true), SerialError);
    second.SetPortOpen(false);

    // Destroying an open control releases its port too.
    first->SetPortOpen(true);
    first.reset();
    second.SetPortOpen(true);
    EXPECT_TRUE(second.PortOpen());
}

TEST(LinuxSerialControl, NeverSendsAByte) {
    PtyPair pty;
    LinuxSerialControl comm(Ports({{1, pty.SlavePath()}}));
    OpenForBus(comm);  // sets Output to empty text
    EXPECT_THROW(comm.SetOutput("x"), SerialError);
    EXPECT_TRUE(pty.MasterReadsNothing());
}

}  // namespace
}  // namespace skerrow
