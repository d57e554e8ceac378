#include "bench/accounting_run.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "app/log_buffer.h"
#include "seatalk/framing/hex_text.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/marked_stream.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"
#include "serial/linux_serial_port.h"
#include "serial/open_port.h"

namespace skerrow {
namespace {

constexpr std::uint64_t kMb = 1024 * 1024;
constexpr std::size_t kMaxProblemsKept = 10;

// The bus at full load: the generator's datagrams in order, back to back,
// until the wire has carried what the simulated time holds.
class FullLoadBus {
public:
    FullLoadBus(std::uint64_t seed, std::uint64_t busSeconds)
        : generator_(seed),
          budget_(static_cast<std::uint64_t>(static_cast<double>(busSeconds) /
                                             kBusSecondsPerCharacter)) {}

    // The next datagram, or nullptr when the time is used up. Valid until the
    // next call.
    const BusDatagram* Next() {
        if (sent_ >= budget_) return nullptr;
        while (index_ >= second_.size()) {
            second_ = generator_.NextSecond();
            index_ = 0;
        }
        const BusDatagram& datagram = second_[index_++];
        sent_ += datagram.bytes.size();
        return &datagram;
    }

private:
    BusGenerator generator_;
    std::uint64_t budget_;
    std::uint64_t sent_ = 0;
    std::vector<BusDatagram> second_;
    std::size_t index_ = 0;
};

// Master side of a pseudo-terminal; the slave is what the control opens.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        char name[128] = {};
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            ::ptsname_r(master_, name, sizeof name) != 0) {
            throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
        }
        slavePath_ = name;
    }
    ~PseudoTerminal() { ::close(master_); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int Master() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }
    // With PARMRK the line discipline would escape every FF written here; the
    // marked stream must reach the control verbatim.
    bool ClearSlaveParmrk() const {
        termios tio{};
        if (::tcgetattr(master_, &tio) != 0) return false;
        tio.c_iflag &= ~static_cast<tcflag_t>(PARMRK);
        return ::tcsetattr(master_, TCSANOW, &tio) == 0;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

// Writes the bus on the master as fast as the slave takes it.
class BusWriter {
public:
    BusWriter(int master, const AccountingOptions& options)
        : master_(master), thread_([this, options] { Run(options); }) {}
    ~BusWriter() { Stop(); }

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool Done() const { return done_; }
    bool Failed() const { return failed_; }
    std::uint64_t MarkedBytesWritten() const { return written_; }
    // Valid once Done().
    std::uint64_t wireCharacters = 0;
    std::uint64_t completeDatagrams = 0;
    std::uint64_t cutDatagrams = 0;

private:
    void Run(const AccountingOptions& options) {
        FullLoadBus bus(options.seed, options.busSeconds);
        std::vector<std::uint8_t> buffer;
        while (const BusDatagram* datagram = bus.Next()) {
            wireCharacters += datagram->bytes.size();
            ++(datagram->cutShort ? cutDatagrams : completeDatagrams);
            AppendMarkedDatagram(buffer, datagram->bytes);
            if (buffer.size() >= 16384 && !Flush(buffer)) return;
        }
        if (Flush(buffer)) done_ = true;
    }

    bool Flush(std::vector<std::uint8_t>& buffer) {
        std::size_t offset = 0;
        while (offset < buffer.size()) {
            if (stop_) return false;
            pollfd pfd{master_, POLLOUT, 0};
            if (::poll(&pfd, 1, 100) <= 0) continue;
            const ssize_t n = ::write(master_, buffer.data() + offset, buffer.size() - offset);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) {
                failed_ = true;
                return false;
            }
            offset += static_cast<std::size_t>(n);
            written_ += static_cast<std::uint64_t>(n);
        }
        buffer.clear();
        return true;
    }

    int master_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> done_ = false;
    std::atomic<bool> failed_ = false;
    std::atomic<std::uint64_t> written_ = 0;
    std::thread thread_;
};

// Reads what the receive path writes to the log and holds it against the bus
// as it was sent: every trace entry must be the next byte sent, marked as a
// start exactly when it opens a datagram, and every complete datagram must be
// followed by its line before the next byte.
class LogChecker {
public:
    LogChecker(const AccountingOptions& options, AccountingResult& result)
        : expected_(options.seed, options.busSeconds), result_(result) {}

