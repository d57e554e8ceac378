#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "seatalk/export/field_catalogue.h"
#include "seatalk/series/series_set.h"

namespace skerrow {

// A recording read into the series of some fields on a thread of its own, as
// fast as the receive pipeline goes; the window takes the result once done.
// Ended early (and waited for) when dropped.
class RecordingReading {
public:
    struct Result {
        std::unique_ptr<SeriesSet> series;
        std::string error;  // empty when the file was read whole
    };

    RecordingReading(std::string path, std::vector<FieldColumn> fields, double bareStartSeconds,
                     std::size_t capacity);
    ~RecordingReading();
    RecordingReading(const RecordingReading&) = delete;
    RecordingReading& operator=(const RecordingReading&) = delete;

    // The result once the reading is done, once; nullopt before.
    std::optional<Result> Take();
    // Waits until it is done.
    void Wait();

private:
    void Run(std::string path, std::vector<FieldColumn> fields, double bareStartSeconds,
             std::size_t capacity);

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::optional<Result> result_;
    std::thread thread_;
};

}  // namespace skerrow
