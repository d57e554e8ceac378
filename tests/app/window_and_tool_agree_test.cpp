// The window and skerrow-log build the same receive pipeline: fed the same
// stream, the window's wiring (options, mode, appending) must give the text
// the pipeline gives on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/marked_stream.h"
#include "seatalk/framing/receive_pipeline.h"
#include "tests/app/window_fixture.h"

namespace skerrow {
namespace {

std::vector<std::uint8_t> Capture(const char* name) {
    std::ifstream in(std::filesystem::path(SKERROW_TEST_DATA) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The marked stream cut into the reads a port would deliver: a byte a read, or
// a run from one flagged byte to the next a read.
std::vector<std::vector<std::uint8_t>> Reads(const std::vector<std::uint8_t>& stream,
                                             EventGrouping grouping) {
    std::vector<std::vector<std::uint8_t>> reads;
    for (const ReceivedByte& received : DecodeMarkedStream(stream)) {
        if (reads.empty() || received.parityError || grouping == EventGrouping::Byte) {
            reads.emplace_back();
        }
        auto& read = reads.back();
        if (received.parityError) read.insert(read.end(), {0xFF, 0x00});
        read.push_back(received.value);
        if (!received.parityError && received.value == 0xFF) read.push_back(0xFF);
    }
    return reads;
}

TEST(WindowAndTool, SameStreamSameLogText) {
    for (const auto grouping : {EventGrouping::Byte, EventGrouping::Burst}) {
        for (const char* name : {"sim-seed1-60s.bin", "handmade-edge-cases.bin"}) {
            const auto stream = Capture(name);
            ASSERT_FALSE(stream.empty()) << name;

            testing::WindowFixture window;
            for (const auto& read : Reads(stream, grouping)) window.comm->DeliverChunk(read);

            LogTextWriter writer;
            ReceivePipeline pipeline(writer, TextLocale{}, grouping);
            // Chunks of odd sizes: how the tool reads does not change the events.
            for (std::size_t pos = 0; pos < stream.size(); pos += 7) {
                pipeline.Feed(
                    std::span(stream).subspan(pos, std::min<std::size_t>(7, stream.size() - pos)));
            }
            pipeline.Finish();

            EXPECT_GT(writer.Text().size(), 100u);
            EXPECT_EQ(window.Added(), writer.Text()) << name;
        }
    }
}

}  // namespace
}  // namespace skerrow
