#include "web/web_server.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaMethod>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include "web/web_json.h"

namespace skerrow {
namespace {

// Only the page's own files, scripts and WebSocket: nothing inline, nothing
// from elsewhere, not framed by another site.
constexpr char kPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Refused connections waiting to be answered; more are cut at once.
constexpr int kMaxRefusing = 64;
// A refused client that sends nothing gets its answer after this long.
constexpr int kRefusalWaitMilliseconds = 1000;
// How often connections the HTTP server has given up are looked for.
constexpr int kSweepMilliseconds = 1000;

// A fixed answer, for a connection the HTTP server does not take.
QByteArray FixedAnswer(const QByteArray& status, const QByteArray& body) {
    return "HTTP/1.1 " + status +
           "\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Security-Policy: " +
           QByteArray(kPolicy) +
           "\r\n"
           "Connection: close\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

constexpr char kPageProperty[] = "skerrowPage";
constexpr auto kRequestTime = std::chrono::seconds(5);

// A connection that knows when it came and can tell whether anything still
// reads it.
class ServedSocket final : public QTcpSocket {
public:
    using QTcpSocket::QTcpSocket;
    const std::chrono::steady_clock::time_point accepted = std::chrono::steady_clock::now();
    bool Unread() const {
        static const QMetaMethod readyRead = QMetaMethod::fromSignal(&QIODevice::readyRead);
        return !isSignalConnected(readyRead);
    }
};

}  // namespace

const QByteArray WebServer::kContentSecurityPolicy = kPolicy;

LimitedTcpServer::LimitedTcpServer(int limit, QByteArray refusal, QByteArray tooSlow,
                                   QObject* parent)
    : QTcpServer(parent),
      limit_(limit),
      refusal_(std::move(refusal)),
      tooSlow_(std::move(tooSlow)) {
    auto* sweep = new QTimer(this);
    connect(sweep, &QTimer::timeout, this, &LimitedTcpServer::CloseAbandoned);
    sweep->start(kSweepMilliseconds);
}

// The HTTP server keeps a request's bytes until the request is whole, with
// no time limit, and drops every tie to a connection whose request it cannot
// read (bytes that are not HTTP) but leaves it open. A request not whole in
// kRequestSeconds (a header bigger than the buffer, or one sent a byte at a
// time) is answered and closed here, as is a connection nothing reads; a
// page's WebSocket is left be.
void LimitedTcpServer::CloseAbandoned() {
    const auto now = std::chrono::steady_clock::now();
    for (const QPointer<QTcpSocket>& socket : open_) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) continue;
        const auto* served = static_cast<const ServedSocket*>(socket.data());
        if (served->Unread()) {
            socket->abort();
        } else if (!socket->property(kPageProperty).toBool() &&
                   now - served->accepted > kRequestTime) {
            socket->write(tooSlow_);
            socket->disconnectFromHost();
        }
    }
}

void LimitedTcpServer::MarkPage(QTcpSocket* socket) {
    socket->setProperty(kPageProperty, true);
}

int LimitedTcpServer::Open() {
    std::erase_if(open_, [](const QPointer<QTcpSocket>& socket) {
        return !socket || socket->state() == QAbstractSocket::UnconnectedState;
    });
    return static_cast<int>(open_.size());
}

void LimitedTcpServer::incomingConnection(qintptr handle) {
    auto* socket = new ServedSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    socket->setReadBufferSize(kReadBufferBytes);
    if (Open() < limit_) {
        open_.emplace_back(socket);
        addPendingConnection(socket);
        return;
    }
    Refuse(socket);
}

// The answer is a fixed text, so no request is read here: the client's bytes
// are drained first, since a socket closed with unread input is reset and
// the client could lose the answer.
void LimitedTcpServer::Refuse(QTcpSocket* socket) {
    if (refusing_ >= kMaxRefusing) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++refusing_;
    auto answered = std::make_shared<bool>(false);
    const auto answer = [socket, answered, this] {
        socket->readAll();
        if (*answered) return;
        *answered = true;
        socket->write(refusal_);
        socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::readyRead, socket, answer);
    QTimer::singleShot(kRefusalWaitMilliseconds, socket, answer);
    QTimer::singleShot(10 * kRefusalWaitMilliseconds, socket, &QTcpSocket::abort);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this] { --refusing_; });
}

WebServer::WebServer(QObject* parent) : QAbstractHttpServer(parent) {
    const std::pair<const char*, const char*> files[] = {
        {"/", "index.html"},
        {"/style.css", "style.css"},
        {"/app.js", "app.js"},
        {"/chart.js", "chart.js"},
    };
    for (const auto& [path, name] : files) {
        QFile file(QStringLiteral(":/skerrow-web/") + QLatin1String(name));
        file.open(QIODevice::ReadOnly);
        const QString suffix = QString::fromLatin1(name).section('.', -1);
        QByteArray type = suffix == "html"  ? "text/html; charset=utf-8"
                          : suffix == "css" ? "text/css; charset=utf-8"
                                            : "text/javascript; charset=utf-8";
        files_[QString::fromLatin1(path)] = {std::move(type), file.readAll()};
    }
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &WebServer::OnWebSocket);
}

WebServer::~WebServer() {
    // Closing a socket signals its disconnection: not to a half-gone server.
    for (auto& [socket, client] : clients_) socket->disconnect(this);
}

