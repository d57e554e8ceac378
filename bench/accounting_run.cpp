/*
 * Replays a seeded, simulated bus through a pseudo-terminal, the serial port, the monitor core and
 * a log, and compares what comes out with a second generator run from the same seed. A writer
 * thread fills the master while the calling thread's event loop reads the slave; one atomic count
 * of raw bytes read both holds the writer back and shows the loop when all has arrived. Each piece
 * goes through one sink into the log, a running record and the checker. The end checks run after
 * the writer is joined and the port closed. Disagreements are collected as text in the result.
 */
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
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#include "app/log_view/log_buffer.h"
#include "app/log_view/spill_file.h"
#include "monitor/monitor_core.h"
#include "seatalk/framing/hex_text.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/marked_stream.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"
#include "serial/linux_serial_port.h"
#include "serial/open_port.h"
#include "serial/pseudo_terminal.h"

namespace skerrow {
namespace {

constexpr std::uint64_t kMb = 1024 * 1024;
// Caps what the checker reports: one lost byte puts every later entry out of step, which could
// mean a message for each.
constexpr std::size_t kMaxProblemsKept = 10;

// The bus at full load: the generator's datagrams in order, back to back,
// until the wire has carried what the simulated time holds.
class FullLoadBus {
public:
    // The budget in characters, rounded down: at 11 bits a character and 4800 baud, 1 s gives 436
    // and a day about 37.7 million.
    FullLoadBus(std::uint64_t seed, std::uint64_t busSeconds)
        : generator_(seed),
          budget_(static_cast<std::uint64_t>(static_cast<double>(busSeconds) /
                                             kBusSecondsPerCharacter)) {}