    void Trace(const std::string& text) {
        std::size_t i = 0;
        while (i < text.size()) {
            if (text.compare(i, 2, "\r\n") == 0) {
                i += 2;
                continue;
            }
            if (i + 3 > text.size()) {
                Problem("a trace entry is cut off: \"" + text.substr(i) + "\"");
                return;
            }
            Entry(text.substr(i, 3));
            i += 3;
        }
    }

    void Line(const std::string& text) {
        ++result_.linesOut;
        if (!lineDue_) {
            Problem("a datagram line with no datagram completed before it: " + text);
            return;
        }
        if (text.size() < 32 || text.compare(0, dueHex_.size(), dueHex_) != 0 ||
            text.compare(30, 2, "m:") != 0) {
            Problem("datagram line \"" + text + "\" for the datagram " + dueHex_);
        }
        lineDue_ = false;
    }

    void Finish() {
        if (lineDue_) Problem("no line for the last datagram " + dueHex_);
        if (current_ && position_ < current_->bytes.size()) {
            Problem("the last datagram was not traced to its end");
        }
        if (expected_.Next() != nullptr)
            Problem("datagrams were sent that never reached the trace");
    }

    void Problem(const std::string& text) {
        if (result_.problems.size() < kMaxProblemsKept) result_.problems.push_back(text);
    }

private:
    void Entry(const std::string& entry) {
        ++result_.bytesTraced;
        if (!current_ || position_ == current_->bytes.size()) {
            if (lineDue_) {
                Problem("no line for the datagram " + dueHex_);
                lineDue_ = false;
            }
            current_ = expected_.Next();
            position_ = 0;
            if (!current_) {
                Problem("more bytes traced than sent");
                return;
            }
        }
        const std::uint8_t sent = current_->bytes[position_];
        const std::string hex = HexBytes(std::span(&sent, 1), 1, "");
        const bool start = position_ == 0;
        if (entry.compare(0, 2, hex) != 0 || (entry[2] == 'f') != start) {
            Problem("trace entry \"" + entry + "\" where " + hex + (start ? " (start)" : "") +
                    " was sent, after " + std::to_string(result_.bytesTraced - 1) + " bytes");
        }
        ++position_;
        if (position_ == current_->bytes.size() && !current_->cutShort) {
            lineDue_ = true;
            dueHex_ =
                HexBytes(current_->bytes, static_cast<std::int16_t>(current_->bytes.size()), " ");
        }
    }

    FullLoadBus expected_;
    AccountingResult& result_;
    const BusDatagram* current_ = nullptr;
    std::size_t position_ = 0;
    bool lineDue_ = false;
    std::string dueHex_;
};

std::uint64_t PeakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            std::uint64_t kb = 0;
            status >> kb;
            return (kb + 1023) / 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace

