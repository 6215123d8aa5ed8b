// Starting the stand-in service as a process and talking to it over loopback (see StandinHarness.h).
#include "StandinHarness.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <csignal>

// Runs the service as a child process and offers blocking HTTP calls to it. The constructor reads
// the child's standard output line by line into a map until "ready" appears, and value() later
// serves addresses from that map. HttpClient's public calls all end in run(), which turns Qt's
// asynchronous reply into a filled HttpResult by spinning a local event loop. Failures are stored
// and not thrown: ok() and error() tell about the process, HttpResult about a request.
StandinProcess::StandinProcess(const QStringList &arguments, int timeoutMs)
{
    process.setProgram(QStringLiteral(GLIMMERBOX_STANDIN));
    process.setArguments(QStringList{QStringLiteral("--exit-with-parent")} + arguments);
    // The service says nothing on standard error unless something is wrong: let the test show it.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(timeoutMs)) {
        failure = QStringLiteral("cannot start ") + process.program();
        return;
    }
    QElapsedTimer timer;
    // Started only once the process runs, so in the worst case the constructor takes up to twice
    // timeoutMs.
    timer.start();
    QByteArray pending;
    while (!ready && timer.elapsed() < timeoutMs) {
        // The time left is kept at 1 or more because the limit can pass between the loop's check
        // and this call, and Qt takes -1 as waiting without limit. A false result also covers a
        // child that has exited.
        if (!process.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - timer.elapsed()))))
            break;
        // Output arrives in arbitrary chunks, so a line may come in halves; the unfinished tail
        // stays in pending until its newline arrives.
        pending += process.readAllStandardOutput();
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            QString line = QString::fromUtf8(pending.left(newline));
            pending.remove(0, newline + 1);
            if (line == QLatin1String("ready")) {
                ready = true;
                break;
            }
            // Splits at the first blank only: "password a b" gives the key "password" and the
            // value "a b". Lines without a blank, or starting with one, are skipped.
            int space = line.indexOf(' ');
            if (space > 0)
                lines.insert(line.left(space), line.mid(space + 1));
        }
    }
    if (!ready)
        failure = QStringLiteral("no \"ready\" line (its standard error is above)");
}

StandinProcess::~StandinProcess()
{
    // Needed before the kill below: for a process that is not running processId() is 0, and signal
    // calls with pid 0 go to the caller's own process group.
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    // The service gets five seconds to end by itself after SIGTERM before it is killed outright.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QByteArray HttpResult::header(const QByteArray &name) const
{
    // Header names are compared without regard to case, as HTTP requires, and the first match
    // wins. A missing header looks the same as an empty one.
    for (const auto &pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    return QByteArray();
}

QJsonObject HttpResult::json() const
{
    // A body that is not a JSON object gives an empty object, so checks such as
    // value("ok").toBool() come out false.
    return QJsonDocument::fromJson(body).object();
}

HttpResult HttpClient::get(const QString &url, const HttpOptions &options)
{
    return run(QStringLiteral("GET"), url, QByteArray(), options);
}

HttpResult HttpClient::post(const QString &url, const QByteArray &body, const HttpOptions &options)
{
    return run(QStringLiteral("POST"), url, body, options);
}

QJsonObject HttpClient::control(const StandinProcess &standin, const QString &action, const QJsonObject &parameters)
{
    HttpOptions options;
    options.contentType = "application/json";
    // Without parameters the body is empty, not "{}".
    QByteArray body = parameters.isEmpty() ? QByteArray() : QJsonDocument(parameters).toJson(QJsonDocument::Compact);
    return post(standin.control(action), body, options).json();
}

QJsonObject HttpClient::controlGet(const StandinProcess &standin, const QString &action, const QString &query)
{
    return get(standin.control(action) + (query.isEmpty() ? QString() : '?' + query)).json();
}

HttpResult HttpClient::run(const QString &method, const QString &url, const QByteArray &body, const HttpOptions &options)
{
    // The address is taken as already encoded, so escapes written by the caller are not encoded a
    // second time.
    QNetworkRequest request{QUrl::fromEncoded(url.toUtf8())};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         options.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    request.setMaximumRedirectsAllowed(options.maxRedirects);
    if (!options.trusted.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Added to the default authorities, not replacing them, and only for this request.
        ssl.addCaCertificates(options.trusted);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply *reply;
    if (method == QLatin1String("POST")) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, options.contentType);
        reply = manager.post(request, body);
    } else {
        reply = manager.get(request);
    }
    HttpResult result;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is also the timer's context object, so a timer still pending when run() returns is
    // dropped with it.
    QTimer::singleShot(options.timeoutMs, &loop, &QEventLoop::quit);
    // For a reply that is already finished the signal would not come again, and the loop would sit
    // out the whole time-out.
    if (!reply->isFinished())
        loop.exec();
    // Recorded before abort(), which itself finishes the reply and would hide the time-out.
    result.finished = reply->isFinished();
    if (!result.finished)
        reply->abort();
    result.elapsedMs = timer.elapsed();
    // Without an HTTP answer the attribute is invalid and converts to 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.errorText = reply->errorString();
    // An aborted reply is closed, so there is nothing to read after a time-out.
    if (reply->isOpen())
        result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    // Not deleteLater: tests have no outer event loop that would ever get to it.
    delete reply;
    return result;
}

QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &field : fields) {
        if (!body.isEmpty())
            body += '&';
        // Escapes everything but unreserved characters: "ä +&" becomes "%C3%A4%20%2B%26". A blank
        // is sent as "%20", and a literal plus cannot be mistaken for one.
        body += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    return body;
}
