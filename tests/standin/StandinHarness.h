// Starts the stand-in service as a separate process and talks to it over loopback. Meant for
// any test that needs the social service: link the "standin_harness" library.
#ifndef STANDINHARNESS_H
#define STANDINHARNESS_H

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

// The stand-in as a child process; stopped (by its own pid) when the object goes.
class StandinProcess
{
public:
    // Waits for its "ready" line; see ok() and error().
    explicit StandinProcess(const QStringList &arguments = {}, int timeoutMs = 20000);
    ~StandinProcess();
    StandinProcess(const StandinProcess &) = delete;
    StandinProcess &operator=(const StandinProcess &) = delete;

    bool ok() const { return ready; }
    QString error() const { return failure; }
    // A value of the "key value" lines it printed: graph, dialog, success, domain, control,
    // pictures, https, email, password, client-id, settings.
    QString value(const QString &key) const { return lines.value(key); }
    QString graph() const { return value(QStringLiteral("graph")); }
    QString control(const QString &action) const { return value(QStringLiteral("control")) + action; }
    qint64 pid() const { return process.processId(); }

private:
    QProcess process;
    QMap<QString, QString> lines;
    bool ready = false;
    QString failure;
};

struct HttpResult
{
    int status = 0; // 0 when no HTTP answer arrived
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    bool finished = false; // false when the time-out ended the wait
    qint64 elapsedMs = 0;

    QByteArray header(const QByteArray &name) const;
    QJsonObject json() const;
};

struct HttpOptions
{
    bool followRedirects = false;
    int maxRedirects = 50;
    int timeoutMs = 15000;
    QList<QSslCertificate> trusted; // extra certificate authorities
    QByteArray contentType = "application/x-www-form-urlencoded";
};

// Synchronous requests for tests: each pumps the event loop until the answer is complete.
class HttpClient
{
public:
    HttpResult get(const QString &url, const HttpOptions &options = {});
    HttpResult post(const QString &url, const QByteArray &body = {}, const HttpOptions &options = {});
    // POSTs a JSON object, or a query string when given one, to a control; the answer as JSON.
    QJsonObject control(const StandinProcess &standin, const QString &action, const QJsonObject &parameters = {});
    QJsonObject controlGet(const StandinProcess &standin, const QString &action, const QString &query = {});

private:
    HttpResult run(const QString &method, const QString &url, const QByteArray &body, const HttpOptions &options);
    QNetworkAccessManager manager;
};

// application/x-www-form-urlencoded from pairs.
QByteArray formBody(const QList<QPair<QString, QString>> &fields);

#endif