bool WebServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
    tcp_ = new LimitedTcpServer(
        kMaxClients,
        FixedAnswer("503 Service Unavailable", "Too many pages are open: try again later.\n"),
        FixedAnswer("408 Request Timeout", "The request did not come whole in time.\n"), this);
    if (!tcp_->listen(address, port)) {
        error = tcp_->errorString();
        return false;
    }
    bind(tcp_);
    return true;
}

quint16 WebServer::Port() const {
    return tcp_ ? tcp_->serverPort() : 0;
}

// Every answer closes its connection, so that a page holds only its
// WebSocket open: the client limit counts pages.
bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // A WebSocket request is taken up by the base class when this returns
    // true having answered nothing; it hands the connection to OnWebSocket.
    // Elsewhere than /live, false has it answered by missingHandler.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        if (request.url().path() != QStringLiteral("/live")) return false;
        LimitedTcpServer::MarkPage(socket);
        return true;
    }
    Respond(request, socket);
    socket->disconnectFromHost();
    return true;
}

void WebServer::Respond(const QHttpServerRequest& request, QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    if (request.method() != QHttpServerRequest::Method::Get) {
        responder.write(QByteArray("Only GET: this page is read-only.\n"),
                        {{"Content-Type", "text/plain; charset=utf-8"},
                         {"Content-Security-Policy", kContentSecurityPolicy},
                         {"Allow", "GET"},
                         {"Connection", "close"}},
                        QHttpServerResponder::StatusCode::MethodNotAllowed);
        return;
    }
    // The path only picks one of the built-in files: none is read from disk.
    const auto found = files_.find(request.url().path());
    if (found == files_.end()) {
        NotFound(request, socket);
        return;
    }
    responder.write(found->second.body, {{"Content-Type", found->second.type},
                                         {"Content-Security-Policy", kContentSecurityPolicy},
                                         {"X-Content-Type-Options", "nosniff"},
                                         {"Cache-Control", "no-cache"},
                                         {"Connection", "close"}});
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    NotFound(request, socket);
    socket->disconnectFromHost();
}

void WebServer::NotFound(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket)
        .write(QByteArray("Not found.\n"),
               {{"Content-Type", "text/plain; charset=utf-8"},
                {"Content-Security-Policy", kContentSecurityPolicy},
                {"Connection", "close"}},
               QHttpServerResponder::StatusCode::NotFound);
}

void WebServer::OnWebSocket() {
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> owned = nextPendingWebSocketConnection();
        QWebSocket* socket = owned.get();
        socket->setReadBufferSize(kMaxRequestMessage);
        socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(kMaxRequestMessage));
        socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(kMaxRequestMessage));
        Client& client = clients_[socket];
        client.socket = std::move(owned);
        // Queued: a socket may signal its end from inside a send, while the
        // clients are being gone through.
        connect(
            socket, &QWebSocket::disconnected, this, [this, socket] { Forget(socket); },
            Qt::QueuedConnection);
        connect(socket, &QWebSocket::bytesWritten, this, [this, socket] {
            const auto found = clients_.find(socket);
            if (found != clients_.end()) Flush(found->second);
        });
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& message) { Answer(socket, message); });
        Queue(client, OpeningUpdate());
    }
}

void WebServer::Forget(QWebSocket* socket) {
    const auto found = clients_.find(socket);
    if (found == clients_.end()) return;
    // Deleted once the signal that brought us here has returned.
    found->second.socket.release()->deleteLater();
    clients_.erase(found);
}

// A page may ask only for a plotted field's recent history.
void WebServer::Answer(QWebSocket* socket, const QString& message) {
    const auto found = clients_.find(socket);
    HistoryRequest request;
    if (found == clients_.end() || !ParseHistoryRequest(message.toStdString(), request)) return;
    if (!series_.Has(request.series)) return;
    const auto points = series_.History(request.series, request.spanSeconds, latest_.busSeconds);
    Queue(found->second,
          QString::fromStdString(HistoryJson(request.series, request.spanSeconds, points)));
}

QString WebServer::OpeningUpdate() const {
    WebSnapshot opening;
    opening.busSeconds = latest_.busSeconds;
    opening.rows = latest_.rows;
    opening.health = latest_.health;
    opening.wire = latest_.wire;
    opening.newLines.assign(recent_.begin(), recent_.end());
    return QString::fromStdString(UpdateJson(opening, series_.Names()));
}

void WebServer::Send(const WebSnapshot& snapshot) {
    series_.Add(snapshot.newPoints);
    for (const WebLogLine& line : snapshot.newLines) {
        recent_.push_back(line);
        if (recent_.size() > kRecentLines) recent_.pop_front();
    }
    latest_.busSeconds = snapshot.busSeconds;
    latest_.rows = snapshot.rows;
    latest_.health = snapshot.health;
    latest_.wire = snapshot.wire;
    if (clients_.empty()) return;
    const QString message = QString::fromStdString(UpdateJson(snapshot, series_.Names()));
    for (auto& [socket, client] : clients_) Queue(client, message);
}

void WebServer::Queue(Client& client, QString message) {
    client.queue.push_back(std::move(message));
    while (client.queue.size() > kMaxQueuedUpdates) {
        client.queue.pop_front();
        ++dropped_;
    }
    Flush(client);
}

void WebServer::Flush(Client& client) {
    while (!client.queue.empty() && client.socket->bytesToWrite() < kMaxUnsentBytes) {
        client.socket->sendTextMessage(client.queue.front());
        client.queue.pop_front();
    }
}

}  // namespace skerrow
