// skerrow-log on a serial device: a pseudo-terminal stands in for the adapter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/pty_pair.h"
#include "tests/support/read_recording.h"
#include "tests/support/skerrow_log_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// skerrow-log --lf on the pty's slave, its standard output and error on pipes.
class RunningMonitor : public skerrow::testing::SkerrowLogProcess {
public:
    explicit RunningMonitor(const std::string& device, const std::string& record = "")
        : SkerrowLogProcess(SetupFor(device, record)) {}

    // Reads standard output until it holds `text` or two seconds pass.
    bool OutputReaches(const std::string& text) {
        return SkerrowLogProcess::OutputReaches(text, std::chrono::seconds(2));
    }
    // Waits (at most five seconds) for the exit status; -1 when it did not
    // end. Standard error is read once it has.
    int ExitStatus() {
        const int status = SkerrowLogProcess::ExitStatus(std::chrono::seconds(5));
        if (status >= 0) ReadErrors();
        return status;
    }

private:
    static Setup SetupFor(const std::string& device, const std::string& record) {
        Setup setup;
        setup.args = {"--lf"};
        if (!record.empty()) setup.args.insert(setup.args.end(), {"--record", record});
        setup.args.push_back(device);
        return setup;
    }
};

const std::vector<std::uint8_t> kSpeedDatagram{0xFF, 0x00, 0x20, 0x01, 0x41, 0x00};
const std::string kSpeedLine = "20 01 41 00                   m:WS  20: 6.5 knots\n";

TEST(SkerrowLogDevice, InterruptClosesThePortAndExitsZero) {
    skerrow::testing::PtyPair pty(skerrow::testing::PtyPair::Probe::None);
    const std::string record = "/tmp/skerrow-device-record-" + std::to_string(getpid());
    RunningMonitor monitor(pty.SlavePath(), record);
    ASSERT_TRUE(pty.WaitUntilConfiguredForTheBus());
    pty.ClearSlaveParmrk();
    pty.Write(kSpeedDatagram);
    ASSERT_TRUE(monitor.OutputReaches(kSpeedLine)) << monitor.output;
    EXPECT_EQ(monitor.output.substr(0, 12), "20f01x41x00x");

    kill(monitor.Pid(), SIGINT);
    EXPECT_EQ(monitor.ExitStatus(), 0);
    EXPECT_TRUE(monitor.errors.empty()) << monitor.errors;
    // The recording holds the line exactly as read, with the port's name.
    const auto recorded = skerrow::testing::ReadRecording(record);
    EXPECT_EQ(recorded.kind, skerrow::RecordingReader::Kind::Timed);
    ASSERT_TRUE(recorded.header);
    EXPECT_EQ(recorded.header->port, pty.SlavePath());
    EXPECT_EQ(recorded.Stream(), kSpeedDatagram);
    EXPECT_EQ(recorded.unread, 0u);
    std::remove(record.c_str());
    // The port was released: another program can take it now.
    const int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
}

TEST(SkerrowLogDevice, LostDeviceEndsWithAMessageAndStatusOne) {
    skerrow::testing::PtyPair pty(skerrow::testing::PtyPair::Probe::None);
    RunningMonitor monitor(pty.SlavePath());
    ASSERT_TRUE(pty.WaitUntilConfiguredForTheBus());
    pty.ClearSlaveParmrk();
    pty.Write(kSpeedDatagram);
    ASSERT_TRUE(monitor.OutputReaches(kSpeedLine));
    pty.CloseMaster();
    EXPECT_EQ(monitor.ExitStatus(), 1);
    EXPECT_NE(monitor.errors.find("lost " + pty.SlavePath()), std::string::npos) << monitor.errors;
}

