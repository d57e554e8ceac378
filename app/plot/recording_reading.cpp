/*
 * Reads a recording in the background: the constructor starts a thread on Run, which feeds the
 * file piece by piece to a RecordingSeries working on a SeriesSet. The finished Result goes into
 * result_ under mutex_, where Take picks it up; stop_ ends the reading between two pieces.
 */
#include "app/plot/recording_reading.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "seatalk/series/recording_series.h"

namespace skerrow {
namespace {

constexpr std::size_t kPieceBytes = 1 << 20;

}  // namespace

// thread_ is declared last in the class, so stop_, mutex_ and result_ exist before Run can touch
// them.
RecordingReading::RecordingReading(std::string path, std::vector<FieldColumn> fields,
                                   double bareStartSeconds, std::size_t capacity)
    : thread_([this, path = std::move(path), fields = std::move(fields), bareStartSeconds,
               capacity]() mutable {
          Run(std::move(path), std::move(fields), bareStartSeconds, capacity);
      }) {}

RecordingReading::~RecordingReading() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void RecordingReading::Run(std::string path, std::vector<FieldColumn> fields,
                           double bareStartSeconds, std::size_t capacity) {
    Result result;
    result.series = std::make_unique<SeriesSet>(capacity);
    for (const FieldColumn& field : fields) result.series->AddField(field);
    RecordingSeries reader(*result.series, bareStartSeconds);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        result.error = "cannot read " + path + ": " + std::strerror(errno);
    } else {
        std::vector<std::uint8_t> piece(kPieceBytes);
        while (!stop_ && reader.Error().empty()) {
            file.read(reinterpret_cast<char*>(piece.data()),
                      static_cast<std::streamsize>(piece.size()));
            const auto got = static_cast<std::size_t>(file.gcount());
            // A short last piece is still fed; the read after it yields 0 bytes and ends the loop.
            if (got == 0) break;
            reader.Feed(std::span<const std::uint8_t>(piece).first(got));
        }
        // Reaching the end sets eofbit and failbit but not badbit, so bad() singles out a real
        // read error, which then wins over the reader's own.
        if (file.bad()) result.error = "cannot read " + path;
        reader.Finish();
        if (result.error.empty()) result.error = reader.Error();
    }
    const std::lock_guard lock(mutex_);
    result_ = std::move(result);
}

std::optional<RecordingReading::Result> RecordingReading::Take() {
    const std::lock_guard lock(mutex_);
    std::optional<Result> taken = std::move(result_);
    // A moved-from optional still holds a value; without the reset a second Take would hand out an
    // emptied Result.
    result_.reset();
    return taken;
}

void RecordingReading::Wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace skerrow
