// "Share on the network" in the bus overview window: the window serves the
// lines skerrow-log gives for the same datagrams, says plainly when the port
// cannot be had, and ends its clients when sharing stops or the window closes.
// The same panel serves the read-only web page of the window's run.
#include "app/sharing/share_panel.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <chrono>
#include <filesystem>

#include "app/overview/bus_overview_window.h"
#include "app/sharing/web_share.h"
#include "seatalk/framing/marked_stream.h"
#include "tests/app/window_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/fixed_json_times.h"
#include "tests/support/free_port.h"
#include "tests/support/read_file.h"

namespace skerrow::testing {
namespace {

const std::filesystem::path kData = SKERROW_TEST_DATA;

// What a client reads until it has `size` bytes, the server hangs up, or
// a minute passes (the suite also runs under valgrind, where serving the
// JSON lines alone takes seconds); Qt events run meanwhile. `closed` tells
// whether the server hung up.
std::string ReadFrom(int fd, std::size_t size, bool* closed = nullptr) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    if (closed) *closed = false;
    while (text.size() < size && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[65536];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            if (closed) *closed = true;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// What a client reads until `needles` have all come (or as ReadFrom).
std::string ReadUntil(int fd, const std::vector<std::string>& needles) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto found = [&] {
        return std::all_of(needles.begin(), needles.end(), [&](const std::string& needle) {
            return text.find(needle) != std::string::npos;
        });
    };
    while (!found() && std::chrono::steady_clock::now() < deadline) {
        const std::string more = ReadFrom(fd, 1);
        if (more.empty()) break;
        text += more;
    }
    return text;
}

// A recorded marked stream handed to the window one byte a read, as skerrow-log
// reads a file by default.
void DeliverByteByByte(FakeSerialPort& port, const std::string& stream) {
    const std::vector<std::uint8_t> bytes(stream.begin(), stream.end());
    for (const ReceivedByte& received : DecodeMarkedStream(bytes)) {
        if (received.parityError) {
            port.DeliverChunk({0xFF, 0x00, received.value});
        } else if (received.value == 0xFF) {
            port.DeliverChunk({0xFF, 0xFF});
        } else {
            port.DeliverChunk({received.value});
        }
    }
}

struct Sharing {
    explicit Sharing(WindowFixture& f) : window(*f.window) {
        window.Command1_Click();
        overview = window.OpenBusOverview();
        panel = overview->findChild<SharePanel*>();
    }
    void StartWeb(std::uint16_t onPort) {
        panel->webPort->setValue(onPort);
        panel->webStartStop->click();
    }
    void Start(const QString& formatName, std::uint16_t onPort) {
        panel->format->setCurrentIndex(panel->format->findText(formatName));
        panel->port->setValue(onPort);
        panel->startStop->click();
    }

    MainWindow& window;
    BusOverviewWindow* overview = nullptr;
    SharePanel* panel = nullptr;
};

struct FormatCase {
    const char* id;
    const char* name;    // as the panel offers it
    const char* golden;  // skerrow-log's output for the capture
};

class SharePanelFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SharePanelFormats, ServesWhatSkerrowLogWritesAndLeavesTheLogAsItWas) {
    const std::string stream = ReadFile(kData / "sim-seed1-60s.bin");
    const std::string expected = ReadFile(kData / "golden" / GetParam().golden);
    ASSERT_FALSE(stream.empty());
    ASSERT_FALSE(expected.empty());

    WindowFixture f;
    Sharing share(f);
    ASSERT_NE(share.panel, nullptr);
    EXPECT_EQ(share.panel->port->value(), 10110);
    const std::uint16_t port = FreePort();
    share.Start(GetParam().name, port);
    ASSERT_TRUE(f.window->Share().Sharing()) << share.panel->status->text().toStdString();
    const int client = ConnectToLoopback(port);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.window->Share().Clients() == 1; }));
    share.panel->Refresh();
    EXPECT_EQ(share.panel->status->text().toStdString(),
              "Sharing " + std::string(GetParam().name) + " on TCP port " + std::to_string(port) +
                  ": 1 client connected, 0 lines dropped for slow clients.");
    EXPECT_FALSE(share.panel->port->isEnabled());

    DeliverByteByByte(*f.comm, stream);
    std::string got = ReadFrom(client, expected.size());
    int badTimes = 0;
    if (std::string(GetParam().name) == "JSON lines") got = FixJsonTimes(got, badTimes);
    EXPECT_EQ(badTimes, 0);
    EXPECT_EQ(got, expected);

    // The log is what a window that does not share shows.
    WindowFixture plain;
    plain.window->Command1_Click();
    DeliverByteByByte(*plain.comm, stream);
    EXPECT_EQ(f.Log(), plain.Log());

    // Stopping hangs up on the client and frees the port.
    share.panel->startStop->click();
    EXPECT_FALSE(f.window->Share().Sharing());
    bool closed = false;
    EXPECT_EQ(ReadFrom(client, 1, &closed), "");
    EXPECT_TRUE(closed);
    ::close(client);
    EXPECT_EQ(share.panel->status->text(), "Not sharing.");
    EXPECT_EQ(share.panel->startStop->text(), "Start sharing");
    EXPECT_TRUE(share.panel->port->isEnabled());
    EXPECT_EQ(ConnectToLoopback(port), -1);
}

