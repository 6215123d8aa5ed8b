/*
 * Turns a Reply into raw HTTP/1.1 bytes on a socket, with or without a fault. sendReply keeps
 * copies of the reply and the plan in a timer callback, and that callback hands them to writeNow
 * once the event loop runs again. writeNow either acts out a Drop, Stall or Truncate fault and
 * returns, or sends head and body the normal way. A streamed body is passed on to a FillerStream,
 * which keeps writing after writeNow has returned.
 */
#include "Wire.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QTimer>

namespace standin {

namespace {

QByteArray httpDate()
{
    // The C locale keeps day and month names English on any system, and the time must be UTC
    // because GMT is literal text here.
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

QByteArray headBytes(const Reply &reply, qint64 contentLength, bool close)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &entry : reply.headers)
        head += entry.first + ": " + entry.second + "\r\n";
    // This is the length announced, which a HEAD answer or a fault deliberately does not match
    // with the bytes that follow.
    head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    head += "Date: " + httpDate() + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}

// Writes a body of filler bytes as fast as the peer takes them, without holding it all in
// memory; it belongs to the socket and goes with it.
class FillerStream : public QObject
{
public:
    FillerStream(QTcpSocket *socket, qint64 total, bool close) : QObject(socket), socket(socket), total(total), close(close)
    {
        // Connected before the first pump, since each bytesWritten signal is what resumes a body
        // that did not fit at once.
        connect(socket, &QIODevice::bytesWritten, this, &FillerStream::pump);
        pump();
    }

private:
    void pump()
    {
        static const QByteArray chunk = [] {
            QByteArray bytes;
            while (bytes.size() < ChunkSize)
                bytes += "glimmerbox stand-in filler 0123456789\n";
            return bytes.left(ChunkSize);
        }();
        // Stops once 1 MiB is waiting, so the socket's queue stays below 1.25 MiB. A total of 600
        // KiB goes out in one call as 256, 256 and 88 KiB.
        while (sent < total && socket->bytesToWrite() < 4 * ChunkSize) {
            qint64 length = std::min<qint64>(ChunkSize, total - sent);
            socket->write(chunk.constData(), length);
            sent += length;
        }
        if (sent >= total) {
            // Queued bytes are still delivered: disconnectFromHost closes only after they are
            // written.
            if (close)
                socket->disconnectFromHost();
            // Deferred deletion, because pump may be running inside the constructor or a signal of
            // the socket.
            deleteLater();
        }
    }

    static constexpr int ChunkSize = 256 * 1024;
    QTcpSocket *socket;
    qint64 total;
    qint64 sent = 0;
    bool close;
};

void writeNow(QTcpSocket *socket, const Reply &reply, const WirePlan &plan)
{
    const std::optional<Fault> &fault = plan.fault;
    FaultKind kind = fault ? fault->kind : FaultKind::Delay;
    qint64 length = reply.streamedSize >= 0 ? reply.streamedSize : reply.body.size();

    if (fault && kind == FaultKind::Drop) {
        socket->abort();
        return;
    }
    if (fault && kind == FaultKind::Stall) {
        // Negative bytes means total silence, while 0 sends the head alone. Either way the
        // connection stays open and the peer keeps waiting.
        if (fault->bytes >= 0) {
            socket->write(headBytes(reply, length, false));
            socket->write(reply.body.left(fault->bytes));
        }
        return;
    }
    if (fault && kind == FaultKind::Truncate) {
        // The cut stays short of the announced length: for a body of 1000, bytes of 5000 gives
        // 999, and a negative value gives 500.
        qint64 cut = fault->bytes >= 0 ? std::min(fault->bytes, length - 1) : length / 2;
        socket->write(headBytes(reply, length, true));
        if (reply.streamedSize >= 0)
            socket->write(QByteArray(cut, 'x'));
        else
            socket->write(reply.body.left(cut));
        socket->disconnectFromHost();
        return;
    }

    socket->write(headBytes(reply, length, plan.close));
    if (!plan.head) {
        if (reply.streamedSize >= 0) {
            // The stream hangs up by itself when done, so the disconnect below must not run as
            // well.
            new FillerStream(socket, reply.streamedSize, plan.close);
            return;
        }
        socket->write(reply.body);
    }
    if (plan.close)
        socket->disconnectFromHost();
}

} // namespace

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

void sendReply(QTcpSocket *socket, const Reply &reply, const WirePlan &plan)
{
    // The socket can be deleted or lose its peer during the delay; the first clears this pointer,
    // the second shows in the state check.
    QPointer<QTcpSocket> guarded(socket);
    auto write = [guarded, reply, plan] {
        if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
            writeNow(guarded, reply, plan);
    };
    int delay = plan.fault ? plan.fault->delayMs : 0;
    // Even without a delay the write waits for the event loop: the server is still inside its
    // own read handler here, and hanging up from there would pull the socket from under it.
    QTimer::singleShot(delay, socket, write);
}

} // namespace standin
