#pragma once

// SIGTERM, SIGINT and SIGHUP end the window's event loop, so that the program
// ends as on a normal close: the log's file is removed and a recording closed,
// instead of staying behind until the next start. The handler only writes a
// byte to a socket; the event loop reads it and quits.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace skerrow {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; a second instance is not allowed.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // The signal that ended the loop, 0 while none has.
    int Received() const { return received_; }

private:
    void OnSignal();

    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    int received_ = 0;
};

}  // namespace skerrow