INSTANTIATE_TEST_SUITE_P(Formats, SharePanelFormats,
                         ::testing::Values(FormatCase{"Nmea0183", "NMEA 0183",
                                                      "sim-seed1-60s.nmea0183.txt"},
                                           FormatCase{"Stalk", "$STALK", "sim-seed1-60s.stalk.txt"},
                                           FormatCase{"Json", "JSON lines", "sim-seed1-60s.json"}),
                         [](const auto& info) { return std::string(info.param.id); });

TEST(SharePanel, APortInUseIsSaidPlainlyAndNothingElseChanges) {
    const std::uint16_t port = FreePort();
    const int holder = HoldPortOnEveryAddress(port);
    ASSERT_GE(holder, 0);

    WindowFixture f;
    Sharing share(f);
    f.Datagram({0x00, 0x02, 0x00, 0x10, 0x00});
    const std::string logBefore = f.Log();
    share.Start("$STALK", port);
    EXPECT_FALSE(f.window->Share().Sharing());
    const std::string status = share.panel->status->text().toStdString();
    EXPECT_TRUE(
        status.starts_with("Not sharing: cannot serve on TCP port " + std::to_string(port) + ": "))
        << status;
    EXPECT_EQ(share.panel->startStop->text(), "Start sharing");
    EXPECT_TRUE(share.panel->format->isEnabled());
    EXPECT_TRUE(share.panel->port->isEnabled());
    EXPECT_EQ(f.Log(), logBefore);
    f.Datagram({0x00, 0x02, 0x00, 0x11, 0x00});
    EXPECT_NE(f.Log(), logBefore);  // the monitor goes on

    // Once the port is free, the same click shares, and the message is gone.
    ::close(holder);
    share.panel->startStop->click();
    EXPECT_TRUE(f.window->Share().Sharing()) << share.panel->status->text().toStdString();
    EXPECT_TRUE(share.panel->status->text().startsWith("Sharing $STALK on TCP port "));
}

TEST(SharePanel, GoesOnWithTheOverviewClosedAndEndsWithTheMainWindow) {
    WindowFixture f;
    Sharing share(f);
    const std::uint16_t port = FreePort();
    share.Start("$STALK", port);
    ASSERT_TRUE(f.window->Share().Sharing());
    share.overview->close();
    const int client = ConnectToLoopback(port);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.window->Share().Clients() == 1; }));
    f.Datagram({0x00, 0x02, 0x00, 0x10, 0x00});
    const std::string sentence = "$STALK,00,02,00,10,00*";
    EXPECT_EQ(ReadFrom(client, sentence.size() + 4).substr(0, sentence.size()), sentence);

    // Opened again, the overview shows the sharing that went on.
    EXPECT_EQ(f.window->OpenBusOverview()->findChild<SharePanel*>()->startStop->text(),
              "Stop sharing");
    f.window->close();
    EXPECT_FALSE(f.window->Share().Sharing());
    bool closed = false;
    EXPECT_EQ(ReadFrom(client, 1, &closed), "");
    EXPECT_TRUE(closed);
    ::close(client);
}

