#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "monitor/chunk_recorder.h"
#include "monitor/last_datagram_lines.h"
#include "monitor/line_output.h"
#include "monitor/read_chunk.h"
#include "seatalk/decode/decode_context.h"
#include "seatalk/framing/fan_out_sink.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/overview/bus_statistics.h"

namespace skerrow {

// What a run keeps, fixed when it is made.
struct MonitorSetup {
    // How the pipeline cuts what it reads into events.
    EventGrouping grouping = EventGrouping::PerRead;
    bool lineFeedOnly = false;
    // The log's text is made (the window always; skerrow-log unless its
    // output is lines for other programs).
    bool log = true;
    // The bus statistics are fed. skerrow-log feeds them only for --stats:
    // describing every datagram costs more than the rest of a replay.
    bool statistics = true;
    // Where each command byte's last datagram line starts (the window's
    // overview takes the reader there).
    bool lastLines = false;
    // Lines for other programs may be started (Lines()). Off, the pipeline's
    // pieces skip them: a replay pays for every sink a byte passes.
    bool lineOutputs = true;
    // A sink of the program's own, last in the fan-out (the accounting run
    // holds every piece against what was sent); must outlive the run.
    PieceSink* extraSink = nullptr;
};

// One run of the monitor: the receive pipeline, its sinks and the clock.
// Whatever a source reads goes in through ChunkRead, and only there; the
// display options are pushed whenever they change. The program takes the
// text (the log, or lines for other programs) after each chunk. Plain C++:
// the window and skerrow-log both drive it, each from its own loop.
class MonitorCore {
public:
    MonitorCore(const MonitorSetup& setup, TextLocale locale);
    MonitorCore(const MonitorCore&) = delete;
    MonitorCore& operator=(const MonitorCore&) = delete;

    // The input mode and display options, from the next chunk on.
    void SetMode(std::int16_t mode) {
        mode_ = mode;
        pipeline_->SetMode(mode);
    }
    void SetLogOptions(const LogOptions& options) {
        logOptions_ = options;
        pipeline_->SetLogOptions(options);
    }
    // How the pipeline cuts chunks into events, when the source tells only
    // once it has begun (a file is timed or not); before the first chunk.
    void SetGrouping(EventGrouping grouping);

    // The one entry point: a source read this chunk. It is recorded first
    // (what the log makes of it never keeps a byte from the file), then fed
    // through the pipeline to the sinks. False, with nothing fed, when the
    // recording failed.
    bool ChunkRead(const ReadChunk& chunk);
    // The end of the stream: an unfinished mark counts as plain bytes.
    void Finish() { pipeline_->Finish(); }
    // A freshly opened port: a mark left unfinished by the last one is dropped.
    void ForgetUnfinishedMark() { pipeline_->ForgetUnfinishedMark(); }

    // The text since the last call, to be taken and cleared: the log, or the
    // lines for other programs when they go to the text.
    std::string& Text() { return setup_.log ? log_.Text() : lines_.Text(); }

    // The clock: the time of the last chunk read, or for a source without
    // times the wire time of all characters so far (from 0).
    BusTime Now() const { return wireClock_ ? WireTime(BytesReceived()) : now_; }
    // A source without times: the statistics' rates and ages run on the wire
    // time of the characters too, character by character.
    void UseWireClock() {
        wireClock_ = true;
        statistics_.UseWireClock();
    }

    // Recording from now on: each chunk at its time less `start`, whole or a
    // character at a time as the chunk says. The recorder has its header.
    void StartRecording(ChunkRecorder& recorder, BusTime start);
    void StopRecording() { recorder_ = nullptr; }

    const ReceivePipeline& Pipeline() const { return *pipeline_; }
    BusStatistics& Statistics() { return statistics_; }
    LastDatagramLines& LastLines() { return lastLines_; }
    LineOutput& Lines() { return lines_; }

private:
    bool Record(const ReadChunk& chunk, BusTime at);

    // Characters received so far, over every pipeline of the run.
    std::uint64_t BytesReceived() const { return bytesBefore_ + pipeline_->BytesReceived(); }

    MonitorSetup setup_;
    LogTextWriter log_;
    LastDatagramLines lastLines_;
    BusStatistics statistics_;
    LineOutput lines_;
    // Characters received by pipelines the run replaced (SetGrouping).
    std::uint64_t bytesBefore_ = 0;
    FanOutSink fanOut_;
    TextLocale locale_;
    std::int16_t mode_ = kModeSimulation;
    LogOptions logOptions_;
    std::optional<ReceivePipeline> pipeline_;
    BusTime now_{};
    bool wireClock_ = false;
    ChunkRecorder* recorder_ = nullptr;
    BusTime recordStart_{};
};

}  // namespace skerrow
