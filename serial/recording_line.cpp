#include "serial/recording_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>

#include "seatalk/recording/recording_reader.h"
#include "seatalk/recording/span_clock.h"
#include "serial/pseudo_terminal.h"
#include "serial/serial_error.h"

namespace skerrow {
namespace {

using Clock = std::chrono::steady_clock;

// A recording held in memory whole: far more than a long trip.
constexpr std::uintmax_t kMostBytes = std::uintmax_t{1} << 30;
// Bus pace for a stream without times: 11 bits a character at 4800 baud.
constexpr double kMicrosPerCharacter = 11.0 * 1e6 / 4800.0;
// A control that has not read everything this long after a write gets the
// next chunk anyway, so that a count gone wrong cannot stop the playing: the
// next chunk may then share a read with the one before. The count stays, so a
// control that was only slow gets a read per chunk again once it caught up.
// Far longer than a busy window (or one under valgrind) takes for a read.
constexpr auto kMostReadWait = std::chrono::seconds(5);

[[noreturn]] void ThrowStartError(const std::string& what) {
    throw SerialError("Cannot play the recording: " + what + ": " + std::strerror(errno) + ".");
}

// A command byte's mark in the marked stream: FF 00 X (FF FF is a data byte FF).
bool HoldsCommandMark(std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
        if (bytes[at] != 0xFF) continue;
        if (bytes[at + 1] == 0x00) return true;
        if (bytes[at + 1] == 0xFF) ++at;
    }
    return false;
}

}  // namespace

RecordingLine::~RecordingLine() {
    Stop();
}

std::optional<std::string> RecordingLine::Load(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return path + ": " + error.message();
    if (size > kMostBytes) return path + ": larger than 1 GB";
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> file(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(size))) {
        return path + ": cannot be read";
    }
    RecordingReader reader;
    reader.Feed(file);
    reader.Finish();
    std::vector<std::uint8_t> bytes;
    std::vector<Chunk> chunks;
    std::int64_t start = 0;
    bool looksLikeCapture = true;
    if (reader.GetKind() == RecordingReader::Kind::Bare) {
        // A character a chunk (FF 00 X and FF FF are one character), at bus pace.
        bytes = reader.TakeBare();
        looksLikeCapture =
            HoldsCommandMark(std::span(bytes).first(std::min(bytes.size(), kCaptureCheckBytes)));
        std::size_t character = 0;
        for (std::size_t at = 0; at < bytes.size(); ++character) {
            std::size_t length = 1;
            if (bytes[at] == 0xFF && at + 1 < bytes.size()) length = bytes[at + 1] == 0x00 ? 3 : 2;
            length = std::min(length, bytes.size() - at);
            chunks.push_back(
                {static_cast<std::uint64_t>(static_cast<double>(character) * kMicrosPerCharacter),
                 at, length});
            at += length;
        }
    } else {
        start = reader.Header() ? reader.Header()->startMicros : 0;
        // Played on a clock that never goes back, so that seeking and the
        // position hold for recordings joined end to end.
        SpanClock clock(start);
        std::string damage;
        while (auto chunk = reader.Next()) {
            const std::optional<std::int64_t> run = clock.RunTime(chunk->offsetMicros);
            if (!run) {
                damage = "the recording is damaged: its spans of times run past the year 2200";
                break;
            }
            chunks.push_back({static_cast<std::uint64_t>(*run), bytes.size(), chunk->bytes.size()});
            bytes.insert(bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
        }
        if (damage.empty() && reader.GetKind() == RecordingReader::Kind::Damaged) {
            damage = reader.Error();
        }
        if (!damage.empty() && chunks.empty()) return path + ": " + damage;
    }
    if (chunks.empty()) return path + ": holds nothing to play";
    path_ = path;
    looksLikeCapture_ = looksLikeCapture;
    startMicros_ = start;
    bytes_ = std::move(bytes);
    chunks_ = std::move(chunks);
    duration_ = chunks_.back().micros - std::min(chunks_.back().micros, chunks_.front().micros);
    return std::nullopt;
}

std::string RecordingLine::Start() {
    Stop();
    if (chunks_.empty()) {
        errno = ENOENT;
        ThrowStartError("no recording chosen");
    }
    std::string error;
    std::optional<PseudoTerminal> pty = PseudoTerminal::Open(O_NONBLOCK, error);
    if (!pty) ThrowStartError(error);
    pty_ = std::move(*pty);
    return pty_.SlavePath();
}

