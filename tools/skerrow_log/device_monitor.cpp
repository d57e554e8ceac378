#include "tools/skerrow_log/device_monitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "locale/system_locale.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "serial/linux_serial_port.h"
#include "serial/open_port.h"
#include "tools/skerrow_log/text_output.h"

namespace skerrow {
namespace {

int signalPipe[2] = {-1, -1};

void OnTerminatingSignal(int signal) {
    const auto byte = static_cast<unsigned char>(signal);
    // Nothing else is safe here; the event loop picks the byte up.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

int MonitorDevice(const CliOptions& options, std::ostream& err, std::ostream* record,
                  OutputSink& writer) {
    const std::string path = options.source;
    LinuxSerialPort port([path](std::int16_t number) -> std::optional<std::string> {
        if (number == 1) return path;
        return std::nullopt;
    });
    if (const auto error = port.Open({1, BusSettings()})) {
        err << "skerrow-log: cannot open " << path << ": " << error->description << "\n";
        return 1;
    }

    ReceivePipeline pipeline(writer, SystemTextLocale(), EventGrouping::PerRead);
    pipeline.SetMode(options.mode);
    pipeline.SetLogOptions(options.log);
    TextOutput output(STDOUT_FILENO);
    int exitCode = 0;

    port.SetOnData([&](std::span<const std::uint8_t> chunk) {
        if (record) {
            record->write(reinterpret_cast<const char*>(chunk.data()),
                          static_cast<std::streamsize>(chunk.size()));
            record->flush();
        }
        pipeline.Feed(chunk);
        if (!output.Write(writer.Text())) {
            err << "skerrow-log: cannot write the log to standard output: " << std::strerror(errno)
                << "\n";
            exitCode = 1;
            QCoreApplication::exit(1);
        }
    });
    port.SetOnDeviceLost([&](const std::string& reason) {
        err << "\nskerrow-log: lost " << path << ": " << reason << "\n";
        exitCode = 1;
        QCoreApplication::exit(1);
    });

    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        err << "skerrow-log: cannot watch for signals\n";
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        unsigned char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    QCoreApplication::exec();

    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    port.Close();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    return exitCode;
}

}  // namespace skerrow
