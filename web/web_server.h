#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "web/series_store.h"
#include "web/web_snapshot.h"

class QTcpSocket;
class QWebSocket;

namespace skerrow {

// Accepts at most `limit` connections open at once; the next one is answered
// "503 Service Unavailable" and closed. Closes connections the HTTP server
// cannot serve.
class LimitedTcpServer final : public QTcpServer {
    Q_OBJECT
public:
    // What a connection buffers unread; a request is far smaller.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    // `refusal` answers a connection past the limit, `tooSlow` one whose
    // request does not come whole in time; both complete HTTP answers.
    LimitedTcpServer(int limit, QByteArray refusal, QByteArray tooSlow, QObject* parent = nullptr);
    // The connection is a page's WebSocket now: open for as long as it likes.
    static void MarkPage(QTcpSocket* socket);
    int Open();

protected:
    void incomingConnection(qintptr handle) override;

private:
    void Refuse(QTcpSocket* socket);
    void CloseAbandoned();

    int limit_;
    QByteArray refusal_;
    QByteArray tooSlow_;
    std::vector<QPointer<QTcpSocket>> open_;
    int refusing_ = 0;
};

// The read-only web page: its built-in files over HTTP, and its live updates
// over a WebSocket at /live. Lives on one thread (the one it was made on);
// Send is called there.
class WebServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr int kMaxClients = 32;
    // A client whose socket holds this much unsent gets nothing more until it
    // has read some; its updates wait in a queue of kMaxQueuedUpdates, the
    // oldest dropped first.
    static constexpr qint64 kMaxUnsentBytes = 256 * 1024;
    static constexpr std::size_t kMaxQueuedUpdates = 4;
    // The log lines a page gets when it opens.
    static constexpr std::size_t kRecentLines = 300;
    // Page messages longer than this are not read.
    static constexpr qint64 kMaxRequestMessage = 512;

    static const QByteArray kContentSecurityPolicy;

    explicit WebServer(QObject* parent = nullptr);
    ~WebServer() override;

    // Binds; false with the reason when the address or port cannot be had.
    bool Listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 Port() const;
    // One update to every page open now.
    void Send(const WebSnapshot& snapshot);
    int Pages() const { return static_cast<int>(clients_.size()); }
    std::uint64_t DroppedUpdates() const { return dropped_; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct File {
        QByteArray type;
        QByteArray body;
    };
    struct Client {
        std::unique_ptr<QWebSocket> socket;
        std::deque<QString> queue;
    };

    void Respond(const QHttpServerRequest& request, QTcpSocket* socket);
    void NotFound(const QHttpServerRequest& request, QTcpSocket* socket);
    void OnWebSocket();
    void Queue(Client& client, QString message);
    void Flush(Client& client);
    void Forget(QWebSocket* socket);
    void Answer(QWebSocket* socket, const QString& message);
    QString OpeningUpdate() const;

    LimitedTcpServer* tcp_ = nullptr;
    std::map<QString, File> files_;
    std::map<QWebSocket*, Client> clients_;
    // For a page that opens: the newest overview and the recent log.
    WebSnapshot latest_;
    std::deque<WebLogLine> recent_;
    SeriesStore series_;
    std::uint64_t dropped_ = 0;
};

}  // namespace skerrow