void RecordingLine::DeviceConfigured() {
    if (!pty_.IsOpen()) throw SerialError("The recording is not started.");
    // The recording holds the marked stream already: the slave must not mark again.
    if (!pty_.ClearSlaveParmrk()) ThrowStartError("cannot set the line");
    if (player_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        seekIndex_ = 0;
        unread_ = 0;
    }
    atEnd_ = false;
    player_ = std::thread([this] { Run(); });
}

void RecordingLine::Stop() {
    if (player_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        player_.join();
    }
    pty_.CloseMaster();
}

void RecordingLine::ReadTaken(std::size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        unread_ -= static_cast<std::int64_t>(bytes);
    }
    changed_.notify_all();
}

void RecordingLine::SetSpeed(double factor) {
    if (!(factor > 0)) return;
    {
        std::lock_guard lock(mutex_);
        // The playing clock goes on from where it is, at the new speed.
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double, std::micro>(now - anchor_).count();
        if (!paused_) {
            anchorMicros_ += static_cast<std::uint64_t>(std::max(0.0, elapsed) * speed_.load());
        }
        anchor_ = now;
        speed_ = factor;
    }
    changed_.notify_all();
}

void RecordingLine::SetPaused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        if (paused == paused_) return;
        const auto now = Clock::now();
        if (paused) {
            const double elapsed = std::chrono::duration<double, std::micro>(now - anchor_).count();
            anchorMicros_ += static_cast<std::uint64_t>(std::max(0.0, elapsed) * speed_.load());
        }
        anchor_ = now;
        paused_ = paused;
    }
    changed_.notify_all();
}

void RecordingLine::SeekTo(std::uint64_t micros) {
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t target = chunks_.empty() ? 0 : chunks_.front().micros + micros;
        const auto found = std::lower_bound(
            chunks_.begin(), chunks_.end(), target,
            [](const Chunk& chunk, std::uint64_t time) { return chunk.micros < time; });
        seekIndex_ = static_cast<std::size_t>(found - chunks_.begin());
    }
    changed_.notify_all();
}

void RecordingLine::Run() {
    std::size_t index = 0;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            if (seekIndex_) {
                index = *seekIndex_;
                seekIndex_.reset();
                if (index < chunks_.size()) {
                    anchorMicros_ = chunks_[index].micros;
                    anchor_ = Clock::now();
                    atEnd_ = false;
                }
            }
        }
        if (index >= chunks_.size()) {
            atEnd_ = true;
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || seekIndex_.has_value(); });
            continue;
        }
        // The control reads the chunk before as one read of its own first.
        if (!WaitUntilRead()) continue;
        if (!WaitUntilDue(index)) continue;
        const WriteResult written = WriteChunk(chunks_[index]);
        if (written == WriteResult::Failed) return;  // the line is gone
        if (written == WriteResult::Interrupted) continue;
        played_ = chunks_[index].micros - chunks_.front().micros;
        ++index;
    }
}

bool RecordingLine::WaitUntilDue(std::size_t index) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_ || seekIndex_) return false;
        if (!paused_) {
            const double ahead =
                static_cast<double>(chunks_[index].micros) - static_cast<double>(anchorMicros_);
            const auto due =
                anchor_ + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double, std::micro>(ahead / speed_.load()));
            if (Clock::now() >= due) return true;
            changed_.wait_until(lock, due);
        } else {
            changed_.wait(lock);
        }
    }
}

bool RecordingLine::WaitUntilRead() {
    std::unique_lock lock(mutex_);
    const auto giveUp = Clock::now() + kMostReadWait;
    for (;;) {
        if (stopping_ || seekIndex_) return false;
        if (unread_ <= 0) return true;
        if (changed_.wait_until(lock, giveUp) == std::cv_status::timeout) return true;
    }
}

RecordingLine::WriteResult RecordingLine::WriteChunk(const Chunk& chunk) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return WriteResult::Interrupted;
        unread_ += static_cast<std::int64_t>(chunk.length);
    }
    std::size_t done = 0;
    while (done < chunk.length) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return WriteResult::Interrupted;
        }
        const ssize_t count =
            ::write(pty_.Master(), bytes_.data() + chunk.begin + done, chunk.length - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return WriteResult::Failed;
        pollfd out{pty_.Master(), POLLOUT, 0};
        ::poll(&out, 1, 200);
    }
    return WriteResult::Written;
}

}  // namespace skerrow
