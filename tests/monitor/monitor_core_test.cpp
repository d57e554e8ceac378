// The run driven by a scripted source: chunks with their times, a fault and
// an end, checked at the log text, the statistics and a line output at once.
#include "monitor/monitor_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/bus_source.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"

namespace skerrow {
namespace {

using std::chrono::seconds;

// Delivers one step a Read: a chunk at its time, a fault, or the end.
class ScriptedSource final : public BusSource {
public:
    struct Step {
        std::vector<std::uint8_t> bytes;
        BusTime at{};
        std::string fault;  // set: Read fails with it
        bool end = false;
    };
    static Step Chunk(std::vector<std::uint8_t> bytes, BusTime at) {
        return {std::move(bytes), at, "", false};
    }
    static Step Fault(std::string message) { return {{}, {}, std::move(message), false}; }
    static Step End() { return {{}, {}, "", true}; }

    explicit ScriptedSource(std::vector<Step> steps) : steps_(std::move(steps)) {}

    bool Open() override { return true; }
    SourceTraits Traits() const override { return {}; }
    SourceWait NextWait() const override { return {}; }
    Status Read(const Deliver& deliver) override {
        if (next_ >= steps_.size()) return Status::Ended;
        const Step& step = steps_[next_++];
        if (!step.fault.empty()) return Fail(step.fault);
        if (step.end) return Status::Ended;
        deliver({step.bytes, step.at, std::chrono::system_clock::time_point(step.at), {}});
        return Status::Reading;
    }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

// Speed through water 6.5 knots, then a speed datagram cut short by a water
// temperature datagram (a collision), each as one read of the marked stream.
const std::vector<std::uint8_t> kSpeed = {0xFF, 0x00, 0x20, 0x01, 0x41, 0x00};
const std::vector<std::uint8_t> kCutThenTemperature = {0xFF, 0x00, 0x20, 0x01, 0xFF,
                                                       0x00, 0x23, 0x01, 0x14, 0x44};

// The log a bare pipeline writes for the same reads.
std::string PipelineLog(const std::vector<std::vector<std::uint8_t>>& reads) {
    LogTextWriter log;
    ReceivePipeline pipeline(log, TextLocale{});
    for (const auto& read : reads) pipeline.Feed(read);
    return log.Text();
}

struct Drive {
    BusSource::Status status;
    std::string text;
};

Drive DriveToTheEnd(MonitorCore& core, BusSource& source) {
    std::string text;
    BusSource::Status status = BusSource::Status::Reading;
    while (status == BusSource::Status::Reading) {
        status = source.Read([&](const ReadChunk& chunk) { return core.ChunkRead(chunk); });
        text += core.Text();
        core.Text().clear();
    }
    return {status, text};
}

TEST(MonitorCore, ScriptedSourceReachesLogStatisticsAndLinesUntilItsFault) {
    MonitorCore core({}, TextLocale{});
    std::string error;
    LineTargets toText;
    toText.text = true;
    ASSERT_TRUE(core.Lines().Start(LineFormat::Stalk, toText, error)) << error;
    ScriptedSource source({ScriptedSource::Chunk(kSpeed, seconds(10)),
                           ScriptedSource::Chunk(kCutThenTemperature, seconds(11)),
                           ScriptedSource::Fault("lost the line: cable pulled"),
                           ScriptedSource::Chunk(kSpeed, seconds(12))});

    const Drive drive = DriveToTheEnd(core, source);

    EXPECT_EQ(drive.status, BusSource::Status::Failed);
    EXPECT_EQ(source.Message(), "lost the line: cable pulled");
    // Nothing after the fault was read.
    EXPECT_EQ(drive.text, PipelineLog({kSpeed, kCutThenTemperature}));
    EXPECT_NE(drive.text.find("m:WS  20: 6.5 knots"), std::string::npos) << drive.text;
    EXPECT_EQ(core.Lines().Text(), "$STALK,20,01,41,00*47\r\n$STALK,23,01,14,44*44\r\n");

    // The rates and ages run on the chunks' times.
    EXPECT_EQ(core.Now(), seconds(11));
    const BusHealth health = core.Statistics().Health(core.Now());
    EXPECT_EQ(health.datagrams, 2u);
    EXPECT_EQ(health.cutShort, 1u);
    EXPECT_EQ(health.parityMarks, 3u);
    const auto rows = core.Statistics().Commands(seconds(12));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].command, 0x20);
    EXPECT_EQ(rows[0].count, 1u);
    EXPECT_DOUBLE_EQ(rows[0].ageSeconds, 2.0);
    EXPECT_EQ(rows[1].command, 0x23);
    EXPECT_DOUBLE_EQ(rows[1].ageSeconds, 1.0);
}

TEST(MonitorCore, AnEndFinishesTheStreamAndOptionsApplyFromTheNextChunk) {
    MonitorCore core({}, TextLocale{});
    ScriptedSource first({ScriptedSource::Chunk(kSpeed, seconds(1))});
    const Drive before = DriveToTheEnd(core, first);
    EXPECT_EQ(before.status, BusSource::Status::Ended);

    // The hex trace cleared: only the datagram lines from here on.
    core.SetLogOptions({0, 1, 1});
    ScriptedSource second({ScriptedSource::Chunk(kSpeed, seconds(2)), ScriptedSource::End()});
    const Drive after = DriveToTheEnd(core, second);
    EXPECT_EQ(after.status, BusSource::Status::Ended);
    EXPECT_EQ(after.text.find("20f"), std::string::npos) << after.text;
    EXPECT_NE(after.text.find("m:WS  20: 6.5 knots"), std::string::npos) << after.text;
}

// A recorder that keeps what it is given, and can be made to fail.
class KeptRecording final : public ChunkRecorder {
public:
    bool Write(std::uint64_t offsetMicros, std::span<const std::uint8_t> bytes) override {
        if (failing) return false;
        chunks.push_back({static_cast<std::int64_t>(offsetMicros), {bytes.begin(), bytes.end()}});
        return true;
    }
    std::vector<RecordedChunk> chunks;
    bool failing = false;
};

TEST(MonitorCore, RecordsBeforeFeedingWholeOrACharacterAtATime) {
    MonitorCore core({}, TextLocale{});
    KeptRecording recording;
    core.StartRecording(recording, seconds(10));
    ASSERT_TRUE(core.ChunkRead({kSpeed, seconds(11), {}, {}}));
    // A chunk that stands for a port reading each character as it comes:
    // FF 00 X is one character.
    ASSERT_TRUE(core.ChunkRead(
        {kSpeed, seconds(12), {}, [](std::size_t n) { return std::chrono::milliseconds(n); }}));
    const std::vector<RecordedChunk> expected = {
        {1'000'000, kSpeed}, {2'000'000, {0xFF, 0x00, 0x20}},
        {2'001'000, {0x01}}, {2'002'000, {0x41}},
        {2'003'000, {0x00}},
    };
    EXPECT_EQ(recording.chunks, expected);

    // A failed recording keeps the chunk from the log too.
    recording.failing = true;
    core.Text().clear();
    EXPECT_FALSE(core.ChunkRead({kSpeed, seconds(13), {}, {}}));
    EXPECT_EQ(core.Text(), "");
    EXPECT_EQ(core.Statistics().Health(seconds(13)).datagrams, 2u);
}

TEST(MonitorCore, ASourceWithoutTimesRunsOnTheWireTimeOfItsCharacters) {
    MonitorCore core({}, TextLocale{});
    KeptRecording recording;
    core.StartRecording(recording, BusTime{});
    core.ChunkRead({kSpeed, std::nullopt, {}, {}});
    core.ChunkRead({kSpeed, std::nullopt, {}, {}});
    // Four characters each: the second read starts after four on the wire.
    ASSERT_EQ(recording.chunks.size(), 2u);
    EXPECT_EQ(recording.chunks[0].offsetMicros, 0);
    EXPECT_EQ(recording.chunks[1].offsetMicros, 4 * 11'000'000 / 4800);
    EXPECT_EQ(core.Now(), WireTime(8));
}

TEST(MonitorCore, LastDatagramLinesPointAtTheLineStartWithEitherLineEnd) {
    for (const bool lineFeedOnly : {false, true}) {
        MonitorSetup setup;
        setup.lineFeedOnly = lineFeedOnly;
        setup.lastLines = true;
        MonitorCore core(setup, TextLocale{});
        const std::string before = "text already in the log";
        core.ChunkRead({kSpeed, seconds(1), {}, {}});
        core.ChunkRead({kCutThenTemperature, seconds(2), {}, {}});
        const std::string log = before + core.Text();
        core.LastLines().Appended(before.size());
        for (const auto& [command, line] :
             {std::pair<std::uint8_t, std::string>{0x20, "20 01 41 00"}, {0x23, "23 01 14 44"}}) {
            const auto start = core.LastLines().LastLineOf(command);
            ASSERT_TRUE(start.has_value()) << lineFeedOnly;
            EXPECT_EQ(log.substr(*start, line.size()), line) << lineFeedOnly << "\n" << log;
        }
        EXPECT_FALSE(core.LastLines().LastLineOf(0x00).has_value());
    }
}

}  // namespace
}  // namespace skerrow
