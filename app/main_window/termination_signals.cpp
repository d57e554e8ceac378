/*
 * Carries a signal out of handler context into Qt's event loop through a non-blocking socket pair:
 * Handle writes the signal's number to one end, and the notifier on the other end calls OnSignal.
 */
#include "app/main_window/termination_signals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <cerrno>

namespace skerrow {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};
int gWriteFd = -1;

// Runs in signal context, where write is allowed but most calls are not. errno is put back so that
// the interrupted code does not find it changed.
void Handle(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(gWriteFd, &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) return;
    gWriteFd = fds_[0];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnSignal(); });
    struct sigaction action {};
    action.sa_handler = Handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (fds_[0] < 0) return;
    // The default actions come back before the descriptors go, so that no later signal reaches
    // Handle and writes to a closed or reused one.
    for (const int signal : kSignals) ::signal(signal, SIG_DFL);
    gWriteFd = -1;
    notifier_.reset();
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void TerminationSignals::OnSignal() {
    unsigned char byte = 0;
    while (::read(fds_[1], &byte, 1) == 1) received_ = byte;
    // exit, not quit: nothing may ask the user whether to close first.
    if (received_ != 0) QCoreApplication::exit(0);
}

}  // namespace skerrow
