// The window and skerrow-log share the receive path: fed the same events they
// must write the same log text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "serial/comm_events.h"
#include "seatalk/framing/marked_stream.h"
#include "tests/app/window_fixture.h"
#include "tools/skerrow_log/stream_replay.h"

namespace skerrow {
namespace {

std::vector<std::uint8_t> Capture(const char* name) {
    std::ifstream in(std::filesystem::path(SKERROW_TEST_DATA) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WindowAndTool, SameEventsSameLogText) {
    for (const auto grouping : {EventGrouping::Byte, EventGrouping::Burst}) {
        for (const char* name : {"sim-seed1-60s.bin", "handmade-edge-cases.bin"}) {
            const auto stream = Capture(name);
            ASSERT_FALSE(stream.empty()) << name;

            testing::WindowFixture window;
            for (auto& event : GroupIntoEvents(DecodeMarkedStream(stream), grouping)) {
                window.comm->Deliver(event.kind, std::move(event.bytes));
            }

            std::ostringstream text;
            LogOutput output(text, false);
            ReceiveHandler handler;
            StreamReplay replay(grouping, window.window->SeaTalkInputMode, LogOptions{}, handler,
                                output);
            // Chunks of odd sizes: how the tool reads does not change the events.
            for (std::size_t pos = 0; pos < stream.size(); pos += 7) {
                replay.Feed(
                    std::span(stream).subspan(pos, std::min<std::size_t>(7, stream.size() - pos)));
            }
            replay.Finish();

            EXPECT_GT(text.str().size(), 100u);
            EXPECT_EQ(window.Added(), text.str()) << name;
        }
    }
}

}  // namespace
}  // namespace skerrow
