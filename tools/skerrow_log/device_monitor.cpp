#include "tools/skerrow_log/device_monitor.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "locale/system_locale.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "serial/device_holders.h"
#include "serial/linux_serial_port.h"
#include "serial/open_port.h"
#include "tools/skerrow_log/output_queue.h"
#include "tools/skerrow_log/tool_sinks.h"

namespace skerrow {
namespace {

volatile std::sig_atomic_t statsWanted = 0;

void OnStatsSignal(int) {
    statsWanted = 1;
}

}  // namespace

int MonitorDevice(const CliOptions& options, std::ostream& err, RecordFile* record,
                  ToolSinks& sinks, const SignalWatch& stopSignals) {
    const std::string path = options.source;
    LinuxSerialPort port([path](std::int16_t number) -> std::optional<std::string> {
        if (number == 1) return path;
        return std::nullopt;
    });
    if (stopSignals.Received()) return 0;
    // Programs that take no lock can hold the port open and read the bus
    // before this one does; the user needs to know which.
    const std::string holders = HoldersText(OtherHoldersOf(path));
    if (const auto error = port.Open({1, BusSettings()})) {
        err << "skerrow-log: cannot open " << path << ": " << error->description;
        if (!holders.empty()) err << " It is also open in: " << holders << ".";
        err << "\n";
        return 1;
    }
    if (!holders.empty()) {
        err << "skerrow-log: warning: " << path << " is also open in: " << holders
            << "; bytes that program reads never reach this log\n";
    }

    const BusTime recordStart = SteadyNow();
    if (record && !record->Begin({std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count(),
                                  path, port.DriverName()})) {
        err << "skerrow-log: " << record->Message() << "\n";
        return 1;
    }

    ReceivePipeline pipeline(sinks.Sink(), SystemTextLocale(), EventGrouping::PerRead);
    pipeline.SetMode(options.mode);
    pipeline.SetLogOptions(options.log);
    OutputQueue output(STDOUT_FILENO);
    QSocketNotifier outputReady(STDOUT_FILENO, QSocketNotifier::Write);
    outputReady.setEnabled(false);
    int exitCode = 0;

    const auto outputFailed = [&] {
        err << "skerrow-log: cannot write the log to standard output: " << std::strerror(errno)
            << "\n";
        exitCode = 1;
        QCoreApplication::exit(1);
    };
    QObject::connect(&outputReady, &QSocketNotifier::activated, [&] {
        if (!output.Flush()) return outputFailed();
        outputReady.setEnabled(output.Pending());
    });

    port.SetOnData([&](std::span<const std::uint8_t> chunk) {
        if (exitCode != 0) return;
        const BusTime arrived = SteadyNow();
        if (record && !record->Write(static_cast<std::uint64_t>(
                                         std::chrono::duration_cast<std::chrono::microseconds>(
                                             arrived - recordStart)
                                             .count()),
                                     chunk)) {
            err << "skerrow-log: " << record->Message() << "\n";
            exitCode = 1;
            QCoreApplication::exit(1);
            return;
        }
        sinks.SetTimes(arrived, std::chrono::system_clock::now());
        pipeline.Feed(chunk);
        if (!output.Append(sinks.Text())) return outputFailed();
        outputReady.setEnabled(output.Pending());
    });
    port.SetOnDeviceLost([&](const std::string& reason) {
        err << "\nskerrow-log: lost " << path << ": " << reason << "\n";
        exitCode = 1;
        QCoreApplication::exit(1);
    });

    QSocketNotifier signalNotifier(stopSignals.Fd(), QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated,
                     [&] { QCoreApplication::exit(0); });

    // SIGUSR1 asks for the overview on standard error while the run goes on;
    // the handler only sets a flag, looked at a few times a second.
    QTimer statsTimer;
    if (options.stats) {
        struct sigaction action {};
        action.sa_handler = OnStatsSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, nullptr);
        QObject::connect(&statsTimer, &QTimer::timeout, [&] {
            if (!statsWanted) return;
            statsWanted = 0;
            err << sinks.StatsText(SteadyNow()) << std::flush;
        });
        statsTimer.start(200);
    }

    // A signal that came while the port was being opened ends the run at once.
    if (!stopSignals.Received()) QCoreApplication::exec();

    port.Close();
    if (options.stats) err << sinks.StatsText(SteadyNow()) << std::flush;
    outputReady.setEnabled(false);
    output.Abandon();
    if (output.DroppedBytes() > 0) {
        err << "skerrow-log: standard output did not keep up; " << output.DroppedBytes()
            << " bytes of log text were dropped\n";
        if (exitCode == 0) exitCode = 1;
    }
    return exitCode;
}

}  // namespace skerrow
