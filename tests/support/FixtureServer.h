// A small HTTP server on loopback for tests: each request is answered by a handler that can
// also misbehave (stall, drop the connection, answer late), and every request is logged.
// Optionally it speaks TLS with a given certificate.
#ifndef FIXTURESERVER_H
#define FIXTURESERVER_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

// Answers HTTP/1.1 requests from the test's own event loop, on a port the system picks. Each
// accepted socket collects bytes in its own buffer until a whole request is there; the request is
// then parsed, logged and passed to the handler, whose returned response decides what is written
// and how the connection ends. No thread is started here, so the event loop has to be pumped
// before a connection is accepted or a delayed answer goes out.
struct FixtureResponse
{
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Send nothing at all and keep the connection open.
    bool stall = false;
    // Send the headers and part of the body, then fall silent with the connection open.
    bool stallMidBody = false;
    // Close the connection without answering.
    bool drop = false;
    // Answer only after this many milliseconds.
    int delayMs = 0;

    // Appends without looking for an earlier header of that name, so two calls with one name send
    // two lines. Returning the object lets calls be chained. Content-Length and Connection are
    // added by answer() and need not be given here.
    FixtureResponse &header(const QByteArray &name, const QByteArray &value)
    {
        headers.append(qMakePair(name, value));
        return *this;
    }

    static FixtureResponse text(const QByteArray &body, const QByteArray &type = "application/json")
    {
        FixtureResponse response;
        response.header("Content-Type", type);
        response.body = body;
        return response;
    }
    static FixtureResponse redirect(const QByteArray &location, int status = 302)
    {
        FixtureResponse response;
        response.status = status;
        response.reason = "Found";
        response.header("Location", location);
        return response;
    }
};

struct FixtureRequest
{
    QByteArray method;
    QByteArray target; // path and query as sent
    QByteArray host;
    QByteArray body;
};

class FixtureServer
{
public:
    using Handler = std::function<FixtureResponse(const FixtureRequest &)>;

    explicit FixtureServer(Handler handler, const QHostAddress &address = QHostAddress::LocalHost)
        : handler(std::move(handler)), server(new QTcpServer())
    {
        // The lambda holds a bare this. That works because the connection ends with the
        // QTcpServer, which this object owns.
        QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
        server->listen(address, 0);
    }

    // TLS with the given certificate and key (PEM).
    FixtureServer(Handler handler, const QByteArray &certificatePem, const QByteArray &keyPem)
        : handler(std::move(handler))
    {
        // Kept as a QSslServer pointer until the configuration is set, since the member is a plain
        // QTcpServer and offers no setSslConfiguration().
        QSslServer *ssl = new QSslServer();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certificatePem));
        configuration.setPrivateKey(QSslKey(keyPem, QSsl::Rsa));
        // Clients are not asked for a certificate of their own.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setSslConfiguration(configuration);
        server.reset(ssl);
        // With QSslServer a connection becomes pending only once its TLS handshake is complete, so
        // accept() gets sockets that are ready for HTTP and a failed handshake never reaches the
        // log.
        QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
        server->listen(QHostAddress::LocalHost, 0);
    }

    ~FixtureServer()
    {
        // Runs before the members are destroyed, so no socket can call into the handler or the log
        // afterwards. The QPointer is null for a socket that was deleted earlier, which prevents a
        // second delete.
        for (const QPointer<QTcpSocket> &socket : sockets)
        {
            if (socket != nullptr)
            {
                socket->abort();
                delete socket.data();
            }
        }
    }

    quint16 port() const { return server->serverPort(); }
    QByteArray base(const char *scheme = "http") const
    {
        // The scheme is only text put in front: a server built with a certificate needs
        // base("https"). There is no slash at the end, so the caller's path must bring one.
        return QByteArray(scheme) + "://" + server->serverAddress().toString().toUtf8() + ":" + QByteArray::number(port());
    }

    // Filled once a request is complete and before the handler runs, so a handler finds its own
    // request as the last entry. Requests that are then stalled or dropped are logged too.
    QList<FixtureRequest> log;
    QStringList targets() const
    {
        QStringList list;
        for (const FixtureRequest &request : log)
        {
            list << QString::fromUtf8(request.target);
        }
        return list;
    }
    // A stalled connection counts until one side closes it; an answered one stops counting as soon
    // as its closing begins.
    int openConnections() const
    {
        int open = 0;
        for (const QPointer<QTcpSocket> &socket : sockets)
        {
            open += socket != nullptr && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        }
        return open;
    }

private:
    void accept()
    {
        while (server->hasPendingConnections())
        {
            QTcpSocket *socket = server->nextPendingConnection();
            sockets.append(socket);
            // One buffer per connection, owned by the lambda and kept between signals, because a
            // request may arrive in several pieces.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                {
                    return;
                }
                FixtureRequest request;
                // Splitting at the line feed leaves a carriage return on the lines, hence the
                // trimming below. "GET /me?x=1 HTTP/1.1" gives the method GET and the target
                // /me?x=1; value() yields an empty array for a missing part.
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                int contentLength = 0;
                for (const QByteArray &line : lines.mid(1))
                {
                    const int colon = line.indexOf(':');
                    const QByteArray name = line.left(colon).trimmed().toLower();
                    if (name == "host")
                    {
                        request.host = line.mid(colon + 1).trimmed();
                    }
                    else if (name == "content-length")
                    {
                        contentLength = line.mid(colon + 1).trimmed().toInt();
                    }
                }
                // The 4 is the blank line's "\r\n\r\n". With end at 60 and a length of 10, 74
                // bytes are needed; at 70 this returns, and the next readyRead parses the headers
                // again from the start.
                if (buffer->size() < end + 4 + contentLength)
                {
                    return;
                }
                request.body = buffer->mid(end + 4, contentLength);
                buffer->clear();
                log.append(request);
                const FixtureResponse response = handler(request);
                if (response.delayMs > 0)
                {
                    // The socket may be deleted before the timer fires. The timer's lambda
                    // captures no this, so it also outlives the server without harm.
                    QPointer<QTcpSocket> guarded(socket);
                    QTimer::singleShot(response.delayMs, [guarded, response] {
                        if (guarded != nullptr)
                        {
                            answer(guarded, response);
                        }
                    });
                }
                else
                {
                    answer(socket, response);
                }
            });
        }
    }

    static void answer(QTcpSocket *socket, const FixtureResponse &response)
    {
        // Drop wins over stall, and stall over stallMidBody. A delay has already passed by this
        // point, so it combines with each of them.
        if (response.drop)
        {
            socket->abort();
            return;
        }
        if (response.stall)
        {
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " " + response.reason + "\r\n";
        for (const auto &header : response.headers)
        {
            out += header.first + ": " + header.second + "\r\n";
        }
        // Announces the full size even when only half is sent: for a body of 11 bytes stallMidBody
        // writes 5, and the client goes on waiting for the other 6.
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        if (response.stallMidBody)
        {
            out += response.body.left(response.body.size() / 2);
            socket->write(out);
            return;
        }
        out += response.body;
        socket->write(out);
        // Closes only after the written bytes have gone out, where abort() would discard them.
        socket->disconnectFromHost();
    }

    Handler handler;
    std::unique_ptr<QTcpServer> server;
    QList<QPointer<QTcpSocket>> sockets;
};

#endif
