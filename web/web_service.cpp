#include "web/web_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <charconv>
#include <future>

#include "web/web_server.h"

namespace skerrow {
namespace {

char applicationName[] = "skerrow-log";
char* applicationArgv[] = {applicationName, nullptr};
int applicationArgc = 1;

constexpr int kSendMilliseconds = 250;

}  // namespace

bool ParseWebAddress(const std::string& where, std::string& address, std::uint16_t& port) {
    const std::size_t colon = where.rfind(':');
    const std::string portText = colon == std::string::npos ? where : where.substr(colon + 1);
    address = colon == std::string::npos ? "" : where.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    }
    unsigned value = 0;
    const auto [end, status] =
        std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (portText.empty() || status != std::errc() || end != portText.data() + portText.size() ||
        value > 65535) {
        return false;
    }
    if (colon != std::string::npos && address.empty()) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

WebService::WebService() = default;

WebService::~WebService() {
    Stop();
}

bool WebService::Start(const std::string& where, std::string& error) {
    std::string addressText;
    std::uint16_t port = 0;
    if (!ParseWebAddress(where, addressText, port)) {
        error = "--web takes PORT or ADDRESS:PORT, not: " + where;
        return false;
    }
    QHostAddress address = QHostAddress::Any;
    if (!addressText.empty() && !address.setAddress(QString::fromStdString(addressText))) {
        error = "--web: not an IP address: " + addressText;
        return false;
    }
    // Qt's sockets and timers want an application object; a program without
    // a window has none otherwise. Its own loop never runs: the server's
    // thread runs one of its own.
    if (!QCoreApplication::instance()) {
        application_ = std::make_unique<QCoreApplication>(applicationArgc, applicationArgv);
    }
    std::promise<std::string> started;
    auto startedFuture = started.get_future();
    thread_.reset(QThread::create([this, address, port, &started] {
        WebServer server;
        QString failure;
        if (!server.Listen(address, port, failure)) {
            started.set_value("cannot serve the web page on " + address.toString().toStdString() +
                              " port " + std::to_string(port) + ": " + failure.toStdString());
            return;
        }
        port_ = server.Port();
        QTimer sender;
        QObject::connect(&sender, &QTimer::timeout, &server,
                         [this, &server] { SendWaiting(server); });
        sender.start(kSendMilliseconds);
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
