// Faults that tests inject into the stand-in's answers: for requests whose target (path and
// query, as received) matches a pattern, the answer is changed or withheld in one of a fixed
// set of ways. Control requests are never faulted, so a test can always clear what it set.
#ifndef STANDIN_FAULTS_H
#define STANDIN_FAULTS_H

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace standin {

enum class FaultKind {
    Status, // another HTTP status (and body or Content-Type when given)
    Garbage, // the body replaced by bytes that are neither JSON nor an image
    Truncate, // Content-Length of the whole body, part of it sent, then the connection closed
    Empty, // an empty body
    ContentType, // another Content-Type
    Large, // a very large body, streamed
    Delay, // the normal answer, late
    Stall, // nothing more after an optional start; the connection stays open
    Drop, // the connection closed without an answer
    RedirectLoop, // a redirect to the very same address
    Redirect, // a redirect to a given address
};

struct Fault
{
    int id = 0;
    QString pattern;
    QRegularExpression regex;
    QString listener; // "main", "pictures", "https"; empty for all
    QString method; // "GET", "POST", ...; empty for all
    FaultKind kind = FaultKind::Status;
    std::optional<int> status;
    std::optional<QByteArray> body;
    std::optional<QByteArray> contentType;
    qint64 size = -1; // Garbage, Large
    qint64 bytes = -1; // Truncate, Stall: body bytes sent before the cut
    int delayMs = 0; // any kind: wait this long before answering
    QString location; // Redirect
    int remaining = -1; // answers left to fault; -1 for no end
    int hits = 0;

    static std::optional<Fault> fromJson(const QJsonObject &object, QString *error);
    QJsonObject toJson() const;
    static QString kindName(FaultKind kind);
};

// An answer before it goes on the wire.
struct Reply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // without Content-Length, which is computed
    QByteArray body;
    qint64 streamedSize = -1; // instead of body: that many filler bytes, written as the peer reads

    QByteArray header(const QByteArray &name) const;
    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(const QByteArray &name);
};

class FaultList
{
public:
    int add(Fault fault);
    bool remove(int id);
    void clear() { faults.clear(); }
    // The first fault with answers left that matches; counts the answer against it.
    std::optional<Fault> take(const QString &listener, const QString &method, const QString &target);
    QJsonArray toJson() const;

private:
    QList<Fault> faults;
    int lastId = 0;
};

// Changes the answer as the fault says (everything but timing and the connection's fate).
void applyFault(const Fault &fault, Reply &reply, const QByteArray &selfAddress);

} // namespace standin

#endif