AccountingResult RunAccounting(const AccountingOptions& options) {
    AccountingResult result;
    PseudoTerminal pty;
    LinuxSerialPort comm([&pty](std::int16_t) { return pty.SlavePath(); });
    LogBuffer log;
    LogChecker checker(options, result);

    // The log's text, and each piece held against the bus as it was sent.
    class CheckedLog : public PieceSink {
    public:
        CheckedLog(LogBuffer& log, LogChecker& checker) : log_(log), checker_(checker) {}
        void OnTrace(std::string_view entries) override {
            text_.OnTrace(entries);
            checker_.Trace(std::string(entries));
            Flush();
        }
        void OnLineBreak() override {
            text_.OnLineBreak();
            Flush();
        }
        void OnDatagramLine(const DatagramLine& line) override {
            text_.OnDatagramLine(line);
            checker_.Line(std::string(line.hexColumn) + "m:" + std::string(line.reading));
            Flush();
        }

    private:
        void Flush() {
            log_.append(text_.Text());
            text_.Text().clear();
        }
        LogBuffer& log_;
        LogChecker& checker_;
        LogTextWriter text_;
    } sink(log, checker);
    ReceivePipeline pipeline(sink, TextLocale{}, EventGrouping::PerRead);

    std::optional<std::string> lost;
    comm.SetOnDeviceLost([&](const std::string& reason) { lost = reason; });

    // Counts the bytes the port delivers, independently of the pipeline.
    std::uint64_t rawRead = 0;
    std::uint64_t bytesIn = 0;
    MarkedStreamDecoder marks;
    std::vector<ReceivedByte> decoded;
    comm.SetOnData([&](std::span<const std::uint8_t> chunk) {
        rawRead += chunk.size();
        decoded.clear();
        marks.Feed(chunk, decoded);
        bytesIn += decoded.size();
        pipeline.Feed(chunk);
    });
    if (const auto error = comm.Open({1, BusSettings()})) {
        result.problems.push_back("cannot open the pseudo-terminal: " + error->description);
        return result;
    }
    if (!pty.ClearSlaveParmrk()) {
        result.problems.push_back("cannot clear PARMRK on the pseudo-terminal");
        return result;
    }

    QElapsedTimer clock;
    clock.start();
    BusWriter writer(pty.Master(), options);

    // Runs the event loop until every byte written has been read, the writer
    // failed, the port was lost, or nothing moved for too long.
    QEventLoop loop;
    QTimer tick;
    std::uint64_t lastRead = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (rawRead != lastRead) {
            lastRead = rawRead;
            sinceProgress.restart();
        }
        if (writer.Done() && rawRead == writer.MarkedBytesWritten()) {
            loop.quit();
        } else if (writer.Failed() || lost) {
            loop.quit();
        } else if (sinceProgress.elapsed() > options.stallSeconds * 1000) {
            result.problems.push_back("the replay made no progress for " +
                                      std::to_string(options.stallSeconds) + " s");
            loop.quit();
        }
    });
    tick.start(10);
    loop.exec();
    tick.stop();
    writer.Stop();
    result.seconds = static_cast<double>(clock.elapsed()) / 1000.0;

    if (writer.Failed()) result.problems.push_back("writing to the pseudo-terminal failed");
    if (lost) result.problems.push_back("the port was lost: " + *lost);

    // Nothing is left to read: the control must not keep waking the loop.
    const std::size_t wakeUps = comm.WakeUpCount();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (comm.WakeUpCount() != wakeUps)
        result.problems.push_back("the idle port kept waking the loop");
    comm.Close();

    checker.Finish();
    result.bytesSent = writer.wireCharacters;
    result.bytesIn = bytesIn;
    result.datagramsIn = writer.completeDatagrams;
    result.datagramsCut = writer.cutDatagrams;
    result.logBytes = log.size();
    result.peakRssMb = PeakRssMb();
    const std::uint64_t footprint = log.size() + std::uint64_t{4} * log.lineCount();
    result.logFootprintMb = (footprint + kMb - 1) / kMb;

    const auto mismatch = [&](const char* what, std::uint64_t a, std::uint64_t b) {
        if (a != b) {
            result.problems.push_back(std::string(what) + ": " + std::to_string(a) +
                                      " != " + std::to_string(b));
        }
    };
    mismatch("bytes sent != bytes in", result.bytesSent, result.bytesIn);
    mismatch("bytes in != bytes traced", result.bytesIn, result.bytesTraced);
    mismatch("datagrams in != lines out", result.datagramsIn, result.linesOut);
    if (result.peakRssMb > result.logFootprintMb + options.rssAllowanceMb) {
        result.problems.push_back("peak memory " + std::to_string(result.peakRssMb) +
                                  " MB exceeds the log's " + std::to_string(result.logFootprintMb) +
                                  " MB by more than " + std::to_string(options.rssAllowanceMb) +
                                  " MB");
    }
    return result;
}

std::string SummaryLine(const AccountingResult& result) {
    std::ostringstream line;
    line << "bytes_in=" << result.bytesIn << " bytes_traced=" << result.bytesTraced
         << " datagrams_in=" << result.datagramsIn << " lines_out=" << result.linesOut
         << " peak_rss_mb=" << result.peakRssMb
         << " seconds=" << static_cast<std::uint64_t>(result.seconds + 0.5);
    return line.str();
}

}  // namespace skerrow