// A consumer that stops reading (a pager left unscrolled) must not stop the
// reading of the bus nor keep SIGTERM from ending the run; the text that could
// not be shown is counted and said.
TEST(SkerrowLogDevice, StalledOutputNeitherBlocksTheBusNorTheSignal) {
    skerrow::testing::PtyPair pty(skerrow::testing::PtyPair::Probe::None);
    RunningMonitor monitor(pty.SlavePath());
    ASSERT_TRUE(pty.WaitUntilConfiguredForTheBus());
    pty.ClearSlaveParmrk();
    // About 6 MB of log text: more than the pipe and the 4 MB queue hold.
    std::vector<std::uint8_t> bus;
    for (int i = 0; i < 100000; ++i)
        bus.insert(bus.end(), kSpeedDatagram.begin(), kSpeedDatagram.end());
    pty.WriteInBackground(bus);
    EXPECT_TRUE(pty.FinishBackgroundWrite()) << "the monitor stopped reading the bus";
    kill(monitor.Pid(), SIGTERM);
    EXPECT_EQ(monitor.ExitStatus(), 1);
    EXPECT_NE(monitor.errors.find("standard output did not keep up; "), std::string::npos)
        << monitor.errors;
    EXPECT_NE(monitor.errors.find(" bytes of log text were dropped\n"), std::string::npos)
        << monitor.errors;
    EXPECT_EQ(std::count(monitor.errors.begin(), monitor.errors.end(), '\n'), 1) << monitor.errors;
}

// The handler is in place before the port is opened: a SIGTERM sent the
// moment the line shows the bus settings finds it there and ends the run
// cleanly, never by the signal's default action.
TEST(SkerrowLogDevice, SignalRightAfterConfigurationEndsCleanly) {
    for (int run = 0; run < 20; ++run) {
        skerrow::testing::PtyPair pty(skerrow::testing::PtyPair::Probe::None);
        RunningMonitor monitor(pty.SlavePath());
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        bool configured = false;
        while (!configured && Clock::now() < deadline) {
            const termios settings = pty.SlaveSettings();
            configured = cfgetispeed(&settings) == B4800 && (settings.c_cflag & CMSPAR);
        }
        ASSERT_TRUE(configured);
        kill(monitor.Pid(), run % 2 ? SIGINT : SIGTERM);
        EXPECT_EQ(monitor.ExitStatus(), 0) << "run " << run << ": " << monitor.errors;
    }
}

// The terminal closing (SIGHUP) and Ctrl+\ (SIGQUIT) end the run as SIGTERM
// does: the port's own settings are given back and the status is 0.
TEST(SkerrowLogDevice, HangUpAndQuitGiveThePortBack) {
    for (const int signal : {SIGHUP, SIGQUIT}) {
        skerrow::testing::PtyPair pty(skerrow::testing::PtyPair::Probe::None);
        const termios before = pty.SlaveSettings();
        RunningMonitor monitor(pty.SlavePath());
        ASSERT_TRUE(pty.WaitUntilConfiguredForTheBus());
        kill(monitor.Pid(), signal);
        EXPECT_EQ(monitor.ExitStatus(), 0) << "signal " << signal << ": " << monitor.errors;
        const termios after = pty.SlaveSettings();
        EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before)) << "signal " << signal;
        EXPECT_EQ(after.c_cflag, before.c_cflag) << "signal " << signal;
    }
}

// The reader of standard output gone (SIGPIPE) is a failed write: one message,
// status 1, and the port's settings given back.
TEST(SkerrowLogDevice, AVanishedReaderIsAFailedWrite) {
    skerrow::testing::PtyPair pty(skerrow::testing::PtyPair::Probe::None);
    const termios before = pty.SlaveSettings();
    RunningMonitor monitor(pty.SlavePath());
    ASSERT_TRUE(pty.WaitUntilConfiguredForTheBus());
    pty.ClearSlaveParmrk();
    monitor.CloseOutput();
    pty.Write(kSpeedDatagram);
    EXPECT_EQ(monitor.ExitStatus(), 1);
    EXPECT_NE(monitor.errors.find("standard output: Broken pipe\n"), std::string::npos)
        << monitor.errors;
    EXPECT_EQ(std::count(monitor.errors.begin(), monitor.errors.end(), '\n'), 1) << monitor.errors;
    const termios after = pty.SlaveSettings();
    EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
}

}  // namespace
