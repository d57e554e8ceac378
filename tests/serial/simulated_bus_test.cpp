// The simulated bus behind a pseudo-terminal, read by the real Linux serial
// control, and the control's part in starting and stopping a built-in line.
#include "serial/simulated_bus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "serial/linux_serial_port.h"
#include "serial/open_port.h"
#include "tests/support/event_loop.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_message_boxes.h"

namespace skerrow {
namespace {

using testing::ProcessEventsUntil;
using testing::PtyPair;
using testing::RecordingMessageBoxes;

// Port 1 is `line`; no port is a device.
LinuxSerialPort ControlOn(BuiltInLine& line) {
    return LinuxSerialPort([](std::int16_t) { return std::nullopt; },
                           [&line](std::int16_t n) { return n == 1 ? &line : nullptr; });
}

bool OpenForBus(LinuxSerialPort& comm, RecordingMessageBoxes& boxes) {
    PortConfigState state{.PortWarningShown = true};
    return OpenSeaTalkPort(1, "COM1", comm, state, boxes);
}

TEST(SimulatedBus, TheControlReadsTheGeneratedStreamVerbatimAtBusPace) {
    SimulatedBus bus(5);
    LinuxSerialPort comm = ControlOn(bus);
    std::vector<std::uint8_t> raw;
    std::chrono::steady_clock::time_point secondOneSeen{};
    BusGenerator expected(5);
    const std::vector<std::uint8_t> first = expected.NextSecondMarked();
    const std::vector<std::uint8_t> second = expected.NextSecondMarked();
    comm.SetOnData([&](std::span<const std::uint8_t> chunk) {
        raw.insert(raw.end(), chunk.begin(), chunk.end());
        if (raw.size() > first.size() && secondOneSeen == decltype(secondOneSeen){}) {
            secondOneSeen = std::chrono::steady_clock::now();
        }
    });

    RecordingMessageBoxes boxes;
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(OpenForBus(comm, boxes)) << boxes.shown.at(0).text;
    EXPECT_TRUE(bus.Talking());
    EXPECT_EQ(comm.DevicePath().rfind("/dev/pts/", 0), 0u) << comm.DevicePath();
    EXPECT_EQ(comm.DriverName(), "");

    // Marks (FF 00 X) and escaped data bytes (FF FF) arrive as written, not
    // escaped a second time by the pseudo-terminal.
    const std::size_t both = first.size() + second.size();
    ASSERT_TRUE(ProcessEventsUntil([&] { return raw.size() >= both; }, 5000)) << raw.size();
    std::vector<std::uint8_t> stream = first;
    stream.insert(stream.end(), second.begin(), second.end());
    EXPECT_EQ(std::vector<std::uint8_t>(raw.begin(), raw.begin() + static_cast<long>(both)),
              stream);
    // The second bus second starts a second after the first, not at once.
    EXPECT_GE(secondOneSeen - opened, std::chrono::milliseconds(990));

    comm.Close();
    EXPECT_FALSE(bus.Talking());
    EXPECT_EQ(comm.DevicePath(), "");
}

// Like a UART, the bus hands over one character at a time, and the control
// reads a built-in line at every wake-up, without resting between reads: each
// read is one character (FF 00 X, FF FF or a byte), as skerrow-log --simulate
// feeds them.
TEST(SimulatedBus, EachCharacterIsOneRead) {
    SimulatedBus bus(5);
    LinuxSerialPort comm = ControlOn(bus);
    std::vector<std::vector<std::uint8_t>> reads;
    std::size_t received = 0;
    comm.SetOnData([&](std::span<const std::uint8_t> chunk) {
        reads.emplace_back(chunk.begin(), chunk.end());
        received += chunk.size();
    });
    RecordingMessageBoxes boxes;
    ASSERT_TRUE(OpenForBus(comm, boxes)) << boxes.shown.at(0).text;
    BusGenerator expected(5);
    const std::vector<std::uint8_t> first = expected.NextSecondMarked();
    ASSERT_TRUE(ProcessEventsUntil([&] { return received >= first.size(); }, 5000));
    comm.Close();
    std::vector<std::vector<std::uint8_t>> characters;
    for (std::size_t i = 0; i < first.size();) {
        const std::size_t length =
            first[i] != 0xFF ? 1 : (first[i + 1] == 0x00 ? 3 : 2);  // FF 00 X, FF FF
        characters.emplace_back(first.begin() + static_cast<long>(i),
                                first.begin() + static_cast<long>(i + length));
        i += length;
    }
    ASSERT_GT(characters.size(), 100u);
    ASSERT_GE(reads.size(), characters.size());
    reads.resize(characters.size());
    EXPECT_EQ(reads, characters);
}

TEST(SimulatedBus, StartsAgainWhereTheBoatWas) {
    SimulatedBus bus(5);
    LinuxSerialPort comm = ControlOn(bus);
    std::vector<std::uint8_t> raw;
    comm.SetOnData([&](std::span<const std::uint8_t> chunk) {
        raw.insert(raw.end(), chunk.begin(), chunk.end());
    });
    BusGenerator expected(5);
    std::vector<std::vector<std::uint8_t>> seconds;
    for (int i = 0; i < 8; ++i) seconds.push_back(expected.NextSecondMarked());

    RecordingMessageBoxes boxes;
    ASSERT_TRUE(OpenForBus(comm, boxes)) << boxes.shown.at(0).text;
    ASSERT_TRUE(ProcessEventsUntil([&] { return raw.size() >= seconds[0].size(); }, 5000));
    comm.Close();
    ASSERT_TRUE(std::equal(seconds[0].begin(), seconds[0].end(), raw.begin()));

    // After the opening the bus goes on with a later second (each begins with
    // the time of day, so a few datagrams tell which), never from the start.
    raw.clear();
    ASSERT_TRUE(OpenForBus(comm, boxes)) << boxes.shown.at(0).text;
    constexpr std::size_t kPrefix = 48;
    ASSERT_TRUE(ProcessEventsUntil([&] { return raw.size() >= kPrefix; }, 5000));
    std::size_t later = 0;
    for (std::size_t k = 1; k < seconds.size() && later == 0; ++k) {
        if (std::equal(raw.begin(), raw.begin() + kPrefix, seconds[k].begin())) later = k;
    }
    ASSERT_NE(later, 0u) << "the stream after reopening is no later bus second";
    ASSERT_TRUE(ProcessEventsUntil([&] { return raw.size() >= seconds[later].size(); }, 5000));
    comm.Close();
    EXPECT_TRUE(std::equal(seconds[later].begin(), seconds[later].end(), raw.begin()));
}

// Counts what the control asks of a line. Standing on a pseudo-terminal, it
// lets the slave read verbatim once configured, as the simulated bus does.
class ScriptedLine : public BuiltInLine {
public:
    explicit ScriptedLine(std::string devicePath, PtyPair* pty = nullptr)
        : path(std::move(devicePath)), pty_(pty) {}
    std::string Start() override {
        ++starts;
        return path;
    }
    void DeviceConfigured() override {
        ++configured;
        if (pty_) pty_->ClearSlaveParmrk();
    }
    void Stop() override { ++stops; }

