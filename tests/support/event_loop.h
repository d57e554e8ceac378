#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace skerrow::testing {

// Processes Qt events until `done` holds or the deadline passes; returns
// whether it holds. Only bounds the wait: a passing test returns as soon as
// the condition is met, so the bound is generous enough for valgrind.
inline bool ProcessEventsUntil(const std::function<bool()>& done, int deadlineMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > deadlineMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Processes Qt events for a while, whatever happens.
inline void ProcessEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

}  // namespace skerrow::testing
