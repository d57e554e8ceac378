#include "tools/skerrow_log/device_monitor.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "locale/system_locale.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "serial/adapter_notes.h"
#include "serial/device_holders.h"
#include "serial/device_scan.h"
#include "serial/linux_serial_port.h"
#include "serial/open_port.h"
#include "serial/serial_error.h"
#include "serial/tty_device.h"
#include "tools/skerrow_log/output_queue.h"
#include "tools/skerrow_log/tool_sinks.h"

namespace skerrow {
namespace {

volatile std::sig_atomic_t statsWanted = 0;

void OnStatsSignal(int) {
    statsWanted = 1;
}

using Clock = std::chrono::steady_clock;

// Between two reads the device is left alone this long, as the window's port
// does: what arrived meanwhile comes in one read.
constexpr auto kReadInterval = std::chrono::milliseconds(LinuxSerialPort::kDefaultReadIntervalMs);
// How often a wanted overview is looked for while nothing else wakes the loop.
constexpr int kStatsLookMs = 200;

// Milliseconds from now until `until`, rounded up, at least 0.
int MillisUntil(Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

int MonitorDevice(const CliOptions& options, std::ostream& err, RecordFile* record,
                  ToolSinks& sinks, const SignalWatch& stopSignals) {
    const std::string path = options.source;
    if (stopSignals.Received()) return 0;
    // Programs that take no lock can hold the port open and read the bus
    // before this one does; the user needs to know which.
    const std::string holders = HoldersText(OtherHoldersOf(path));
    TtyDevice device;
    try {
        device.Open(path);
        device.Configure(BusSettings());
    } catch (const SerialError& error) {
        err << "skerrow-log: cannot open " << path << ": " << error.what();
        if (!holders.empty()) err << " It is also open in: " << holders << ".";
        err << "\n";
        return 1;
    }
    const std::string driver = DriverOfDevice(path);
    if (WantsLowLatency(driver)) device.RequestLowLatency();
    if (!holders.empty()) {
        err << "skerrow-log: warning: " << path << " is also open in: " << holders
            << "; bytes that program reads never reach this log\n";
    }

    const BusTime recordStart = SteadyNow();
    if (record && !record->Begin({std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count(),
                                  path, driver})) {
        err << "skerrow-log: " << record->Message() << "\n";
        return 1;
    }

    ReceivePipeline pipeline(sinks.Sink(), SystemTextLocale(), EventGrouping::PerRead);
    pipeline.SetMode(options.mode);
    pipeline.SetLogOptions(options.log);
    OutputQueue output(STDOUT_FILENO);
    int exitCode = 0;

    const auto outputFailed = [&] {
        err << "skerrow-log: cannot write the log to standard output: " << std::strerror(errno)
            << "\n";
        exitCode = 1;
    };
    // False when the run must end.
    const auto received = [&](std::span<const std::uint8_t> chunk) {
        const BusTime arrived = SteadyNow();
        if (record && !record->Write(static_cast<std::uint64_t>(
                                         std::chrono::duration_cast<std::chrono::microseconds>(
                                             arrived - recordStart)
                                             .count()),
                                     chunk)) {
            err << "skerrow-log: " << record->Message() << "\n";
            exitCode = 1;
            return false;
        }
        sinks.SetTimes(arrived, std::chrono::system_clock::now());
        pipeline.Feed(chunk);
        if (!output.Append(sinks.Text())) {
            outputFailed();
            return false;
        }
        return true;
    };

    // SIGUSR1 asks for the overview on standard error while the run goes on;
    // the handler only sets a flag, looked at whenever the loop wakes and a
    // few times a second.
    if (options.stats) {
        struct sigaction action {};
        action.sa_handler = OnStatsSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, nullptr);
    }

    // One thread, one poll: the stop signals, standard output while text
    // waits for it, and the device unless the loop rests after a read. When
    // the rest ends the device is read straight away, so a busy bus costs one
    // wake-up per read interval.
    bool resting = false;
    Clock::time_point restUntil;
    bool readNow = false;
    while (!stopSignals.Received() && exitCode == 0) {
        if (readNow) {
            readNow = false;
            const ReadOutcome outcome = device.ReadAvailable();
            // What was read before the device went away still counts.
            if (!outcome.bytes.empty() && !received(outcome.bytes)) break;
            if (LinuxSerialPort::RestsAfter(outcome.bytes.size())) {
                resting = true;
                restUntil = Clock::now() + kReadInterval;
            }
            if (outcome.lostReason) {
                err << "\nskerrow-log: lost " << path << ": " << *outcome.lostReason << "\n";
                exitCode = 1;
                break;
            }
            continue;
        }
        // A descriptor of -1 is not watched: an idle standard output that is
        // a closed pipe would report POLLERR at every turn.
        pollfd fds[3] = {{stopSignals.Fd(), POLLIN, 0},
                         {output.Pending() ? STDOUT_FILENO : -1, POLLOUT, 0},
                         {resting ? -1 : device.Fd(), POLLIN, 0}};
        int timeout = resting ? MillisUntil(restUntil) : -1;
        if (options.stats && (timeout < 0 || timeout > kStatsLookMs)) timeout = kStatsLookMs;
        if (options.webPort && (timeout < 0 || timeout > kStatsLookMs)) timeout = kStatsLookMs;
        const int ready = ::poll(fds, 3, timeout);
        sinks.TickWeb(SteadyNow());
        if (ready < 0 && errno != EINTR) {
            err << "skerrow-log: cannot wait for " << path << ": " << std::strerror(errno) << "\n";
            exitCode = 1;
            break;
        }
        if (options.stats && statsWanted) {
            statsWanted = 0;
            err << sinks.StatsText(SteadyNow()) << std::flush;
        }
        if (ready > 0 && fds[1].revents != 0 && !output.Flush()) {
            outputFailed();
            break;
        }
        if (resting && Clock::now() >= restUntil) {
            resting = false;
            readNow = true;
        }
        if (ready > 0 && fds[2].revents != 0) readNow = true;
    }

    device.Close();
    if (options.stats) err << sinks.StatsText(SteadyNow()) << std::flush;
    output.Abandon();
    if (output.DroppedBytes() > 0) {
        err << "skerrow-log: standard output did not keep up; " << output.DroppedBytes()
            << " bytes of log text were dropped\n";
        if (exitCode == 0) exitCode = 1;
    }
    return exitCode;
}

}  // namespace skerrow
