/*
 * Checks how ports get their numbers, how pluggable devices are found, and what is said about an
 * adapter's driver. PortTable numbers its entries from 1 in list order: the fixed COM ports, then
 * the devices present, then the built-in lines, so a number can change meaning when a device comes
 * or goes. The scan runs on a made-up directory tree and yields the kind of entries that the table
 * takes in.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "serial/adapter_notes.h"
#include "serial/device_scan.h"
#include "serial/port_table.h"

namespace skerrow {
namespace {

namespace fs = std::filesystem;

TEST(PortTable, ComPortsFirstThenPresentDevices) {
    PortTable table;
    // COM ports count from 1 and the kernel's names from 0, so COM1 is ttyS0 and COM3 is ttyS2.
    EXPECT_EQ(table.PathOf(1), "/dev/ttyS0");
    EXPECT_EQ(table.PathOf(3), "/dev/ttyS2");
    EXPECT_EQ(table.PathOf(4), std::nullopt);
    // Zero and negative numbers must give no path, not an index before the start of the list.
    EXPECT_EQ(table.PathOf(0), std::nullopt);
    EXPECT_EQ(table.PathOf(-1), std::nullopt);

    EXPECT_TRUE(table.SetPresentDevices({{"ttyUSB0", "/dev/ttyUSB0", "usb"}}));
    // The result says whether the list changed, so setting the same devices again gives false.
    EXPECT_FALSE(table.SetPresentDevices({{"ttyUSB0", "/dev/ttyUSB0", "usb"}}));
    ASSERT_EQ(table.Entries().size(), 4u);
    // An entry's index is its number less one: index 2 is port 3.
    EXPECT_EQ(table.Entries()[2].name, "COM3");
    EXPECT_EQ(table.PathOf(4), "/dev/ttyUSB0");
    EXPECT_EQ(table.NumberOf("ttyUSB0"), 4);
    EXPECT_EQ(table.NumberOf("COM2"), 2);
    EXPECT_EQ(table.NumberOf("ttyACM0"), std::nullopt);
    EXPECT_EQ(PortLabel(table, 2), "COM2");
    EXPECT_EQ(PortLabel(table, 4), "ttyUSB0");

    // An unplugged adapter leaves the list; COM1 to COM3 always stay.
    EXPECT_TRUE(table.SetPresentDevices({}));
    EXPECT_EQ(table.Entries().size(), 3u);
    // Number 4 has no entry any more, so its label is made from the number alone.
    EXPECT_EQ(PortLabel(table, 4), "COM4");
}

TEST(PortTable, TheSimulatedBusComesLastAsDevicesComeAndGo) {
    PortTable table = PortTable::WithSimulatedBus();
    ASSERT_EQ(table.Entries().size(), 4u);
    EXPECT_EQ(table.Entries()[3].name, "SIM");
    EXPECT_EQ(table.Entries()[3].description, kSimulatedBusDescription);
    EXPECT_EQ(table.NumberOf("SIM"), 4);
    EXPECT_TRUE(table.IsSimulatedBus(4));
    EXPECT_EQ(table.PathOf(4), std::nullopt);  // its device exists only while open
    EXPECT_EQ(PortLabel(table, 4), "SIM");

    EXPECT_TRUE(table.SetPresentDevices({{"ttyUSB0", "/dev/ttyUSB0", "usb"}}));
    // The new device takes number 4 and pushes the simulated bus to 5. A number remembered from
    // before now means another line, while the name still finds the right one.
    EXPECT_EQ(table.NumberOf("ttyUSB0"), 4);
    EXPECT_EQ(table.PathOf(4), "/dev/ttyUSB0");
    EXPECT_FALSE(table.IsSimulatedBus(4));
    EXPECT_EQ(table.NumberOf("SIM"), 5);
    EXPECT_TRUE(table.IsSimulatedBus(5));
    EXPECT_EQ(PortLabel(table, 5), "SIM");

    EXPECT_TRUE(table.SetPresentDevices({}));
    EXPECT_EQ(table.NumberOf("SIM"), 4);
    // With the device gone the list ends at 4, so 5 is no longer any line.
    EXPECT_FALSE(table.IsSimulatedBus(5));
    EXPECT_FALSE(table.IsSimulatedBus(0));
    // The plain table never offers it.
    EXPECT_EQ(PortTable().NumberOf("SIM"), std::nullopt);
}

TEST(PortTable, TheRecordingPlayerComesJustBeforeTheSimulatedBus) {
    PortTable table = PortTable::WithBuiltInLines();
    // Three COM ports, the recording player and the simulated bus.
    ASSERT_EQ(table.Entries().size(), 5u);
    EXPECT_EQ(table.NumberOf(kRecordingName), 4);
    EXPECT_TRUE(table.IsRecording(4));
    EXPECT_FALSE(table.IsSimulatedBus(4));
    EXPECT_EQ(table.PathOf(4), std::nullopt);
    EXPECT_EQ(table.NumberOf("SIM"), 5);
    EXPECT_FALSE(table.IsRecording(5));

    EXPECT_TRUE(table.SetPresentDevices({{"ttyUSB0", "/dev/ttyUSB0", "usb"}}));
    EXPECT_EQ(table.NumberOf(kRecordingName), 5);
    EXPECT_TRUE(table.IsRecording(5));
    EXPECT_EQ(table.NumberOf("SIM"), 6);
    // A table made with the simulated bus alone does not offer the player.
    EXPECT_FALSE(PortTable::WithSimulatedBus().NumberOf(kRecordingName));
}

// Only the fixed ports and the devices found are serial ports: the warning
// about sharing a serial port is for them, not for a GPIO pin, a converter,
// a recording or the simulated bus.
TEST(PortTable, OnlyFixedPortsAndDevicesFoundAreSerialPorts) {
    PortTable table = PortTable::WithBuiltInLines();
    table.SetPresentDevices({{"ttyUSB0", "/dev/ttyUSB0", "usb"}});
    table.SetSourceEntries({{"GPIO\u2026", "gpio:GPIO4", "a pin"}});
    // Three COM ports, one device, one pin, the player and the simulated bus make seven. Numbers 1
    // to 4 are therefore the serial ports, 5 to 7 the other lines, and 0 and 8 lie just outside
    // the list.
    ASSERT_EQ(table.Entries().size(), 7u);
    for (std::int16_t n = 1; n <= 4; ++n) EXPECT_TRUE(table.IsSerialPort(n)) << n;
    for (const int n : {0, 5, 6, 7, 8})
        EXPECT_FALSE(table.IsSerialPort(static_cast<std::int16_t>(n))) << n;
}

// A made-up /dev, /sys/class/tty and /dev/serial/by-id.
class DeviceTree : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/skerrow-devices-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // Set only once mkdtemp has filled in the name, so TearDown removes the directory made
        // here.
        root_ = pattern;
        dirs_ = {(root_ / "dev").string(), (root_ / "sys").string(), (root_ / "by-id").string()};
        for (const auto& dir : {dirs_.dev, dirs_.sysClassTty, dirs_.serialById}) {
            fs::create_directories(dir);
        }
    }
    void TearDown() override { fs::remove_all(root_); }

    // An ordinary file stands for the device, which is enough because the scan chooses by name.
    // Without a driver no entry is made under sys, as for a device whose driver cannot be told.
    void Device(const std::string& name, const std::string& driver = "") {
        std::ofstream(fs::path(dirs_.dev) / name).put('\0');
        if (driver.empty()) return;
        const fs::path device = fs::path(dirs_.sysClassTty) / name / "device";
        fs::create_directories(device);
        // The target does not exist in this tree; the driver's name can only come from the last
        // part of the link.
        fs::create_directory_symlink("../../../bus/usb-serial/drivers/" + driver,
                                     device / "driver");
    }

    fs::path root_;
    DeviceDirectories dirs_;
};

TEST_F(DeviceTree, ScanListsPluggableDevicesInNaturalOrderWithIdAndDriver) {
    // None of these may be listed: built-in ports, consoles, and names that lack a number after
    // the prefix or merely begin with tty.
    for (const char* other : {"ttyS0", "ttyS4", "tty1", "console", "ttyUSB", "ttyprintk"}) {
        Device(other);
    }
    // Made before ttyUSB2 and sorting ahead of it as plain text, since '1' comes before '2'.
    // Natural order compares 2 with 10 and puts it last.
    Device("ttyUSB10");
    Device("ttyUSB2", "ftdi_sio");
    Device("ttyACM0", "cdc_acm");
    // Only this device has a by-id link, so its description shows that path; the others fall back
    // to the path under dev.
    fs::create_symlink(fs::path(dirs_.dev) / "ttyUSB2",
                       fs::path(dirs_.serialById) / "usb-FTDI_FT232R_A1-if00-port0");

    const std::string dev = dirs_.dev + "/";
    const std::vector<PortEntry> expected = {
        {"ttyACM0", dev + "ttyACM0", dev + "ttyACM0 (driver cdc_acm)"},
        {"ttyUSB2", dev + "ttyUSB2",
         dirs_.serialById + "/usb-FTDI_FT232R_A1-if00-port0 (driver ftdi_sio)"},
        {"ttyUSB10", dev + "ttyUSB10", dev + "ttyUSB10"},
    };
    EXPECT_EQ(ScanSerialDevices(dirs_), expected);

    EXPECT_EQ(DriverOfDevice(dev + "ttyUSB2", dirs_), "ftdi_sio");
    // The by-id path is a link, so the lookup has to follow it to ttyUSB2 before it can find the
    // driver.
    EXPECT_EQ(DriverOfDevice(dirs_.serialById + "/usb-FTDI_FT232R_A1-if00-port0", dirs_),
              "ftdi_sio");
    EXPECT_EQ(DriverOfDevice(dev + "ttyUSB10", dirs_), "");
    EXPECT_EQ(DriverOfDevice(dev + "missing", dirs_), "");
}

TEST_F(DeviceTree, MissingDirectoriesGiveNoDevices) {
    // TearDown removes the same path again, which remove_all accepts when nothing is there.
    fs::remove_all(root_);
    EXPECT_TRUE(ScanSerialDevices(dirs_).empty());
}

TEST(IsPluggableSerialName, KernelNames) {
    // A known prefix has to be followed by digits: ttyUSB0 passes, while ttyUSB and ttyUSBx below
    // do not.
    for (const char* name : {"ttyUSB0", "ttyACM12", "ttyAMA0", "ttyXRUSB1", "rfcomm0"}) {
        EXPECT_TRUE(IsPluggableSerialName(name)) << name;
    }
    for (const char* name :
         {"ttyS0", "tty0", "ttyUSB", "ttyUSBx", "ptmx", "usbmon0", "ttyprintk"}) {
        EXPECT_FALSE(IsPluggableSerialName(name)) << name;
    }
}

TEST(AdapterParityNote, SaysHowTheDriverReportsParityErrors) {
    // These drivers need no remark, so the note is empty.
    for (const char* exact : {"", "serial8250", "cp210x", "pl011"}) {
        EXPECT_EQ(AdapterParityNote(exact), "") << exact;
    }
    const std::string ftdi = AdapterParityNote("ftdi_sio");
    // The note is searched for key phrases and not compared whole, so its wording can change
    // around them.
    EXPECT_NE(ftdi.find("driver ftdi_sio"), std::string::npos);
    EXPECT_NE(ftdi.find("per USB transfer"), std::string::npos);
    EXPECT_NE(ftdi.find("low-latency"), std::string::npos);
    const std::string pl2303 = AdapterParityNote("pl2303");
    EXPECT_NE(pl2303.find("per USB transfer"), std::string::npos);
    // The low-latency remark belongs only to a driver for which WantsLowLatency is true, so the
    // two have to agree.
    EXPECT_EQ(pl2303.find("low-latency"), std::string::npos);
    // For these drivers the note has to say that parity errors are not reported at all, a stronger
    // statement than the per-transfer remark above.
    for (const char* none : {"ch341", "cdc_acm"}) {
        const std::string note = AdapterParityNote(none);
        EXPECT_NE(note.find("does not report parity errors"), std::string::npos) << none;
        EXPECT_NE(note.find("Instrument Bus"), std::string::npos) << none;
    }
    EXPECT_TRUE(WantsLowLatency("ftdi_sio"));
    EXPECT_FALSE(WantsLowLatency("pl2303"));
}

}  // namespace
}  // namespace skerrow
