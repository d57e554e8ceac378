#include "tools/skerrow_log/device_monitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "app/system_locale.h"
#include "serial/linux_serial_control.h"
#include "serial/open_port.h"
#include "tools/skerrow_log/log_output.h"

namespace skerrow {
namespace {

int signalPipe[2] = {-1, -1};

void OnTerminatingSignal(int signal) {
    const auto byte = static_cast<unsigned char>(signal);
    // Nothing else is safe here; the event loop picks the byte up.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Errors go to standard error instead of message boxes.
class StandardErrorBoxes : public MessageBoxes {
public:
    explicit StandardErrorBoxes(std::ostream& err) : err_(err) {}
    void Show(const std::string& text, const std::string&) override {
        std::string shown = text;
        for (std::size_t pos; (pos = shown.find("\r\n")) != std::string::npos;) {
            shown.replace(pos, 2, "\n");
        }
        err_ << "skerrow-log: error opening port: " << shown << "\n";
    }

private:
    std::ostream& err_;
};

}  // namespace

int MonitorDevice(const CliOptions& options, std::ostream& out, std::ostream& err,
                  std::ostream* record) {
    const std::string path = options.source;
    LinuxSerialControl comm([path](std::int16_t port) -> std::optional<std::string> {
        if (port == 1) return path;
        return std::nullopt;
    });
    StandardErrorBoxes boxes(err);
    PortConfigState portState{.PortWarningShown = true};  // no warning box on the command line
    if (!OpenSeaTalkPort(1, path, comm, portState, boxes)) return 1;

    ReceiveHandler handler;
    handler.decodeContext.locale = SystemTextLocale();
    LogOutput output(out, options.lineFeedOnly);
    int exitCode = 0;

    if (record) {
        comm.SetRawInputTap([record](std::span<const std::uint8_t> chunk) {
            record->write(reinterpret_cast<const char*>(chunk.data()),
                          static_cast<std::streamsize>(chunk.size()));
            record->flush();
        });
    }
    comm.SetOnComm([&] {
        handler.OnComm(comm, options.mode, options.log,
                       [&output](const std::string& text, const std::string& prefix) {
                           output.AddText(text, prefix);
                       });
        output.Flush();
    });
    comm.SetOnDeviceLost([&](const std::string& reason) {
        output.Flush();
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
    comm.SetPortOpen(false);
    output.Flush();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    return exitCode;
}

}  // namespace skerrow