    std::string path;
    int starts = 0;
    int configured = 0;
    int stops = 0;

private:
    PtyPair* pty_;
};

TEST(LinuxSerialPort, ABuiltInLineLivesExactlyAsLongAsItsPortIsOpen) {
    PtyPair pty;
    {  // Closed by the user.
        ScriptedLine line(pty.SlavePath(), &pty);
        LinuxSerialPort comm = ControlOn(line);
        RecordingMessageBoxes boxes;
        ASSERT_TRUE(OpenForBus(comm, boxes)) << boxes.shown.at(0).text;
        EXPECT_EQ(comm.DevicePath(), pty.SlavePath());
        EXPECT_EQ((std::array{line.starts, line.configured, line.stops}), (std::array{1, 1, 0}));
        comm.Close();
        EXPECT_EQ((std::array{line.starts, line.configured, line.stops}), (std::array{1, 1, 1}));
    }
    {  // Released with the control.
        ScriptedLine line(pty.SlavePath(), &pty);
        {
            LinuxSerialPort comm = ControlOn(line);
            RecordingMessageBoxes boxes;
            ASSERT_TRUE(OpenForBus(comm, boxes)) << boxes.shown.at(0).text;
        }
        EXPECT_EQ(line.stops, 1);
    }
    {  // A device the control cannot set up: the line is stopped, the port closed.
        char pattern[] = "/tmp/skerrow-not-a-tty-XXXXXX";
        const int fd = ::mkstemp(pattern);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ScriptedLine line(pattern);
        LinuxSerialPort comm = ControlOn(line);
        RecordingMessageBoxes boxes;
        EXPECT_FALSE(OpenForBus(comm, boxes));
        std::remove(pattern);
        EXPECT_EQ((std::array{line.starts, line.configured, line.stops}), (std::array{1, 0, 1}));
        EXPECT_FALSE(comm.IsOpen());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  std::string(pattern) + " is not a serial device.\r\nCOM1 : 4800,S,8,1");
    }
    {  // The device hung up under the open port.
        ScriptedLine line(pty.SlavePath(), &pty);
        LinuxSerialPort comm = ControlOn(line);
        std::vector<std::string> lost;
        comm.SetOnDeviceLost([&](const std::string& reason) { lost.push_back(reason); });
        RecordingMessageBoxes boxes;
        ASSERT_TRUE(OpenForBus(comm, boxes)) << boxes.shown.at(0).text;
        pty.CloseMaster();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !lost.empty(); }));
        EXPECT_EQ(line.stops, 1);
        EXPECT_FALSE(comm.IsOpen());
    }
}

}  // namespace
}  // namespace skerrow
