// The window's "Converter…" entry: it asks which converter, remembers the
// answer, and hears a converter's TCP server like a port; the overview shows
// the connection and the sentence counts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "app/log_view/log_view.h"
#include "app/main_window/monitor_window.h"
#include "app/overview/bus_overview_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/free_port.h"
#include "tests/support/recording_message_boxes.h"

namespace skerrow {
namespace {

// The converter callback takes the place of the question to the user: it notes the last answer it
// was offered in asked and returns answer, where an empty optional means cancelled. It reaches
// both through this, so they are declared before window and outlive it.
class ConverterWindow : public ::testing::Test {
protected:
    ConverterWindow()
        : window(MakeMonitorWindow(
              boxes, TextLocale{}, SourceKinds::Standard(),
              {.gpio = {}, .edgeFile = {}, .converter = [this](const std::string& last) {
                   asked.push_back(last);
                   return answer;
               }})) {
        window->Load(15360, 11520);
    }
    // Picks the entry and presses the button, which opens the port only while it is closed. A
    // failed ASSERT here leaves this helper, not the test that called it.
    void OpenConverter() {
        const auto found = window->lstCOM->findItems(kConverterEntryName, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        window->lstCOM->setCurrentItem(found.front());
        window->Command1->click();
    }

    testing::RecordingMessageBoxes boxes;
    std::vector<std::string> asked;
    std::optional<std::string> answer;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ConverterWindow, AsksRemembersAndHearsATcpConverter) {
    const std::uint16_t port = testing::FreePort();
    // Listens before the window connects. The socket does not block, so accept4 below returns -1
    // while nobody has called, and the event loop that makes the connection keeps running.
    const int listener = testing::ListenOnLoopback(port, SOCK_NONBLOCK);
    ASSERT_GE(listener, 0);
    const std::string target = "tcp:127.0.0.1:" + std::to_string(port);
    answer = target;
    OpenConverter();
    ASSERT_EQ(asked.size(), 1u);
    // The port counts as open before the test has accepted the connection.
    EXPECT_TRUE(window->Port().IsOpen()) << (boxes.shown.empty() ? "" : boxes.shown[0].text);

    int client = -1;
    ASSERT_TRUE(testing::ProcessEventsUntil([&] {
        client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        return client >= 0;
    }));
    // Two $STALK sentences and one of another kind, which give the "stalk 2" and "other NMEA 1"
    // expected in the health text.
    const std::string sentences = "$STALK,20,01,AF,01\r\n$GPRMC,1\r\n$STALK,20,01,B0,01\r\n";
    // MSG_NOSIGNAL turns a closed connection into a failed send, where SIGPIPE would end the whole
    // test program.
    ASSERT_EQ(::send(client, sentences.data(), sentences.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(sentences.size()));
    // Waits for the last datagram; the one before it came first, so it can be looked for without
    // waiting.
    ASSERT_TRUE(testing::ProcessEventsUntil(
        [&] { return window->txtSeaTalk->text().find("20 01 B0 01") != std::string::npos; }));
    EXPECT_NE(window->txtSeaTalk->text().find("20 01 AF 01"), std::string::npos);

    BusOverviewWindow* overview = window->OpenBusOverview();
    overview->Refresh();
    const std::string health = overview->health->text().toStdString();
    EXPECT_NE(health.find(target + ": connected"), std::string::npos) << health;
    EXPECT_NE(health.find("sentences: stalk 2, psmdst 0, bad checksum 0, other NMEA 1, not NMEA "
                          "0, sent by the converter 0"),
              std::string::npos)
        << health;
    EXPECT_NE(health.find("timing and parity are not known"), std::string::npos) << health;

    // Closed and opened again: the last answer is offered.
    window->Command1->click();
    EXPECT_FALSE(window->Port().IsOpen());
    OpenConverter();
    ASSERT_EQ(asked.size(), 2u);
    // The second time the callback is handed the text answered the first time.
    EXPECT_EQ(asked[1], target);
    window->Command1->click();
    ::close(client);
    ::close(listener);
}

TEST_F(ConverterWindow, ACancelledOrUnknownAnswerOpensNothing) {
    struct Case {
        std::optional<std::string> answer;
        std::string box;
    };
    // In turn: a cancelled question, a text that is no converter, and a TCP target that lacks its
    // port.
    const std::vector<Case> cases = {
        {std::nullopt, "No converter was chosen."},
        {"/dev/ttyUSB0", "names no converter"},
        {"tcp:nowhere", "is not HOST:PORT"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so a message from the case before cannot satisfy this one.
        boxes.shown.clear();
        answer = c.answer;
        OpenConverter();
        EXPECT_FALSE(window->Port().IsOpen());
        // Said as for a port that cannot be opened.
        const bool said = std::any_of(boxes.shown.begin(), boxes.shown.end(), [&](const auto& box) {
            return box.text.find(c.box) != std::string::npos;
        });
        EXPECT_TRUE(said) << c.box;
    }
}

}  // namespace
}  // namespace skerrow