TEST(SharePanel, WebPageServesTheWindowsRunAtTheAddressesItLinks) {
    WindowFixture f;
    Sharing share(f);
    ASSERT_NE(share.panel, nullptr);
    // Off until asked for, like the other share.
    EXPECT_FALSE(f.window->Web().Serving());
    EXPECT_EQ(share.panel->webStatus->text(), "No web page.");
    EXPECT_EQ(share.panel->webStartStop->text(), "Start web page");
    EXPECT_EQ(share.panel->webPort->value(), 8080);

    const std::uint16_t port = FreePort();
    share.StartWeb(port);
    ASSERT_TRUE(f.window->Web().Serving()) << share.panel->webStatus->text().toStdString();
    EXPECT_FALSE(share.panel->webPort->isEnabled());
    EXPECT_EQ(share.panel->webStartStop->text(), "Stop web page");
    // Every address as a link that opens in the browser, this computer's last.
    const std::string status = share.panel->webStatus->text().toStdString();
    const std::string loopback = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_TRUE(status.starts_with("Serving the web page on port " + std::to_string(port) +
                                   ": 0 pages open, 0 updates dropped for slow pages."))
        << status;
    EXPECT_TRUE(status.ends_with("<a href=\"" + loopback + "\">" + loopback +
                                 "</a> (this computer only)") ||
                status.find("<a href=\"" + loopback + "\">" + loopback +
                            "</a> (this computer only)<br><a href=\"http://[::1]:") !=
                    std::string::npos)
        << status;
    EXPECT_EQ(status.find("fe80"), std::string::npos) << status;
    EXPECT_TRUE(share.panel->webStatus->openExternalLinks());
    EXPECT_EQ(share.panel->webStatus->textFormat(), Qt::RichText);

    // The page itself, from the link.
    const int get = ConnectToLoopback(port);
    ASSERT_GE(get, 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(get, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    const std::string page = ReadUntil(get, {"</html>"});
    ::close(get);
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page.substr(0, 80);
    EXPECT_NE(page.find("<title>Skerrow</title>"), std::string::npos);

    // Its live data: the window's overview rows and log lines as they come.
    const int live = ConnectToLoopback(port);
    ASSERT_GE(live, 0);
    const std::string upgrade =
        "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
        "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    ASSERT_EQ(::send(live, upgrade.data(), upgrade.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(upgrade.size()));
    const std::string opened = ReadUntil(live, {"\"type\":\"update\""});
    EXPECT_TRUE(opened.starts_with("HTTP/1.1 101")) << opened.substr(0, 80);
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.window->Web().Pages() == 1; }));
    f.Datagram({0x00, 0x02, 0x00, 0x10, 0x00});
    f.Datagram({0x00, 0x02, 0x00, 0x11, 0x00});
    const std::string updates = ReadUntil(
        live, {"\"bytes\":\"00 02 00 11 00\"", "\"count\":2", DatagramLine("00 02 00 11 00")});
    EXPECT_NE(updates.find("\"bytes\":\"00 02 00 11 00\""), std::string::npos) << updates;
    EXPECT_NE(updates.find("\"count\":2"), std::string::npos) << updates;
    // The log's line of that datagram, as the window shows it.
    EXPECT_NE(f.Log().find(DatagramLine("00 02 00 11 00")), std::string::npos);
    EXPECT_NE(updates.find(DatagramLine("00 02 00 11 00")), std::string::npos) << updates;
    share.panel->Refresh();
    EXPECT_NE(share.panel->webStatus->text().indexOf(": 1 page open,"), -1);

    // Stopping closes the page's socket and the port; the line share was
    // never touched.
    share.panel->webStartStop->click();
    EXPECT_FALSE(f.window->Web().Serving());
    EXPECT_FALSE(f.window->Share().Sharing());
    bool closed = false;
    ReadFrom(live, 1 << 20, &closed);
    EXPECT_TRUE(closed);
    ::close(live);
    EXPECT_EQ(ConnectToLoopback(port), -1);
    EXPECT_EQ(share.panel->webStatus->text(), "No web page.");
    EXPECT_TRUE(share.panel->webPort->isEnabled());

    // On again, it ends with the main window.
    share.StartWeb(port);
    ASSERT_TRUE(f.window->Web().Serving());
    f.window->close();
    EXPECT_FALSE(f.window->Web().Serving());
    EXPECT_EQ(ConnectToLoopback(port), -1);
}

TEST(SharePanel, AWebPortInUseIsSaidPlainly) {
    const std::uint16_t port = FreePort();
    const int holder = HoldPortOnEveryAddress(port);
    ASSERT_GE(holder, 0);

    WindowFixture f;
    Sharing share(f);
    share.StartWeb(port);
    EXPECT_FALSE(f.window->Web().Serving());
    const std::string status = share.panel->webStatus->text().toStdString();
    EXPECT_EQ(status, "No web page: cannot serve the web page on TCP port " + std::to_string(port) +
                          ": The bound address is already in use.");
    EXPECT_EQ(share.panel->webStartStop->text(), "Start web page");
    EXPECT_TRUE(share.panel->webPort->isEnabled());

    // Once the port is free, the same click serves, and the message is gone.
    ::close(holder);
    share.panel->webStartStop->click();
    EXPECT_TRUE(f.window->Web().Serving()) << share.panel->webStatus->text().toStdString();
    EXPECT_TRUE(share.panel->webStatus->text().startsWith("Serving the web page on port "));
}

}  // namespace
}  // namespace skerrow::testing
