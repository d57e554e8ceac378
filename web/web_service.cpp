#include "web/web_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <future>

#include "web/web_server.h"

namespace skerrow {
namespace {

char applicationName[] = "skerrow-log";
char* applicationArgv[] = {applicationName, nullptr};
int applicationArgc = 1;

}  // namespace

WebService::WebService() = default;

WebService::~WebService() {
    Stop();
}

bool WebService::Start(const std::string& addressText, std::uint16_t port, std::string& error,
                       std::chrono::milliseconds sendInterval) {
    QHostAddress address = QHostAddress::Any;
    if (!addressText.empty() && !address.setAddress(QString::fromStdString(addressText))) {
        error = "cannot serve the web page on " + addressText + ": not an IP address";
        return false;
    }
    // Qt's sockets and timers want an application object; a program without
    // a window has none otherwise. Its own loop never runs: the server's
    // thread runs one of its own.
    if (!QCoreApplication::instance()) {
        application_ = std::make_unique<QCoreApplication>(applicationArgc, applicationArgv);
    }
    // The library warns on stderr about every WebSocket request for another
    // path, which anyone on the network can send: they get a 404, and the
    // log stays the user's.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.httpserver.warning=false"));
    std::promise<std::string> started;
    auto startedFuture = started.get_future();
    thread_.reset(QThread::create([this, address, addressText, port, sendInterval, &started] {
        WebServer server;
        QString failure;
        if (!server.Listen(address, port, failure)) {
            // Every address is the usual case, and no address to name.
            const std::string where =
                addressText.empty() ? "" : " " + address.toString().toStdString();
            started.set_value("cannot serve the web page on" + where + " TCP port " +
                              std::to_string(port) + ": " + failure.toStdString());
            return;
        }
        port_ = server.Port();
        QTimer sender;
        QObject::connect(&sender, &QTimer::timeout, &server, [this, &server] {
            SendWaiting(server);
            pages_ = server.Pages();
            dropped_ = server.DroppedUpdates();
        });
        sender.start(sendInterval);
        QEventLoop loop;
        // Told only once the loop runs, so that a Stop right after Start
        // cannot come before it and be lost.
        QTimer::singleShot(0, &loop, [&started] { started.set_value(""); });
        loop.exec();
    }));
    thread_->start();
    error = startedFuture.get();
    if (!error.empty()) {
        thread_->wait();
        thread_.reset();
        return false;
    }
    return true;
}

void WebService::Publish(WebSnapshot snapshot) {
    const std::lock_guard lock(mutex_);
    if (!waiting_) {
        waiting_ = std::make_unique<WebSnapshot>(std::move(snapshot));
        return;
    }
    // The newest overview, and the lines and points of both, the newest kept.
    WebSnapshot& merged = *waiting_;
    merged.busSeconds = snapshot.busSeconds;
    merged.rows = std::move(snapshot.rows);
    merged.health = std::move(snapshot.health);
    merged.wire = std::move(snapshot.wire);
    const auto keepNewest = [](auto& kept, auto& more, std::size_t limit) {
        kept.insert(kept.end(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
        if (kept.size() > limit) {
            kept.erase(kept.begin(),
                       kept.begin() + static_cast<std::ptrdiff_t>(kept.size() - limit));
        }
    };
    keepNewest(merged.newLines, snapshot.newLines, kMaxWaitingLines);
    keepNewest(merged.newPoints, snapshot.newPoints, kMaxWaitingPoints);
}

void WebService::SendWaiting(WebServer& server) {
    std::unique_ptr<WebSnapshot> snapshot;
    {
        const std::lock_guard lock(mutex_);
        snapshot = std::move(waiting_);
    }
    if (snapshot) server.Send(*snapshot);
}

void WebService::Stop() {
    if (!thread_) return;
    thread_->quit();
    thread_->wait();
    thread_.reset();
}

}  // namespace skerrow
