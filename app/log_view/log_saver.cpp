/*
 * Saves a range of the log with two threads that meet at a short queue. On the saver's own thread
 * a timer runs feed(), which cuts the range into slices, turns their line ends into LF and queues
 * them; on the other, writeAll() takes them off and writes the file. The mutex guards the queue
 * and the end flags, and the condition variable wakes the writer when either changes. When the
 * writer ends, it posts reportEnd() back, which joins the thread and emits the result.
 */
#include "app/log_view/log_saver.h"

#include <QSaveFile>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace skerrow {
namespace {

// Slices waiting for the disk before the reading pauses.
constexpr std::size_t kMaxPendingSlices = 4;
// Reading time per turn of the event loop.
constexpr auto kFeedBudget = std::chrono::milliseconds(8);

}  // namespace

// Grows out by the full input size first, since the conversion never lengthens the text, then cuts
// it back to what was written.
void LfLineEnds::appendTo(std::string_view in, std::string& out) {
    const std::size_t before = out.size();
    out.resize(before + in.size());
    out.resize(before + convert(in, out.data() + before));
}

std::size_t LfLineEnds::convert(std::string_view in, char* out) {
    // Whole runs between CRs at a time: a log has a line break every few
    // dozen bytes, and a byte-by-byte loop was most of the time of a copy.
    const char* from = in.data();
    const char* const end = from + in.size();
    char* to = out;
    if (from == end) return 0;  // a CR LF may still be split around an empty piece
    // The CR that ended the previous piece has already been written as LF, so this LF is its
    // second half: "a\r" then "\nb" gives "a\n" and "b".
    if (afterCr_ && *from == '\n') ++from;
    afterCr_ = false;
    while (from < end) {
        const auto* cr =
            static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(end - from)));
        const char* runEnd = cr ? cr : end;
        const auto run = static_cast<std::size_t>(runEnd - from);
        std::memcpy(to, from, run);
        to += run;
        if (!cr) break;
        *to++ = '\n';
        from = cr + 1;
        if (from == end) {
            afterCr_ = true;
        } else if (*from == '\n') {
            ++from;
        }
    }
    return static_cast<std::size_t>(to - out);
}

LogSaver::LogSaver(const LogBuffer& buffer, std::uint64_t begin, std::uint64_t end, QString path,
                   QObject* parent, std::size_t sliceBytes)
    : QObject(parent),
      buffer_(buffer),
      begin_(std::min(begin, end)),
      end_(end),
      path_(std::move(path)),
      sliceBytes_(std::max<std::size_t>(sliceBytes, 1)),
      next_(begin_) {
    feedTimer_.setInterval(0);
    connect(&feedTimer_, &QTimer::timeout, this, &LogSaver::feed);
}

// The flag is set under the lock so that the writer cannot miss it between testing its condition
// and going to sleep. The join must come before the members the thread uses are destroyed.
LogSaver::~LogSaver() {
    feedTimer_.stop();
    {
        const std::lock_guard lock(mutex_);
        abandon_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
}

// Call it once: assigning over a std::thread that is still joinable ends the program.
void LogSaver::start() {
    writer_ = std::thread([this] { writeAll(); });
    feedTimer_.start();
}

int LogSaver::percent() const {
    if (end_ == begin_) return 100;
    return static_cast<int>((next_ - begin_) * 100 / (end_ - begin_));
}

void LogSaver::feed() {
    const auto deadline = std::chrono::steady_clock::now() + kFeedBudget;
    while (next_ < end_ && std::chrono::steady_clock::now() < deadline) {
        {
            const std::lock_guard lock(mutex_);
            if (writerDone_) break;  // the writer failed; it reports
            if (pending_.size() >= kMaxPendingSlices) break;
        }
        const std::uint64_t to = std::min<std::uint64_t>(end_, next_ + sliceBytes_);
        const std::string raw = buffer_.substr(next_, to);
        std::string converted;
        lineEnds_.appendTo(raw, converted);
        next_ = to;
        {
            const std::lock_guard lock(mutex_);
            pending_.push_back(std::move(converted));
            // Set under the same lock as the last slice, so a writer that finds the queue empty
            // and this flag set knows that nothing more will come.
            allRead_ = next_ >= end_;
        }
        changed_.notify_all();
    }
    if (percent() != reportedPercent_) {
        reportedPercent_ = percent();
        emit progressed(reportedPercent_);
    }
    if (next_ >= end_) {
        feedTimer_.stop();
        // An empty range never enters the loop above, so the flag is set here too; otherwise the
        // writer would wait for ever.
        const std::lock_guard lock(mutex_);
        allRead_ = true;
        changed_.notify_all();
        return;
    }
    // Waiting for the disk: look again a little later instead of spinning.
    const std::lock_guard lock(mutex_);
    feedTimer_.setInterval(pending_.size() >= kMaxPendingSlices ? 5 : 0);
}

void LogSaver::writeAll() {
    QSaveFile file(path_);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) error = file.errorString();
    while (error.isEmpty()) {
        std::string slice;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return abandon_ || allRead_ || !pending_.empty(); });
            if (abandon_) return;         // the unfinished file is discarded
            if (pending_.empty()) break;  // all read and all written
            slice = std::move(pending_.front());
            pending_.pop_front();
        }
        const auto size = static_cast<qint64>(slice.size());
        // A short write counts as a failure. It ends the loop and skips the commit, so the file
        // under the chosen name stays as it was.
        if (file.write(slice.data(), size) != size) error = file.errorString();
    }
    if (error.isEmpty() && !file.commit()) error = file.errorString();
    {
        const std::lock_guard lock(mutex_);
        writerDone_ = true;
        error_ = error;
    }
    // Queued, so that reportEnd() runs on the saver's thread and can join this one.
    QMetaObject::invokeMethod(this, &LogSaver::reportEnd, Qt::QueuedConnection);
}

void LogSaver::reportEnd() {
    feedTimer_.stop();
    if (writer_.joinable()) writer_.join();
    QString error;
    {
        const std::lock_guard lock(mutex_);
        error = error_;
    }
    emit finished(error);
}

}  // namespace skerrow
