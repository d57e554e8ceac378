#pragma once

// Writes a range of the log to a text file while the window goes on.
//
// The window's thread reads the range in slices through LogBuffer's public
// interface (the text only grows at its end, so an already appended range
// stays as it is) and hands the slices, with LF line ends, to a writer thread
// that owns the file. The window never waits for the disk; a slow disk only
// slows the saving. The file is written under a temporary name and renamed
// into place once complete, so a failed save never leaves half a file under
// the chosen name.

#include <QObject>
#include <QString>
#include <QTimer>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/log_view/log_buffer.h"

namespace skerrow {

// Turns CR LF, and a lone CR, into LF. Keeps its state between pieces, so a
// CR LF split between two pieces still becomes one LF.
class LfLineEnds {
public:
    void appendTo(std::string_view in, std::string& out);
    // Writes the converted piece to out, which has room for in.size() bytes
    // (the text never grows); returns the bytes written.
    std::size_t convert(std::string_view in, char* out);

private:
    bool afterCr_ = false;
};

class LogSaver : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kDefaultSliceBytes = std::size_t{1} << 20;

    // Saves the bytes [begin, end) of `buffer`, which must stay alive and keep
    // that range until finished() (it may grow meanwhile).
    LogSaver(const LogBuffer& buffer, std::uint64_t begin, std::uint64_t end, QString path,
             QObject* parent = nullptr, std::size_t sliceBytes = kDefaultSliceBytes);
    // A save still running is abandoned; the chosen file is left untouched.
    ~LogSaver() override;

    void start();
    const QString& path() const { return path_; }
    int percent() const;

signals:
    void progressed(int percent);
    // `error` is empty when the whole range is in the file.
    void finished(const QString& error);

private:
    void feed();
    void writeAll();
    void reportEnd();

    const LogBuffer& buffer_;
    const std::uint64_t begin_;
    const std::uint64_t end_;
    const QString path_;
    const std::size_t sliceBytes_;
    std::uint64_t next_;
    LfLineEnds lineEnds_;
    QTimer feedTimer_;
    int reportedPercent_ = -1;

    // Shared with the writer thread.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> pending_;
    bool allRead_ = false;
    bool abandon_ = false;
    bool writerDone_ = false;
    QString error_;
    std::thread writer_;
};

}  // namespace skerrow