    // The next datagram, or nullptr when the time is used up. Valid until the
    // next call.
    const BusDatagram* Next() {
        // Tested before a datagram is taken, so the last one may run past the budget: with a
        // budget of 436 and 430 sent, a datagram of 9 still goes out and the count ends at 439.
        // The writer's and the checker's bus overrun alike, so they stay equal.
        if (sent_ >= budget_) return nullptr;
        // A loop, so that a second without datagrams is passed over.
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

// Writes the bus on the master as fast as the slave takes it, but never more
// than kMaxLead bytes ahead of what the control has read. The control reads
// until the port is empty; a writer on another core that keeps refilling the
// port would make that one read, and the memory it takes, as long as the whole
// run, which no port at 4800 baud can do.
class BusWriter {
public:
    static constexpr std::uint64_t kMaxLead = 1024 * 1024;

    BusWriter(int master, const AccountingOptions& options,
              const std::atomic<std::uint64_t>& bytesRead)
        : master_(master), bytesRead_(bytesRead), thread_([this, options] { Run(options); }) {}
    // The thread uses this object's members and must have ended before they go; destroying a
    // joinable std::thread would also end the program.
    ~BusWriter() { Stop(); }

    // Can be called again, as the destructor does: the second call finds nothing to join. The
    // thread sees the flag within one poll timeout or sleep. Stopping before the whole bus is out
    // leaves Done() false.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool Done() const { return done_; }
    bool Failed() const { return failed_; }
    // Counts bytes of the marked stream, so it compares with the raw bytes read, not with
    // wireCharacters.
    std::uint64_t MarkedBytesWritten() const { return written_; }
    // Valid once Done().
    std::uint64_t wireCharacters = 0;
    // Plain integers that the writer thread changes: another thread may read them once it has seen
    // Done() or after Stop() has joined.
    std::uint64_t completeDatagrams = 0;
    std::uint64_t cutDatagrams = 0;

private:
    void Run(const AccountingOptions& options) {
        FullLoadBus bus(options.seed, options.busSeconds);
        std::vector<std::uint8_t> buffer;
        while (const BusDatagram* datagram = bus.Next()) {
            wireCharacters += datagram->bytes.size();
            // Counted apart because a datagram cut short gets no line in the log, so only complete
            // ones are held against the lines.
            ++(datagram->cutShort ? cutDatagrams : completeDatagrams);
            AppendMarkedDatagram(buffer, datagram->bytes);
            // Datagrams are gathered into writes of 16 KB or slightly more, which spares a system
            // call for each.
            if (buffer.size() >= 16384 && !Flush(buffer)) return;
        }
        // Sends the remainder, which may be empty. Done is set after the last write, so whoever
        // sees it also sees the final count of bytes written.
        if (Flush(buffer)) done_ = true;
    }

    // Writes the whole buffer, in as many parts as the terminal takes. False means stopped or
    // failed, and the run then ends with the rest unsent.
    bool Flush(std::vector<std::uint8_t>& buffer) {
        std::size_t offset = 0;
        while (offset < buffer.size()) {
            if (stop_) return false;
            // This thread has already added its earlier writes to written_, so the unsigned
            // difference does not wrap below zero. The test comes before a write, so the lead can
            // exceed the limit by up to one buffer.
            if (written_ - bytesRead_ > kMaxLead) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            // The timeout of 100 ms brings the loop back to the stop flag when the slave is not
            // being read.
            pollfd pfd{master_, POLLOUT, 0};
            if (::poll(&pfd, 1, 100) <= 0) continue;
            const ssize_t n = ::write(master_, buffer.data() + offset, buffer.size() - offset);
            // The master is non-blocking: a full terminal or an interrupted call is tried again,
            // while any other error, or a write of nothing, fails the run.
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
    const std::atomic<std::uint64_t>& bytesRead_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> done_ = false;
    std::atomic<bool> failed_ = false;
    std::atomic<std::uint64_t> written_ = 0;
    // Declared last, since the thread starts while the object is being constructed: the flags and
    // counters above are initialized before Run() can touch them.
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

    // An entry is three characters: two hex digits and a third that is 'f' for a start and
    // something else otherwise. Entries must come whole in one call, as nothing is carried over to
    // the next.
    void Trace(const std::string& text) {
        std::size_t i = 0;
        while (i < text.size()) {
            // Looked for before the length test, because a line break at the end is shorter than
            // an entry.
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
        // Set by Entry() on the last byte of a complete datagram, so the line must come after the
        // trace of that byte.
        if (!lineDue_) {
            Problem("a datagram line with no datagram completed before it: " + text);
            return;
        }
        // The hex stands at the front and "m:" at offsets 30 and 31, with the reading from 32 on;
        // the reading itself is not compared. The length is tested first because compare() throws
        // for an offset past the end.
        if (text.size() < 32 || text.compare(0, dueHex_.size(), dueHex_) != 0 ||
            text.compare(30, 2, "m:") != 0) {
            Problem("datagram line \"" + text + "\" for the datagram " + dueHex_);
        }
        // Cleared after a mismatch too, so that one bad line is reported once.
        lineDue_ = false;
    }

    // Call once, after the last piece. The current datagram is looked at first, since Next() may
    // replace the storage it points into, and Next() also uses up a datagram.
    void Finish() {
        if (lineDue_) Problem("no line for the last datagram " + dueHex_);
        if (current_ && position_ < current_->bytes.size()) {
            Problem("the last datagram was not traced to its end");
        }
        if (expected_.Next() != nullptr)
            Problem("datagrams were sent that never reached the trace");
    }

    void Problem(const std::string& text) {
        // The limit counts messages already in the shared result, so the earliest are the ones
        // kept.
        if (result_.problems.size() < kMaxProblemsKept) result_.problems.push_back(text);
    }

private:
    void Entry(const std::string& entry) {
        ++result_.bytesTraced;
        // True for the first entry and after the last byte of a datagram: this entry must open the
        // next one.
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
        // The mark is wrong either way: missing on the first byte or present on a later one.
        if (entry.compare(0, 2, hex) != 0 || (entry[2] == 'f') != start) {
            Problem("trace entry \"" + entry + "\" where " + hex + (start ? " (start)" : "") +
                    " was sent, after " + std::to_string(result_.bytesTraced - 1) + " bytes");
        }
        // Moves on after a mismatch too, so one altered byte costs one problem, while a lost or
        // extra byte shifts all that follows.
        ++position_;
        if (position_ == current_->bytes.size() && !current_->cutShort) {
            lineDue_ = true;
            dueHex_ =
                HexBytes(current_->bytes, static_cast<std::int16_t>(current_->bytes.size()), " ");
        }
    }

    FullLoadBus expected_;
    AccountingResult& result_;
    // Points into expected_'s storage; null before the first entry and once the bus is used up.
    const BusDatagram* current_ = nullptr;
    std::size_t position_ = 0;
    bool lineDue_ = false;
    std::string dueHex_;
};

// What went into the log, kept compactly to hold the log against at the end:
// a running hash, the number of line breaks, and every 100 000th datagram line
// with its line number.
class AppendRecord {
public:
    // The previous byte is kept between calls, so a CR ending one piece and an LF opening the next
    // count as one break.
    void Appended(std::string_view bytes) {
        for (const char byte : bytes) Add(byte, hash_, previous_, breaks_);
    }
    void DatagramLine(std::size_t line, const std::string& text) {
        // Takes the first line, then the 100 001st and so on, which keeps the record small however
        // long the run.
        if (datagramLines_++ % kSampleEvery == 0) samples_.push_back({line, text});
    }

    // Reads the whole log back, the part in the spill file included.
    void Check(const LogBuffer& log, LogChecker& checker) const {
        // Starts from the same values as the members did, so equal bytes give equal results
        // however the log slices them.
        std::uint64_t hash = kFnvBasis;
        char previous = 0;
        std::uint64_t breaks = 0;
        log.forEachSlice(0, log.size(), kMb, [&](std::string_view slice) {
            for (const char byte : slice) Add(byte, hash, previous, breaks);
            return true;
        });
        if (hash != hash_) checker.Problem("the log read back is not what was appended");
        // Text after the last break is a line as well, even when empty: "a", CR LF, "b" has one
        // break and two lines.
        if (breaks != breaks_ || log.lineCount() != breaks_ + 1) {
            checker.Problem("the log has " + std::to_string(log.lineCount()) + " lines and " +
                            std::to_string(breaks) + " line breaks; " + std::to_string(breaks_) +
                            " breaks were appended");
        }
        for (const auto& [line, text] : samples_) {
            const std::string found = log.line(line);
            if (found != text) {
                checker.Problem("line " + std::to_string(line) + " reads back as \"" + found +
                                "\" instead of \"" + text + "\"");
            }
        }
        // Asked last, so that errors met while reading back above are seen too.
        if (log.spillWriteError() != 0) {
            checker.Problem(std::string("writing the spill file failed: ") +
                            std::strerror(log.spillWriteError()));
        }
        if (log.spillReadError() != 0) {
            checker.Problem(std::string("reading the spill file failed: ") +
                            std::strerror(log.spillReadError()));
        }
    }

private:
    static constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325;
    static constexpr std::uint64_t kFnvPrime = 0x100000001b3;
    static constexpr std::uint64_t kSampleEvery = 100000;

    // FNV-1a, and the log's own rule for line breaks: CR LF, lone CR, lone LF.
    static void Add(char byte, std::uint64_t& hash, char& previous, std::uint64_t& breaks) {
        // Without the cast, a char above 0x7F could be sign-extended and change the upper bits of
        // the hash.
        hash = (hash ^ static_cast<unsigned char>(byte)) * kFnvPrime;
        // An LF right after a CR belongs to the same break: CR LF counts one, LF LF two, CR CR LF
        // two.
        if ((byte == '\r' || byte == '\n') && !(byte == '\n' && previous == '\r')) ++breaks;
        previous = byte;
    }

    std::uint64_t hash_ = kFnvBasis;
    char previous_ = 0;
    std::uint64_t breaks_ = 0;
    std::uint64_t datagramLines_ = 0;
    std::vector<std::pair<std::size_t, std::string>> samples_;
};

// The process's peak resident memory from the kernel's VmHWM entry, rounded up: 1025 kB gives 2.
// It is 0 when the entry cannot be read.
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

// Throws when no pseudo-terminal can be had; without a spill file or an open port it returns
// early, with the problem noted and the counts still zero.
AccountingResult RunAccounting(const AccountingOptions& options) {
    AccountingResult result;
    std::string ptyError;
    std::optional<PseudoTerminal> opened = PseudoTerminal::Open(O_NONBLOCK, ptyError);
    if (!opened) throw std::runtime_error(ptyError + ": " + std::strerror(errno));
    PseudoTerminal& pty = *opened;
    // Whatever port number Open() is given, the slave's path is the answer.
    LinuxSerialPort comm([&pty](std::int16_t) { return pty.SlavePath(); });
    LogBuffer log(LogBuffer::kDefaultChunkSize, options.logMemoryMb * kMb);
    SpillFileOpening spill =
        OpenSpillFile(options.spillDir.empty() ? DefaultSpillBaseDirectory() : options.spillDir);
    if (!spill.file) {
        result.problems.push_back("no spill file for the log: " + spill.problem);
        return result;
    }
    log.setSpillStore(std::move(spill.file));
    LogChecker checker(options, result);
    AppendRecord appended;

    // The log's text, and each piece held against the bus as it was sent.
    class CheckedLog : public PieceSink {
    public:
        CheckedLog(LogBuffer& log, LogChecker& checker, AppendRecord& appended)
            : log_(log), checker_(checker), appended_(appended) {}
        void OnTrace(std::string_view entries) override {
            Append(entries);
            checker_.Trace(std::string(entries));
        }
        void OnLineBreak() override { Append("\r\n"); }
        void OnDatagramLine(const DatagramLine& line) override {
            Append("\r\n");
            text_.clear();
            if (line.hexColumnShown) {
                text_ += line.hexColumn;
                text_ += "m:";
            }
            text_ += line.reading;
            if (!text_.empty()) appended_.DatagramLine(log_.lineCount() - 1, text_);
            Append(text_);
            if (!text_.empty()) checker_.Line(text_);
        }

    private:
        void Append(std::string_view text) {
            // The log and the record must get the same bytes in the same order, or the hash at the
            // end would differ.
            log_.append(text);
            appended_.Appended(text);
        }
        LogBuffer& log_;
        LogChecker& checker_;
        AppendRecord& appended_;
        std::string text_;
    } sink(log, checker, appended);
    // The run as the window has it, its pieces going to the checked log.
    MonitorSetup setup;
    setup.log = false;
    setup.statistics = false;
    setup.lineOutputs = false;
    setup.extraSink = &sink;
    MonitorCore core(setup, TextLocale{});

    std::optional<std::string> lost;
    comm.SetOnDeviceLost([&](const std::string& reason) { lost = reason; });

    // Counts the bytes the port delivers, independently of the pipeline.
    std::atomic<std::uint64_t> rawRead = 0;
    std::uint64_t bytesIn = 0;
    MarkedStreamDecoder marks;
    std::vector<ReceivedByte> decoded;
    comm.SetOnData([&](std::span<const std::uint8_t> chunk) {
        // Raw bytes, marks included, for the writer's lead and the end of the loop; the decoded
        // count below is what is compared with the characters sent.
        rawRead += chunk.size();
        decoded.clear();
        marks.Feed(chunk, decoded);
        bytesIn += decoded.size();
        core.ChunkRead({chunk,
                        std::chrono::duration_cast<BusTime>(
                            std::chrono::steady_clock::now().time_since_epoch()),
                        std::chrono::system_clock::now(),
                        {}});
    });
    if (const auto error = comm.Open({1, BusSettings()})) {
        result.problems.push_back("cannot open the pseudo-terminal: " + error->description);
        return result;
    }
    // The writer's bytes carry their marks already. With PARMRK set the terminal would double each
    // 0xFF, and the bytes read would no longer match the bytes written.
    if (!pty.ClearSlaveParmrk()) {
        result.problems.push_back("cannot clear PARMRK on the pseudo-terminal");
        return result;
    }

    QElapsedTimer clock;
    clock.start();
    // Declared after the terminal and the counter it uses, so on leaving the function it is joined
    // before they go.
    BusWriter writer(pty.Master(), options, rawRead);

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
        // Done is asked first, because the count of bytes written is final only then. This test
        // also precedes the one for a stall, so a finished replay is not taken for a hung one.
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
    // Joins the thread, so its counters can be read below even when the loop ended early; they
    // then hold what was generated up to the stop.
    writer.Stop();
    result.seconds = static_cast<double>(clock.elapsed()) / 1000.0;

    if (writer.Failed()) result.problems.push_back("writing to the pseudo-terminal failed");
    if (lost) result.problems.push_back("the port was lost: " + *lost);

    // Nothing is left to read: after the read that ends its last rest, the
    // control must not keep waking the loop.
    const auto idleFor = [](int ms) {
        // processEvents() returns once nothing is pending, so it is called again until the time is
        // up.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // Twice the read interval lets a timer still running from the last read expire before the
    // wake-ups are counted.
    idleFor(2 * LinuxSerialPort::kDefaultReadIntervalMs);
    const std::size_t wakeUps = comm.WakeUpCount();
    idleFor(100);
    if (comm.WakeUpCount() != wakeUps)
        result.problems.push_back("the idle port kept waking the loop");
    // Closed before the checks, so the port delivers nothing more while the log is read back.
    comm.Close();

    checker.Finish();
    appended.Check(log, checker);
    result.bytesSent = writer.wireCharacters;
    result.bytesIn = bytesIn;
    result.datagramsIn = writer.completeDatagrams;
    result.datagramsCut = writer.cutDatagrams;
    result.logBytes = log.size();
    // Taken after the read-back, so the memory that needs counts towards the allowance as well.
    result.peakRssMb = PeakRssMb();
    // Rounded up, while the spilled size below is rounded down: one byte over 8 MB shows as 9
    // here, and 1.9 MB spilled as 1.
    result.logMemoryMb = (log.memoryUse() + kMb - 1) / kMb;
    result.spilledMb = log.spilledSize() / kMb;

    const auto mismatch = [&](const char* what, std::uint64_t a, std::uint64_t b) {
        if (a != b) {
            result.problems.push_back(std::string(what) + ": " + std::to_string(a) +
                                      " != " + std::to_string(b));
        }
    };
    // Three links of one chain: characters sent, decoded, traced; then complete datagrams against
    // lines. The first pair that differs shows where something was lost or doubled.
    mismatch("bytes sent != bytes in", result.bytesSent, result.bytesIn);
    mismatch("bytes in != bytes traced", result.bytesIn, result.bytesTraced);
    mismatch("datagrams in != lines out", result.datagramsIn, result.linesOut);
    if (result.peakRssMb > options.rssAllowanceMb) {
        result.problems.push_back("peak memory " + std::to_string(result.peakRssMb) +
                                  " MB exceeds the allowance of " +
                                  std::to_string(options.rssAllowanceMb) + " MB");
    }
    return result;
}

std::string SummaryLine(const AccountingResult& result) {
    std::ostringstream line;
    // The seconds are rounded to the nearest whole number: 12.4 gives 12 and 12.5 gives 13.
    line << "bytes_in=" << result.bytesIn << " bytes_traced=" << result.bytesTraced
         << " datagrams_in=" << result.datagramsIn << " lines_out=" << result.linesOut
         << " peak_rss_mb=" << result.peakRssMb
         << " seconds=" << static_cast<std::uint64_t>(result.seconds + 0.5);
    return line.str();
}

}  // namespace skerrow
