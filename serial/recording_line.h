#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serial/built_in_line.h"
#include "serial/pseudo_terminal.h"

namespace skerrow {

// A recording played back behind a pseudo-terminal, so that the serial control
// reads it exactly as it read the port it was recorded from: each chunk is
// written as one piece at its recorded time, scaled by the speed factor, or
// later, once the control has read all of the one before (it says so through
// ReadTaken), so that the reads, and so the log, are the recorded ones.
// Pausable and seekable while it plays. A bare marked stream is played a
// character at a time at bus pace.
class RecordingLine : public BuiltInLine {
public:
    RecordingLine() = default;
    ~RecordingLine() override;
    RecordingLine(const RecordingLine&) = delete;
    RecordingLine& operator=(const RecordingLine&) = delete;

    // Reads the whole recording to play; nullopt, or why it cannot be played
    // (one line). Only while stopped.
    std::optional<std::string> Load(const std::string& path);
    const std::string& Path() const { return path_; }
    // False for a bare stream whose first kCaptureCheckBytes hold no
    // command-byte mark (FF 00): most likely not a SeaTalk capture at all.
    static constexpr std::size_t kCaptureCheckBytes = 64 * 1024;
    bool LooksLikeCapture() const { return looksLikeCapture_; }

    std::string Start() override;
    void DeviceConfigured() override;
    void Stop() override;
    void ReadTaken(std::size_t bytes) override;

    // Playing controls, from any thread.
    void SetSpeed(double factor);
    double Speed() const { return speed_.load(); }
    void SetPaused(bool paused);
    bool Paused() const { return paused_.load(); }
    // Goes on from the first chunk at or after `micros` into the recording.
    void SeekTo(std::uint64_t micros);

    // The recorded time of the chunk played last, since the recording's
    // start: where the statistics take their time from during a replay.
    std::uint64_t PlayedMicros() const { return played_.load(); }
    std::uint64_t DurationMicros() const { return duration_; }
    // The first chunk's time after the recording's start; PlayedMicros
    // counts from it.
    std::uint64_t FirstChunkMicros() const { return chunks_.empty() ? 0 : chunks_.front().micros; }
    std::int64_t StartMicros() const { return startMicros_; }
    // The whole recording has been played.
    bool AtEnd() const { return atEnd_.load(); }

private:
    struct Chunk {
        std::uint64_t micros;
        std::size_t begin;
        std::size_t length;
    };
    void Run();
    // Waits until `due` on the playing clock or a control changes; false when
    // stopping.
    bool WaitUntilDue(std::size_t index);
    // Waits until the control has read all that was written; false when
    // stopping or seeking.
    bool WaitUntilRead();
    enum class WriteResult { Written, Interrupted, Failed };
    WriteResult WriteChunk(const Chunk& chunk);

    std::string path_;
    std::int64_t startMicros_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::vector<Chunk> chunks_;
    std::uint64_t duration_ = 0;
    bool looksLikeCapture_ = true;

    PseudoTerminal pty_;
    std::thread player_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::optional<std::size_t> seekIndex_;
    // Bytes written and not yet read by the control, counted before each
    // write.
    std::int64_t unread_ = 0;
    // The playing clock: recorded time `anchorMicros_` was at `anchor_`.
    std::chrono::steady_clock::time_point anchor_;
    std::uint64_t anchorMicros_ = 0;
    std::atomic<double> speed_{1.0};
    std::atomic<bool> paused_{false};
    std::atomic<std::uint64_t> played_{0};
    std::atomic<bool> atEnd_{false};
};

}  // namespace skerrow
