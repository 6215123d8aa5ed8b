/*
 * Plays the server side of a photo-sharing web service for a client: a login dialog that issues
 * access tokens, a read-only JSON graph with paging, and a separate listener for pictures.
 * Requests from the listeners meet in handle(), which sends control paths to control() and the
 * rest through route(), then lets a fault alter the reply, logs the request and sends the answer.
 * The graph, tokens, faults, paging settings and request log are shared by the listeners, and the
 * controls read and change them while the service runs. resetState() fills that state in the
 * constructor, but start() must succeed before addresses are asked for, because they are built
 * from the ports that were really bound.
 */
#include "StandinService.h"

#include "Random.h"
#include "Wire.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>

namespace standin {

namespace {

const QByteArray JsonType = "application/json; charset=UTF-8";
const QByteArray HtmlType = "text/html; charset=utf-8";
// Upper bound for the "limit" parameter of a list, and also the page size of the user's friends
// when no limit is given.
constexpr int MaxLimit = 5000;
// When the log holds this many entries, log() drops the oldest tenth before it adds another.
constexpr size_t MaxLogEntries = 100000;

QString idText(Id id)
{
    return QString::number(id);
}

// Formats in UTC and adds the offset by hand, without a colon. For example, 0 gives
// 1970-01-01T00:00:00+0000.
QString isoTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")) + QStringLiteral("+0000");
}

QString urlHost(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + address.toString() + ']' : address.toString();
}

// These are the names that fault matching, the log and the method checks of the handlers work
// with. A method without a case becomes OTHER, which the graph, the dialog and the picture handler
// refuse because it is neither GET nor HEAD nor POST.
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OTHER");
    }
}

// application/x-www-form-urlencoded, where "+" is a blank (QUrlQuery does not know that).
QHash<QString, QString> parseForm(const QByteArray &body)
{
    QHash<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        // Splitting an empty body still gives one empty piece, and "a=1&&b=2" gives one in the
        // middle. Without this check they would add a field with an empty name.
        if (pair.isEmpty())
            continue;
        // The split is at the first equals sign, so a value may hold more of them: "a=b=c" gives a
        // with the value "b=c". A piece without one is a name with an empty value.
        qsizetype equals = pair.indexOf('=');
        QByteArray key = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // The plus signs must go before percent decoding. "a%2Bb+c" then becomes "a+b c"; in the
        // other order the encoded plus would turn into a blank too.
        key.replace('+', ' ');
        value.replace('+', ' ');
        // insert() replaces an earlier value, so the last of several fields with one name wins.
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

// Accepts positive decimal ids and writes *id only on success, so a value the caller put there
// beforehand survives a failure. "0", "-5" and "12x" are refused.
bool parseId(const QString &text, Id *id)
{
    bool ok = false;
    qint64 value = text.toLongLong(&ok);
    // toLongLong() takes a leading plus, so "+5" has to be refused on its own.
    if (!ok || value <= 0 || text.startsWith('+'))
        return false;
    *id = value;
    return true;
}

// The time of the entry, then, when a length is asked for, a tail of filler that the service
// ignores: real cursors are long enough to overrun a file name.
QString cursorFor(qint64 time, int length)
{
    // The letter t and the decimal time, in the URL form of base64 without padding, need no
    // escaping in a link. Time 0 gives "t0", encoded as "dDA".
    QString cursor = QString::fromLatin1(("t" + QByteArray::number(time)).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The filler needs room for the dot and at least one character after it. With "dDA", a length
    // of 4 or less adds nothing, and a length of 8 gives "dDA." and four characters of filler. The
    // length is therefore a minimum and never cuts the encoded time short.
    if (length > cursor.size() + 1) {
        cursor += '.';
        // Seeded from the entry's time alone, not from the clock or from earlier requests.
        Random random{quint64(time)};
        // The index has to stay below 64, the number of characters before the terminating zero.
        // There is no dot among them, and none in the base64 part, so the first dot of a cursor
        // marks where the time ends.
        static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        while (cursor.size() < length)
            cursor += QLatin1Char(Alphabet[random.below(64)]);
    }
    return cursor;
}

// Undoes cursorFor(): takes the part before the first dot, decodes it and reads the number after
// the t. *time may be overwritten even when the result is false, so callers must use it only after
// a true result.
bool timeFromCursor(const QString &cursor, qint64 *time)
{
    // Without AbortOnBase64DecodingErrors, Qt skips characters that are not base64, and a damaged
    // cursor could decode to some other time instead of being refused.
    auto decoded = QByteArray::fromBase64Encoding(cursor.section('.', 0, 0).toLatin1(),
                                                  QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith('t'))
        return false;
    // A lone "t" leaves no digits and fails here, as does a number too large for 64 bits.
    bool ok = false;
    *time = decoded.decoded.mid(1).toLongLong(&ok);
    return ok;
}

// Blanks out the value of each access_token parameter up to the next "&" or "#", so the rest of
// the address stays readable: in "/me?access_token=abc&limit=5" only "abc" is replaced.
// printRequest() passes its output through here.
QString redactTokens(QString text)
{
    static const QRegularExpression token(QStringLiteral("(access_token=)[^&#]*"));
    return text.replace(token, QStringLiteral("\\1<redacted>"));
}

// The selectors match the classes and ids written by loginForm() and the error pages of dialog(),
// so a name changed there must be changed here too.
const char *const LoginCss = R"(body { margin: 0; font-family: "DejaVu Sans", sans-serif; background: #e9ebee; color: #1d2129; }
.top { background: #3b5998; color: #fff; padding: 12px 16px; display: flex; align-items: center; }
.top img { width: 32px; height: 32px; margin-right: 10px; }
.top h1 { font-size: 20px; margin: 0; }
.box { background: #fff; margin: 16px; padding: 16px; border: 1px solid #dddfe2; border-radius: 4px; }
.app { font-size: 14px; color: #4b4f56; margin: 0 0 12px 0; }
.error { background: #ffebe8; border: 1px solid #dd3c10; padding: 8px; margin-bottom: 12px; font-size: 13px; }
label { display: block; font-size: 13px; font-weight: bold; margin: 8px 0 4px 0; }
input[type=text], input[type=password] { width: 100%; box-sizing: border-box; padding: 8px; font-size: 15px; border: 1px solid #bec3c9; border-radius: 3px; }
.buttons { margin-top: 16px; display: flex; gap: 8px; }
button { font-family: inherit; font-size: 15px; padding: 8px 14px; border-radius: 3px; border: 1px solid #4267b2; }
#loginbutton { background: #4267b2; color: #fff; font-weight: bold; }
#cancelbutton { background: #f5f6f7; color: #4b4f56; border-color: #ccd0d5; }
)";

} // namespace

// The name goes into the log and is what handle() passes to the fault lookup, so renaming one
// changes what fault rules have to say.
QString Listener::name() const
{
    switch (role) {
    case Role::Main: return QStringLiteral("main");
    case Role::Pictures: return QStringLiteral("pictures");
    case Role::Https: return QStringLiteral("https");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so that a
    // compiler can warn when a new role lacks a name.
    return QString();
}

// Passes the listener along with the request, because the same path means different things on
// different listeners: route() and webBase() both look at its role.
bool Listener::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    return service.handle(*this, request, socket);
}

void Listener::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // Every request is handled; nothing is ever missing.
}

// The clock starts once and is not restarted by a later reset, so the elapsed times in the log go
// on rising for the life of the service.
StandinService::StandinService(const Options &options) : options(options)
{
    clock.start();
    resetState();
}

StandinService::~StandinService() = default;

// Returns the shared state to what the options ask for; used by the constructor and by the "reset"
// control. Tokens issued earlier become unknown, and changes made through "config" are lost.
// Listeners, certificate, clock and nextSeq are left alone, so addresses stay the same and new log
// entries continue the old numbering.
void StandinService::resetState()
{
    graphData.generate(options.seed, options.friends, options.names, options.largePhotos);
    pictures.clear();
    faults.clear();
    tokens.clear();
    requestLog.clear();
    // The photo lists of the sample graph come in all three "next" forms the client follows;
    // albums take turns between two of them (see README).
    pagingForms = {{QStringLiteral("friends"), QStringLiteral("cursor")},
                   {QStringLiteral("albums"), QStringLiteral("until")},
                   {QStringLiteral("tagged"), QStringLiteral("until")},
                   {QStringLiteral("albumPhotos"), QStringLiteral("mixed")}};
    // The status for token errors. graphError() may still turn it into 200 when the request asks
    // for that.
    oauthErrorStatus = 400;
    // With 0, cursorFor() adds no filler.
    cursorLength = 0;
    email = options.email;
    password = options.password;
    expiresIn = options.expiresIn;
}

// Opens the listeners in a fixed order: the certificate has to exist before any listener that uses
// it, and the last check needs the bound addresses of both the main and the picture listener. On
// failure *error holds the reason, and the listeners that were already created are kept as
// members.
bool StandinService::start(QString *error)
{
    auto open = [error](Listener &listener, const QHostAddress &host, quint16 port, const QString &scheme) {
        quint16 bound = listener.listen(host, port);
        if (bound == 0) {
            *error = QStringLiteral("cannot listen on %1:%2").arg(host.toString()).arg(port);
            return false;
        }
        listener.base = QStringLiteral("%1://%2:%3/").arg(scheme, urlHost(host)).arg(bound);
        return true;
    };
    // Without an HTTPS listener the certificate stays null, which is how the "certificate" control
    // knows that there is none to hand out.
    if (options.https || options.httpsPictures) {
        QStringList addresses{options.host.toString(), options.pictureHost.toString()};
        // Both listeners may share one host, and the certificate should then name it once.
        addresses.removeDuplicates();
        certificate = makeSelfSignedCertificate(addresses, {QStringLiteral("localhost")});
        if (certificate.isNull()) {
            *error = QStringLiteral("cannot make a self-signed certificate");
            return false;
        }
    }
    // Must run before the listener is opened: sslSetup() takes effect with the next listen(), so a
    // listener opened first would speak plain HTTP. QSslKey is told the key type and cannot find
    // it out from the PEM text, so the Ec here has to agree with the key that was generated.
    auto secure = [this](Listener &listener) {
        listener.sslSetup(QSslCertificate(certificate.certificatePem, QSsl::Pem),
                          QSslKey(certificate.keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey));
    };

    main = std::make_unique<Listener>(*this, Role::Main);
    if (!open(*main, options.host, options.port, QStringLiteral("http")))
        return false;
    pictureListener = std::make_unique<Listener>(*this, Role::Pictures);
    if (options.httpsPictures)
        secure(*pictureListener);
    if (!open(*pictureListener, options.pictureHost, options.picturePort,
              options.httpsPictures ? QStringLiteral("https") : QStringLiteral("http")))
        return false;
    if (options.https) {
        https = std::make_unique<Listener>(*this, Role::Https);
        secure(*https);
        if (!open(*https, options.host, options.httpsPort, QStringLiteral("https")))
            return false;
    }
    if (pictureListener->base.contains(serviceDomain())) {
        *error = QStringLiteral("the picture address %1 contains the service domain %2; the client would pace and "
                                "name pictures as Graph replies. Use another picture host, such as 127.0.0.2")
                     .arg(pictureListener->base, serviceDomain());
        return false;
    }
    return true;
}

QString StandinService::serviceDomain() const
{
    QString base = main->base;
    return base.mid(base.indexOf(QLatin1String("://")) + 3).chopped(1);
}

// Each line is a key, one blank and a value. The "status" control splits at the first blank, so a
// key must not contain one, while a value may. Email and password come from the options; values
// changed later through "config" appear in configJson() instead.
QStringList StandinService::addressLines() const
{
    QStringList lines{
        QStringLiteral("graph ") + main->base,
        QStringLiteral("dialog ") + main->base + QStringLiteral("dialog/oauth"),
        QStringLiteral("success ") + main->base + QStringLiteral("connect/login_success.html"),
        QStringLiteral("domain ") + serviceDomain(),
        QStringLiteral("control ") + main->base + QStringLiteral("_control/"),
        QStringLiteral("pictures ") + pictureListener->base,
    };
    if (https)
        lines << QStringLiteral("https ") + https->base;
    lines << QStringLiteral("email ") + options.email << QStringLiteral("password ") + options.password
          << QStringLiteral("client-id ") + (options.clientId.isEmpty() ? QString::fromLatin1(Options::DefaultClientId) : options.clientId);
    return lines;
}

// Writes the addresses and client values that point a client at this service. They contain the
// bound ports, so the file can be written only after start().
bool StandinService::writeSettings(const QString &path, QString *error) const
{
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("service"));
    // An empty key removes everything in the current group. Keys left by an earlier run vanish,
    // while other groups in the file stay.
    settings.remove(QString());
    settings.setValue(QStringLiteral("oauthDialogURL"), main->base + QStringLiteral("dialog/oauth"));
    settings.setValue(QStringLiteral("loginSuccessURL"), main->base + QStringLiteral("connect/login_success.html"));
    settings.setValue(QStringLiteral("graphURL"), main->base);
    settings.setValue(QStringLiteral("serviceDomain"), serviceDomain());
    settings.setValue(QStringLiteral("clientID"), options.clientId.isEmpty() ? QString::fromLatin1(Options::DefaultClientId) : options.clientId);
    settings.setValue(QStringLiteral("scope"), QString::fromLatin1(Options::DefaultScope));
    settings.endGroup();
    // QSettings delays writing, so without sync() the status below could still report no error for
    // a file that cannot be written.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// The single entry for the listeners. Each path through it sends a reply and returns true, so an
// unknown address is answered here and does not reach missingHandler().
bool StandinService::handle(Listener &listener, const QHttpServerRequest &request, QTcpSocket *socket)
{
    Incoming in;
    in.listener = &listener;
    in.method = methodName(request.method());
    QUrl url = request.url();
    in.path = url.path();
    in.query = QUrlQuery(url);
    // Path and query in encoded form, as fault matching and the printed request line use them. The
    // handlers work with the decoded path and the parsed query instead.
    in.target = url.path(QUrl::FullyEncoded) + (url.hasQuery() ? '?' + url.query(QUrl::FullyEncoded) : QString());
    in.body = request.body();
    in.contentType = request.value("Content-Type");

    WirePlan plan;
    // HEAD goes through the same handlers as GET and gets a full Reply. Only the plan tells the
    // sending side about the difference.
    plan.head = in.method == QLatin1String("HEAD");
    plan.close = request.value("Connection").toLower().contains("close");

    // The two tests together take "/_control" and anything below it, but not a path such as
    // "/_controls". Control requests return before the fault lookup and the log, so a test can
    // steer the service without using up its own faults or finding its own calls in the log.
    if (in.path == QLatin1String("/_control") || in.path.startsWith(QLatin1String("/_control/"))) {
        Reply reply = request.remoteAddress().isLoopback()
                          ? control(in)
                          : json(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("controls are for loopback peers only")}}, 403);
        sendReply(socket, reply, plan);
        return true;
    }

    // The answer is worked out before a fault is looked up, so what a request changes has happened
    // even when its reply is then spoiled: a login whose answer is dropped has still added a
    // token.
    Reply reply = route(in);
    std::optional<Fault> fault = faults.take(listener.name(), in.method, in.target);
    QString faultName;
    if (fault) {
        // The base ends in a slash and the target begins with one, so one is removed before they
        // are joined into the full address of this request.
        QString self = listener.base;
        self.chop(1);
        applyFault(*fault, reply, (self + in.target).toUtf8());
        faultName = Fault::kindName(fault->kind);
        plan.fault = fault;
    }
    // Dropped and stalled requests are logged with status 0, which sets them apart from those that
    // were given an HTTP status.
    bool answered = !fault || (fault->kind != FaultKind::Drop && fault->kind != FaultKind::Stall);
    log(in, answered ? reply.status : 0, faultName);
    sendReply(socket, reply, plan);
    return true;
}

// Removing a tenth at a time means that, of a long run of requests, one in 10000 pays for shifting
// the log. Entries keep their numbers, so after 100000 entries the oldest one left is simply the
// 10001st, and readers that ask by number are not confused.
void StandinService::log(const Incoming &in, int status, const QString &fault)
{
    if (requestLog.size() >= MaxLogEntries)
        requestLog.erase(requestLog.begin(), requestLog.begin() + MaxLogEntries / 10);
    requestLog.push_back({nextSeq++, QDateTime::currentMSecsSinceEpoch(), clock.elapsed(), in.listener->name(), in.method,
                          in.path, in.query.query(QUrl::FullyEncoded), status, fault});
    if (options.verbose)
        printRequest(in, status, fault);
}

void StandinService::printRequest(const Incoming &in, int status, const QString &fault) const
{
    QString line = QStringLiteral("request %1 %2 %3 %4").arg(in.listener->name(), in.method, redactTokens(in.target)).arg(status);
    if (!fault.isEmpty())
        line += QStringLiteral(" fault=") + fault;
    // Flushed at once, because standard output is buffered in blocks when it goes to a pipe, and a
    // program that reads it would see the request much later.
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// --- Answers -------------------------------------------------------------------------------

Reply StandinService::json(const QJsonValue &value, int status) const
{
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", JsonType}, {"Cache-Control", "private, no-cache, no-store, must-revalidate"}};
    // QJsonDocument holds an object or an array at the top, so a bare boolean is written by hand.
    // The graph needs it: "false" is its answer for things the user may not see. Other kinds of
    // value leave the body empty.
    if (value.isObject())
        reply.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        reply.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else if (value.isBool())
        reply.body = value.toBool() ? "true" : "false";
    return reply;
}

// Wraps a page around a body. The title is escaped here, but bodyHtml is inserted as it is, so
// callers must escape any text from a request or from the graph before they pass it in.
Reply StandinService::html(const QString &title, const QString &bodyHtml, int status) const
{
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", HtmlType}, {"Cache-Control", "no-store"}};
    // Both texts go into one arg() call, which replaces the places in a single pass. With two
    // calls, a "%2" inside the title would be taken for the place of the body.
    reply.body = (QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                 "<meta name=\"viewport\" content=\"width=device-width\">"
                                 "<title>%1</title>\n<link rel=\"stylesheet\" href=\"/dialog/static/login.css\">"
                                 "<link rel=\"icon\" href=\"/favicon.ico\"></head>\n<body>\n%2</body></html>\n")
                      .arg(title.toHtmlEscaped(), bodyHtml))
                     .toUtf8();
    return reply;
}

Reply StandinService::notFound() const
{
    Reply reply;
    reply.status = 404;
    reply.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    reply.body = "Not found\n";
    return reply;
}

// Chooses the handler by listener first and path second. The picture listener serves pictures and
// nothing else; the other two share the login pages, and a path that matches none of them goes to
// graph(), which reports its own errors. A new fixed page must therefore be tested for before that
// last line.
Reply StandinService::route(const Incoming &in)
{
    if (in.listener->role == Role::Pictures)
        return picture(in);
    if (in.path == QLatin1String("/dialog/oauth"))
        return dialog(in);
    if (in.path == QLatin1String("/dialog/static/login.css")) {
        Reply reply;
        reply.headers = {{"Content-Type", "text/css; charset=utf-8"}};
        reply.body = LoginCss;
        return reply;
    }
    // Browsers ask for the icon on their own; a 404 there must not look like a broken page.
    if (in.path == QLatin1String("/dialog/static/logo.png") || in.path == QLatin1String("/favicon.ico")) {
        Reply reply;
        reply.headers = {{"Content-Type", "image/png"}};
        reply.body = pictures.logo();
        return reply;
    }
    if (in.path == QLatin1String("/connect/login_success.html"))
        return successPage();
    if (in.path == QLatin1String("/photo.php"))
        return photoPage(in);
    return graph(in);
}

// --- Login ---------------------------------------------------------------------------------

bool StandinService::redirectAllowed(const QUrl &target) const
{
    // An invalid address or a different path is refused before the listeners are compared.
    if (!target.isValid() || target.path() != QLatin1String("/connect/login_success.html"))
        return false;
    // Only our own success page: the dialog never sends a token anywhere else.
    for (const Listener *listener : {main.get(), https.get()}) {
        // The HTTPS listener exists only when it was asked for.
        if (!listener)
            continue;
        QUrl base(listener->base);
        if (target.scheme() == base.scheme() && target.host() == base.host() && target.port() == base.port())
            return true;
    }
    return false;
}

// Shows the login form on GET and judges it on POST. Client id and redirect address are checked
// for both, since the form sends them back as hidden fields that may have changed on the way. A
// successful or cancelled login ends in a redirect to the success page; wrong credentials bring
// the form back.
Reply StandinService::dialog(const Incoming &in)
{
    QHash<QString, QString> fields;
    for (const auto &item : in.query.queryItems(QUrl::FullyDecoded))
        fields.insert(item.first, item.second);
    // Posted fields are added after those of the query, so they win where both have the same name.
    if (in.method == QLatin1String("POST")) {
        const auto posted = parseForm(in.body);
        for (auto it = posted.begin(); it != posted.end(); ++it)
            fields.insert(it.key(), it.value());
    } else if (in.method != QLatin1String("GET") && in.method != QLatin1String("HEAD")) {
        return html(QStringLiteral("Error"), QStringLiteral("<div class=\"box\"><p>Unsupported request.</p></div>\n"), 405);
    }

    QString clientId = fields.value(QStringLiteral("client_id"));
    // Without a configured client id, anything but an empty one is accepted.
    if (clientId.isEmpty() || (!options.clientId.isEmpty() && clientId != options.clientId))
        return html(QStringLiteral("Error"),
                    QStringLiteral("<div class=\"box\"><p class=\"error\" id=\"error\">Invalid App ID: the application is not known.</p></div>\n"), 400);
    QUrl redirect(fields.value(QStringLiteral("redirect_uri")));
    // Up to this point errors are shown as pages. Sending the browser to the given address is
    // possible only once that address has been accepted.
    if (!redirectAllowed(redirect))
        return html(QStringLiteral("Error"),
                    QStringLiteral("<div class=\"box\"><p class=\"error\" id=\"error\">Given URL is not allowed by the application configuration.</p></div>\n"), 400);
    // A null fragment removes the part after "#", so that the one appended after a login is the
    // only one in the address.
    redirect.setFragment(QString());

    if (in.method != QLatin1String("POST"))
        return loginForm(in, fields, QString());

    Reply reply;
    reply.status = 302;
    reply.headers = {{"Cache-Control", "no-store"}};
    // Looked at before the credentials, so cancelling works with empty or wrong fields. The
    // refusal travels in the query, whereas a token travels in the fragment.
    if (fields.contains(QStringLiteral("cancel"))) {
        // Starting from the query of the redirect address keeps parameters the client put there.
        QUrlQuery query(redirect);
        query.addQueryItem(QStringLiteral("error_reason"), QStringLiteral("user_denied"));
        query.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        query.addQueryItem(QStringLiteral("error_description"), QStringLiteral("The user denied your request."));
        redirect.setQuery(query);
        reply.setHeader("Location", redirect.toEncoded());
        return reply;
    }
    // The email is compared without regard to case or surrounding blanks; the password must match
    // exactly.
    bool emailMatches = fields.value(QStringLiteral("email")).trimmed().compare(email, Qt::CaseInsensitive) == 0;
    bool passwordMatches = fields.value(QStringLiteral("pass")) == password;
    if (!emailMatches || !passwordMatches)
        return loginForm(in, fields, QStringLiteral("The email or password you entered is incorrect."));
    QString token = issueToken(expiresIn);
    // The fragment is appended to the encoded address as plain bytes. That works without escaping
    // because a token consists of letters and digits. An expires_in of 0 stands for a token
    // without a time limit, as checkToken() treats it.
    reply.setHeader("Location", redirect.toEncoded() + "#access_token=" + token.toLatin1() + "&expires_in=" + QByteArray::number(expiresIn));
    return reply;
}

// Builds the form for the first visit and for a failed attempt. After a failure the email is
// filled in again, while the password field starts empty.
Reply StandinService::loginForm(const Incoming &, const QHash<QString, QString> &fields, const QString &error, int status)
{
    QString hidden;
    // The form posts to an address without a query, so the parameters of the dialog have to travel
    // as hidden fields or the POST would fail the client check. Those that were absent stay
    // absent.
    for (const char *name : {"client_id", "redirect_uri", "scope", "type", "display"}) {
        QString key = QString::fromLatin1(name);
        if (fields.contains(key))
            hidden += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">\n").arg(key, fields.value(key).toHtmlEscaped());
    }
    QString errorHtml = error.isEmpty() ? QString() : QStringLiteral("<div class=\"error\" id=\"error\">%1</div>\n").arg(error.toHtmlEscaped());
    // The three values are replaced in one arg() call, so an email typed as "%2" appears as typed
    // and is not exchanged for the hidden fields.
    QString body = QStringLiteral(
                       "<div class=\"top\"><img id=\"logo\" src=\"/dialog/static/logo.png\" alt=\"\"><h1>Stand-in Social</h1></div>\n"
                       "<div class=\"box\">\n"
                       "<p class=\"app\">Glimmerbox would like to see your photos and your friends' photos.</p>\n"
                       "%1"
                       "<form id=\"login_form\" method=\"post\" action=\"/dialog/oauth\">\n%2"
                       "<label for=\"email\">Email</label><input type=\"text\" id=\"email\" name=\"email\" value=\"%3\" autocomplete=\"off\">\n"
                       "<label for=\"pass\">Password</label><input type=\"password\" id=\"pass\" name=\"pass\" value=\"\">\n"
                       "<div class=\"buttons\"><button type=\"submit\" id=\"loginbutton\" name=\"login\" value=\"1\">Log In</button>"
                       "<button type=\"submit\" id=\"cancelbutton\" name=\"cancel\" value=\"1\">Don't allow</button></div>\n"
                       "</form>\n</div>\n")
                       .arg(errorHtml, hidden, fields.value(QStringLiteral("email")).toHtmlEscaped());
    return html(QStringLiteral("Log in | Stand-in Social"), body, status);
}

Reply StandinService::successPage()
{
    return html(QStringLiteral("Success"),
                QStringLiteral("<div class=\"box\"><p>Success</p>\n<p>Security warning: treat the address above like your password and do "
                               "not share it with anyone.</p></div>\n"));
}

Reply StandinService::photoPage(const Incoming &in)
{
    Id id = 0;
    // A missing or malformed fbid and an id that is no photo end in the same 404.
    const Photo *photo = parseId(in.query.queryItemValue(QStringLiteral("fbid")), &id) ? graphData.photo(id) : nullptr;
    if (!photo)
        return notFound();
    // A photo without a caption is titled by its number. html() escapes the page title itself, so
    // the title is passed on raw there, and only the copy in the heading is escaped here.
    QString title = photo->caption.isEmpty() ? QStringLiteral("Photo %1").arg(photo->number) : photo->caption;
    return html(title, QStringLiteral("<div class=\"box\"><h1>%1</h1><img src=\"%2\" alt=\"\" style=\"max-width:100%\"></div>\n")
                           .arg(title.toHtmlEscaped(), pictureAddress(QStringLiteral("p/%1_n.jpg").arg(id)).toHtmlEscaped()));
}

// Makes a token of 44 characters, the prefix and 40 random ones, and registers it so that
// checkToken() can find it. The lifetime is in seconds, with 0 for no time limit. The characters
// come from the system generator and not from the seed of the graph, so they do not repeat after a
// reset with the same seed.
QString StandinService::issueToken(qint64 lifetime)
{
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString token = QStringLiteral("EAAS");
    // sizeof counts the terminating zero, hence the minus one: the index runs from 0 to 61 over 62
    // characters.
    for (int i = 0; i < 40; i++)
        token += QLatin1Char(Alphabet[QRandomGenerator::system()->bounded(int(sizeof(Alphabet) - 1))]);
    tokens.insert(token, Token{QDateTime::currentMSecsSinceEpoch(), lifetime, false, false});
    return token;
}

// Judges a token without changing it. Tokens stay in the table after they have run out or been
// revoked, which is what lets an old token be told from one that was never issued.
StandinService::TokenState StandinService::checkToken(const QString &token) const
{
    if (token.isEmpty())
        return TokenState::Missing;
    auto found = tokens.constFind(token);
    if (found == tokens.constEnd())
        return TokenState::Unknown;
    // Tested before expiry, so a token that is both revoked and past its time counts as revoked.
    if (found->revoked)
        return TokenState::Revoked;
    // A token expires either by a control or by time. Lifetimes are in seconds and issue times in
    // milliseconds: issued at 1000 with a lifetime of 60, it is expired from 61000 on, that moment
    // included.
    if (found->expired || (found->expiresIn > 0 && QDateTime::currentMSecsSinceEpoch() >= found->issuedMs + found->expiresIn * 1000))
        return TokenState::Expired;
    return TokenState::Valid;
}

// --- Graph ---------------------------------------------------------------------------------

Reply StandinService::graphError(const Incoming &in, int status, const QString &type, int code, const QString &message, int subcode)
{
    // The error object is the body whatever the status, so a client that asked for 200 has to look
    // at the body to notice the failure. A subcode of 0 means none, and the field is then left
    // out.
    QJsonObject error{{QStringLiteral("message"), message}, {QStringLiteral("type"), type}, {QStringLiteral("code"), code}};
    if (subcode)
        error.insert(QStringLiteral("error_subcode"), subcode);
    // Like the real service, a caller can ask for every answer to come as 200.
    if (in.query.queryItemValue(QStringLiteral("suppress_http_code")) == QLatin1String("1"))
        status = 200;
    Reply reply = json(QJsonObject{{QStringLiteral("error"), error}}, status);
    // Depends on the error type and not on the status, so the header is there even when the status
    // was turned into 200.
    if (type == QLatin1String("OAuthException"))
        reply.setHeader("WWW-Authenticate", "OAuth \"Stand-in Social\", error=\"invalid_token\", error_description=\"" + message.toUtf8() + '"');
    return reply;
}

// Turns the result of checkToken() into an error reply. Revoked, expired and unknown tokens share
// code 190; the subcodes 460 and 463 separate the first two, and an unknown token has none. A
// missing token has a code of its own. They use the status that the "config" control can change.
Reply StandinService::oauthError(const Incoming &in, TokenState state, const QString &token)
{
    switch (state) {
    case TokenState::Missing:
        return graphError(in, oauthErrorStatus, QStringLiteral("OAuthException"), 2500,
                          QStringLiteral("An active access token must be used to query information about the current user."));
    case TokenState::Revoked:
        return graphError(in, oauthErrorStatus, QStringLiteral("OAuthException"), 190,
                          QStringLiteral("Error validating access token: The session has been invalidated because the user changed "
                                         "their password or the application was removed."),
                          460);
    case TokenState::Expired: {
        qint64 now = QDateTime::currentSecsSinceEpoch();
        const Token found = tokens.value(token);
        // A token expired by a control may have a computed end that still lies ahead, so the
        // message takes the earlier of that end and now. Issued at 1000 for 3600 seconds and
        // expired by hand, it reports 1500 at time 1500; left to run out, it reports 4600 at time
        // 5000.
        qint64 at = found.expiresIn > 0 ? (found.issuedMs / 1000 + found.expiresIn) : now;
        return graphError(in, oauthErrorStatus, QStringLiteral("OAuthException"), 190,
                          QStringLiteral("Error validating access token: Session has expired at unix time %1. The current unix time is %2.")
                              .arg(std::min(at, now))
                              .arg(now),
                          463);
    }
    // The callers come here only with a state other than Valid. It is listed so that the switch
    // covers each state, and it would get the answer for an unknown token.
    case TokenState::Unknown:
    case TokenState::Valid:
        break;
    }
    return graphError(in, oauthErrorStatus, QStringLiteral("OAuthException"), 190, QStringLiteral("Invalid OAuth access token."));
}

// Links to the next page stay on the listener that was asked, so a client that began with HTTPS
// goes on with it. The HTTPS pointer is used only for a request that came through that listener,
// so it cannot be null there.
QString StandinService::webBase(const Incoming &in) const
{
    return in.listener->role == Role::Https ? https->base : main->base;
}

QString StandinService::pictureAddress(const QString &path) const
{
    return pictureListener->base + path;
}

// The suffix chosen here is what picture() reads back: "_q" gives 50 pixels a side, "_n" gives 100
// and no suffix gives the full profile size. A missing or unknown type falls through to the full
// size.
QString StandinService::profilePictureAddress(Id person, const QString &type) const
{
    if (type == QLatin1String("square") || type == QLatin1String("small"))
        return pictureAddress(QStringLiteral("u/%1_q.jpg").arg(person));
    if (type == QLatin1String("normal"))
        return pictureAddress(QStringLiteral("u/%1_n.jpg").arg(person));
    return pictureAddress(QStringLiteral("u/%1.jpg").arg(person));
}

// The id must belong to a person, since the pointer is used without a check. The short form with
// id and name is for people named inside lists, albums and photos; the full form answers a request
// for the person.
QJsonObject StandinService::personJson(Id id, bool full) const
{
    const Person *person = graphData.person(id);
    QJsonObject object{{QStringLiteral("id"), idText(id)}, {QStringLiteral("name"), person->name()}};
    if (!full)
        return object;
    object.insert(QStringLiteral("first_name"), person->firstName);
    // Some people have a single name. The field is then left out rather than sent empty.
    if (!person->lastName.isEmpty())
        object.insert(QStringLiteral("last_name"), person->lastName);
    object.insert(QStringLiteral("link"), main->base + QStringLiteral("profile.php?id=") + idText(id));
    object.insert(QStringLiteral("locale"), QStringLiteral("en_US"));
    // Sets a lower bound, so a person with an earlier value in "since" still gets a time no older
    // than this.
    object.insert(QStringLiteral("updated_time"), isoTime(std::max<qint64>(person->since, 1262304000)));
    return object;
}

// The id must belong to an album. "count" is the number of photos in the whole album, so it does
// not depend on how its photo list is paged.
QJsonObject StandinService::albumJson(Id id) const
{
    const Album *album = graphData.album(id);
    QJsonObject object{{QStringLiteral("id"), idText(id)},
                       {QStringLiteral("from"), personJson(album->owner, false)},
                       {QStringLiteral("name"), album->name},
                       {QStringLiteral("link"), main->base + QStringLiteral("album.php?fbid=") + idText(id)},
                       {QStringLiteral("count"), int(album->photos.size())},
                       {QStringLiteral("type"), QStringLiteral("normal")},
                       {QStringLiteral("created_time"), isoTime(album->time)}};
    // 0 means that the album has no cover. The cover field is then left out, and the update time
    // is the album's own.
    Id cover = graphData.coverOf(id);
    if (cover)
        object.insert(QStringLiteral("cover_photo"), idText(cover));
    // The later of the two times: an album made at 100 whose cover dates from 250 reports 250.
    object.insert(QStringLiteral("updated_time"), isoTime(std::max(album->time, cover ? graphData.timeOf(cover) : 0)));
    return object;
}

// The id must belong to a photo. Both picture addresses follow the pattern that picture() parses,
// "_n" for the full size and "_s" for the thumbnail, so the two places have to change together.
QJsonObject StandinService::photoJson(Id id) const
{
    const Photo *photo = graphData.photo(id);
    QString full = pictureAddress(QStringLiteral("p/%1_n.jpg").arg(id));
    QString thumbnail = pictureAddress(QStringLiteral("p/%1_s.jpg").arg(id));
    QSize thumbnailSize = Pictures::thumbnailSize(photo->width, photo->height);
    QJsonArray tags;
    for (size_t i = 0; i < photo->tags.size(); i++) {
        const Person *tagged = graphData.person(photo->tags[i]);
        // Positions are computed from the photo id and the index of the tag, so repeated requests
        // agree without anything being stored. x lies from 10 to 89 and y from 15 to 84: photo 100
        // puts its first tag at 30 and 65, since 3700 % 80 is 20 and 5300 % 70 is 50. The first
        // tag is dated 60 seconds after the photo, the second 120.
        tags.append(QJsonObject{{QStringLiteral("id"), idText(tagged->id)},
                                {QStringLiteral("name"), tagged->name()},
                                {QStringLiteral("x"), double((id * 37 + qint64(i) * 19) % 80 + 10)},
                                {QStringLiteral("y"), double((id * 53 + qint64(i) * 29) % 70 + 15)},
                                {QStringLiteral("created_time"), isoTime(photo->time + 60 * qint64(i + 1))}});
    }
    QJsonObject object{
        {QStringLiteral("id"), idText(id)},
        {QStringLiteral("from"), personJson(photo->owner, false)},
        {QStringLiteral("picture"), thumbnail},
        {QStringLiteral("source"), full},
        {QStringLiteral("width"), photo->width},
        {QStringLiteral("height"), photo->height},
        {QStringLiteral("images"),
         QJsonArray{QJsonObject{{QStringLiteral("width"), photo->width}, {QStringLiteral("height"), photo->height}, {QStringLiteral("source"), full}},
                    QJsonObject{{QStringLiteral("width"), thumbnailSize.width()},
                                {QStringLiteral("height"), thumbnailSize.height()},
                                {QStringLiteral("source"), thumbnail}}}},
        {QStringLiteral("link"), main->base + QStringLiteral("photo.php?fbid=") + idText(id)},
        {QStringLiteral("position"), photo->number},
        {QStringLiteral("created_time"), isoTime(photo->time)},
        {QStringLiteral("updated_time"), isoTime(photo->time)},
        {QStringLiteral("tags"), QJsonObject{{QStringLiteral("data"), tags}}},
    };
    // Without a caption there is no "name" field at all.
    if (!photo->caption.isEmpty())
        object.insert(QStringLiteral("name"), photo->caption);
    return object;
}

// Checks run in a fixed order: shape of the path, method, depth, token, existence of the object,
// and last whether the user may see it. The order decides which error a request with several
// faults gets; an unknown id with an expired token, for one, reports the token.
Reply StandinService::graph(const Incoming &in)
{
    // Empty parts are skipped, so "/me//photos/" is read as "me" and "photos".
    QStringList segments = in.path.mid(1).split('/', Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return graphError(in, 400, QStringLiteral("GraphMethodException"), 100, QStringLiteral("Unsupported get request."));
    if (in.method != QLatin1String("GET") && in.method != QLatin1String("HEAD"))
        return graphError(in, 400, QStringLiteral("GraphMethodException"), 100,
                          QStringLiteral("Unsupported %1 request.").arg(in.method.toLower()));
    if (segments.size() > 2)
        return graphError(in, 400, QStringLiteral("OAuthException"), 2500,
                          QStringLiteral("Unknown path components: /") + segments.mid(1).join('/'));

    QString token = in.query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    bool isMe = segments[0] == QLatin1String("me");
    QString connection = segments.value(1);
    // Starts as the user's own id, so "me" needs no lookup. parseId() leaves it alone on failure,
    // and "known" is then false, so the id is not used for an object that was not asked for.
    Id id = graphData.user();
    bool known = isMe || (parseId(segments[0], &id) && graphData.kindOf(id) != Kind::None);

    // Pictures are public: no token needed, but a bad one is still refused.
    if (connection == QLatin1String("picture") && !isMe) {
        // A missing token passes for valid in this branch alone. "/me/picture" does not come this
        // way, because "me" has a meaning only with a token.
        TokenState state = token.isEmpty() ? TokenState::Valid : checkToken(token);
        if (state != TokenState::Valid)
            return oauthError(in, state, token);
        if (!known)
            return graphError(in, 400, QStringLiteral("GraphMethodException"), 100, QStringLiteral("Unsupported get request."));
        return pictureRedirect(id, in.query);
    }
    // From here on a missing token is an error as well.
    TokenState state = checkToken(token);
    if (state != TokenState::Valid)
        return oauthError(in, state, token);
    if (!known)
        return graphError(in, 400, QStringLiteral("GraphMethodException"), 100, QStringLiteral("Unsupported get request."));

    Kind kind = graphData.kindOf(id);
    if (connection.isEmpty()) {
        switch (kind) {
        case Kind::Person:
            return json(personJson(id, true));
        case Kind::Album:
            // An object the user may not see is answered with a bare false and status 200, not
            // with an error. Visibility is a matter of the owner, so unfriending someone hides
            // that person's albums and photos from the next request on.
            return graphData.visible(graphData.album(id)->owner) ? json(albumJson(id)) : json(false);
        case Kind::Photo:
            return graphData.visible(graphData.photo(id)->owner) ? json(photoJson(id)) : json(false);
        case Kind::None:
            break;
        }
    }
    // Only "/me/picture" gets this far; pictures of other objects were answered above.
    if (connection == QLatin1String("picture"))
        return pictureRedirect(id, in.query);
    // Uses the numeric id even when the request said "me", so links to further pages name the
    // person directly.
    QString path = idText(id) + '/' + connection;
    if (kind == Kind::Person) {
        // The user's own list is paged, with a default large enough to hold up to 5000 friends at
        // once. A friend's list names the user and nobody else, and for other people the answer is
        // false.
        if (connection == QLatin1String("friends")) {
            if (id == graphData.user())
                return pagedList(in, QStringLiteral("friends"), path, graphData.friends(), MaxLimit);
            if (graphData.isFriend(id))
                return json(QJsonObject{{QStringLiteral("data"), QJsonArray{personJson(graphData.user(), false)}}});
            return json(false);
        }
        if (connection == QLatin1String("albums"))
            return graphData.visible(id) ? pagedList(in, QStringLiteral("albums"), path, graphData.person(id)->albums, 25) : json(false);
        // On a person, "photos" means the photos that person is tagged in. Those the person owns
        // are reached through the albums.
        if (connection == QLatin1String("photos"))
            return graphData.visible(id) ? pagedList(in, QStringLiteral("tagged"), path, graphData.taggedPhotos(id), 25) : json(false);
    }
    if (kind == Kind::Album && connection == QLatin1String("photos")) {
        const Album *album = graphData.album(id);
        return graphData.visible(album->owner) ? pagedList(in, QStringLiteral("albumPhotos"), path, album->photos, 25) : json(false);
    }
    // Reached by unknown names and by names that do not fit the object, such as the friends of an
    // album.
    return graphError(in, 400, QStringLiteral("OAuthException"), 2500, QStringLiteral("Unknown path components: /") + connection);
}

// Cuts one page out of ids and links to the next. The list must run newest first, because each way
// of going on is turned into a position by comparing times. "kind" selects both the JSON for an
// entry and the form of the link; "path" becomes the address in that link.
Reply StandinService::pagedList(const Incoming &in, const QString &kind, const QString &path, const std::vector<Id> &ids, int defaultLimit)
{
    auto number = [&in](const QString &name, qint64 *value) {
        QString text = in.query.queryItemValue(name);
        bool ok = false;
        *value = text.toLongLong(&ok);
        return ok;
    };
    auto invalid = [this, &in](const QString &name) {
        return graphError(in, 400, QStringLiteral("GraphMethodException"), 100,
                          QStringLiteral("(#100) The parameter %1 is not valid.").arg(name));
    };

    // A limit that is not a number is an error, but 0 and negative ones fall back to the default,
    // and large ones are cut: 9000 becomes 5000. After this the limit is at least 1, so a page
    // that starts inside the list is not empty and paging moves forward.
    qint64 limit = defaultLimit;
    if (in.query.hasQueryItem(QStringLiteral("limit"))) {
        if (!number(QStringLiteral("limit"), &limit))
            return invalid(QStringLiteral("limit"));
        if (limit <= 0)
            limit = defaultLimit;
        limit = std::min<qint64>(limit, MaxLimit);
    }
    qint64 offset = 0;
    if (in.query.hasQueryItem(QStringLiteral("offset")) && (!number(QStringLiteral("offset"), &offset) || offset < 0))
        return invalid(QStringLiteral("offset"));

    // Every list runs newest first with unique times, so each form of "where to go on" comes
    // down to "entries older than this time".
    size_t start = 0;
    // Gives the index of the first entry that is no newer than the time, or the size of the list
    // when there is none. For entries at 50, 40 and 30, time 40 gives 1, time 45 gives 1 as well,
    // and time 10 gives 3.
    auto firstAtOrBefore = [this, &ids](qint64 time) {
        return size_t(std::find_if(ids.begin(), ids.end(), [this, time](Id id) { return graphData.timeOf(id) <= time; }) - ids.begin());
    };
    // "until" comes before "after_id", and that before "after"; when a request has several, the
    // later ones are ignored. "until" includes its own time, which is why the link below subtracts
    // one second.
    if (in.query.hasQueryItem(QStringLiteral("until"))) {
        qint64 until = 0;
        if (!number(QStringLiteral("until"), &until))
            return invalid(QStringLiteral("until"));
        start = firstAtOrBefore(until);
    } else if (in.query.hasQueryItem(QStringLiteral("after_id"))) {
        Id after = 0;
        if (!parseId(in.query.queryItemValue(QStringLiteral("after_id")), &after))
            return invalid(QStringLiteral("after_id"));
        // Normally the entry is still in the list and the page starts right behind it. If it was
        // untagged or taken out of the album between two pages, its time takes over, so nothing is
        // skipped or repeated. An id with a negative time has no place in the order, and the page
        // is empty.
        auto found = std::find(ids.begin(), ids.end(), after);
        if (found != ids.end())
            start = size_t(found - ids.begin()) + 1;
        else if (graphData.timeOf(after) >= 0)
            start = firstAtOrBefore(graphData.timeOf(after) - 1);
        else
            start = ids.size();
    } else if (in.query.hasQueryItem(QStringLiteral("after"))) {
        qint64 time = 0;
        if (!timeFromCursor(in.query.queryItemValue(QStringLiteral("after")), &time))
            return invalid(QStringLiteral("after"));
        // The cursor holds the time of the last entry already sent, so the page has to start with
        // something strictly older.
        start = firstAtOrBefore(time - 1);
    }
    // The offset counts from the place found above, and both ends are cut to the size of the list.
    // With 60 entries, offset 50 and limit 25 the page runs from 50 to 60; an offset of 70 gives
    // an empty page and no error.
    start = std::min(ids.size(), start + size_t(offset));
    size_t end = std::min(ids.size(), start + size_t(limit));

    QJsonArray data;
    for (size_t i = start; i < end; i++) {
        Id id = ids[i];
        if (kind == QLatin1String("friends"))
            data.append(personJson(id, false));
        else if (kind == QLatin1String("albums"))
            data.append(albumJson(id));
        else
            data.append(photoJson(id));
    }
    QJsonObject page{{QStringLiteral("data"), data}};
    // The last page has no "paging" field, which tells a client to stop. A link does not repeat
    // the offset, because it continues from the last entry sent and the offset is already
    // contained in that.
    if (end < ids.size() && end > start) {
        Id last = ids[end - 1];
        QString form = pagingForms.value(kind);
        // Albums alternate by their id, the first part of the path: album 12 uses "after_id" and
        // album 13 a cursor. A given album keeps its form from page to page.
        if (form == QLatin1String("mixed"))
            form = path.section('/', 0, 0).toLongLong() % 2 == 0 ? QStringLiteral("after_id") : QStringLiteral("cursor");
        // The token arrives decoded and must be encoded again, or a character such as "&" in it
        // would break the link.
        QString token = QString::fromLatin1(QUrl::toPercentEncoding(in.query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded)));
        QString next = webBase(in) + path + QStringLiteral("?access_token=") + token + QStringLiteral("&limit=") + QString::number(limit);
        // One second before the last entry sent, because "until" is inclusive. With entries at 50,
        // 40, 30 and 20 and a limit of 2, the link says 39 and the next page begins at 30.
        if (form == QLatin1String("until"))
            next += QStringLiteral("&until=") + QString::number(graphData.timeOf(last) - 1);
        else if (form == QLatin1String("after_id"))
            next += QStringLiteral("&after_id=") + idText(last);
        else
            next += QStringLiteral("&after=") + cursorFor(graphData.timeOf(last), cursorLength);
        page.insert(QStringLiteral("paging"), QJsonObject{{QStringLiteral("next"), next}});
    }
    return json(page);
}

// Answers with the address of a picture, not with the picture itself, so the client makes a second
// request to the picture listener. People without a picture and albums without a cover lead to the
// silhouette. "type" matters for people only; photos and albums lead to the thumbnail.
Reply StandinService::pictureRedirect(Id id, const QUrlQuery &query)
{
    QString location;
    switch (graphData.kindOf(id)) {
    case Kind::Person:
        location = graphData.person(id)->hasPicture ? profilePictureAddress(id, query.queryItemValue(QStringLiteral("type")))
                                                    : pictureAddress(QStringLiteral("static/silhouette.gif"));
        break;
    case Kind::Album: {
        Id cover = graphData.coverOf(id);
        location = cover ? pictureAddress(QStringLiteral("p/%1_s.jpg").arg(cover)) : pictureAddress(QStringLiteral("static/silhouette.gif"));
        break;
    }
    case Kind::Photo:
        location = pictureAddress(QStringLiteral("p/%1_s.jpg").arg(id));
        break;
    case Kind::None:
        return notFound();
    }
    Reply reply;
    reply.status = 302;
    // Not to be cached, since the target can change while the service runs: by the "picture"
    // control for a person, or with the cover of an album.
    reply.headers = {{"Location", location.toUtf8()}, {"Cache-Control", "private, no-cache, no-store, must-revalidate"}};
    return reply;
}

// Serves the addresses that pictureAddress() is given elsewhere. The body decides the outcome: it
// stays empty when no pattern matches or no picture could be made, and both cases end as 404 in
// the last line.
Reply StandinService::picture(const Incoming &in)
{
    if (in.method != QLatin1String("GET") && in.method != QLatin1String("HEAD")) {
        Reply reply = notFound();
        reply.status = 405;
        return reply;
    }
    // Static, so the patterns are built once and not for each picture.
    static const QRegularExpression profile(QStringLiteral("^/u/(\\d+)(_q|_n)?\\.jpg$"));
    static const QRegularExpression photo(QStringLiteral("^/p/(\\d+)_(n|s)\\.jpg$"));
    Reply reply;
    reply.headers = {{"Content-Type", "image/jpeg"}, {"Cache-Control", "max-age=1209600"}};
    if (in.path == QLatin1String("/static/silhouette.gif")) {
        reply.setHeader("Content-Type", "image/gif");
        reply.body = Pictures::placeholderGif();
        return reply;
    }
    QRegularExpressionMatch match = profile.match(in.path);
    if (match.hasMatch()) {
        // The optional group is empty when the address has no suffix, and that selects the full
        // profile size.
        QString size = match.captured(2);
        int side = size == QLatin1String("_q") ? 50 : size == QLatin1String("_n") ? 100 : Pictures::ProfileSide;
        reply.body = pictures.profilePicture(match.captured(1).toLongLong(), side);
    } else if ((match = photo.match(in.path)).hasMatch()) {
        reply.body = pictures.photo(match.captured(1).toLongLong(),
                                    match.captured(2) == QLatin1String("n") ? Pictures::PhotoSize::Full : Pictures::PhotoSize::Thumbnail);
    }
    return reply.body.isEmpty() ? notFound() : reply;
}

// --- Controls ------------------------------------------------------------------------------

QJsonObject StandinService::controlParameters(const Incoming &in, QString *error) const
{
    // Gathers the parameters of a control from the query and the body, with the body winning where
    // both name the same one. Values from a query or a form are strings, while JSON keeps numbers,
    // booleans and arrays, so the code that reads them has to accept both.
    QJsonObject parameters;
    for (const auto &item : in.query.queryItems(QUrl::FullyDecoded))
        parameters.insert(item.first, item.second);
    QByteArray body = in.body.trimmed();
    if (body.isEmpty())
        return parameters;
    // The first character decides between JSON and a form; the Content-Type header is not
    // consulted.
    if (body.startsWith('{')) {
        QJsonParseError parseError;
        QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        // A body that fails to parse gives a null document, which is not an object, so this one
        // test covers syntax errors too.
        if (!document.isObject()) {
            *error = QStringLiteral("the body is not a JSON object: ") + parseError.errorString();
            return parameters;
        }
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it)
            parameters.insert(it.key(), it.value());
        return parameters;
    }
    const auto form = parseForm(body);
    for (auto it = form.begin(); it != form.end(); ++it)
        parameters.insert(it.key(), it.value());
    return parameters;
}

// Lists the user, the friends and the remaining people in the same short form, with counts in
// place of photo ids. personDetailJson() has the ids.
QJsonObject StandinService::peopleJson() const
{
    auto summary = [this](Id id) {
        const Person *person = graphData.person(id);
        QJsonArray albums;
        for (Id albumId : person->albums)
            albums.append(QJsonObject{{QStringLiteral("id"), idText(albumId)},
                                      {QStringLiteral("name"), graphData.album(albumId)->name},
                                      {QStringLiteral("count"), int(graphData.album(albumId)->photos.size())}});
        return QJsonObject{{QStringLiteral("id"), idText(id)},
                           {QStringLiteral("name"), person->name()},
                           {QStringLiteral("hasPicture"), person->hasPicture},
                           {QStringLiteral("friend"), graphData.isFriend(id)},
                           {QStringLiteral("albums"), albums},
                           {QStringLiteral("tagged"), int(graphData.taggedPhotos(id).size())}};
    };
    QJsonArray friends;
    for (Id id : graphData.friends())
        friends.append(summary(id));
    QJsonArray others;
    // Relies on person ids running without gaps from PersonBase, so that counting up to
    // peopleCount() reaches everybody. The user and the friends are left out, as they are listed
    // already.
    for (int i = 0; i < graphData.peopleCount(); i++) {
        Id id = SocialGraph::PersonBase + i;
        if (id != graphData.user() && !graphData.isFriend(id))
            others.append(summary(id));
    }
    return QJsonObject{{QStringLiteral("user"), summary(graphData.user())}, {QStringLiteral("friends"), friends}, {QStringLiteral("others"), others}};
}

// The id must belong to a person; the "person" control checks that before it calls.
QJsonObject StandinService::personDetailJson(Id id) const
{
    const Person *person = graphData.person(id);
    QJsonArray albums;
    for (Id albumId : person->albums) {
        QJsonArray photos;
        for (Id photoId : graphData.album(albumId)->photos)
            photos.append(idText(photoId));
        albums.append(QJsonObject{{QStringLiteral("id"), idText(albumId)}, {QStringLiteral("name"), graphData.album(albumId)->name}, {QStringLiteral("photos"), photos}});
    }
    QJsonArray tagged;
    for (Id photoId : graphData.taggedPhotos(id))
        tagged.append(idText(photoId));
    return QJsonObject{{QStringLiteral("id"), idText(id)},
                       {QStringLiteral("name"), person->name()},
                       {QStringLiteral("hasPicture"), person->hasPicture},
                       {QStringLiteral("friend"), graphData.isFriend(id)},
                       {QStringLiteral("albums"), albums},
                       {QStringLiteral("tagged"), tagged}};
}

// Uses the names that applyConfig() understands, so an answer can be edited and posted back as it
// is.
QJsonObject StandinService::configJson() const
{
    QJsonObject paging;
    for (auto it = pagingForms.begin(); it != pagingForms.end(); ++it)
        paging.insert(it.key(), it.value());
    return QJsonObject{{QStringLiteral("paging"), paging},
                       {QStringLiteral("oauthErrorStatus"), oauthErrorStatus},
                       {QStringLiteral("cursorLength"), cursorLength},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("expiresIn"), double(expiresIn)}};
}

// Works in two stages: the new values are checked in local copies and assigned together at the
// end. An error in any of them returns early and leaves the current settings as they were.
// Parameters that are absent keep their present value.
bool StandinService::applyConfig(const QJsonObject &parameters, QString *error)
{
    static const QStringList forms{QStringLiteral("until"), QStringLiteral("after_id"), QStringLiteral("cursor"), QStringLiteral("mixed")};
    QHash<QString, QString> newForms = pagingForms;
    QJsonObject paging = parameters.value(QStringLiteral("paging")).toObject();
    // From a query string the forms come flat: paging.tagged=until.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        if (it.key().startsWith(QLatin1String("paging.")))
            paging.insert(it.key().mid(7), it.value());
    for (auto it = paging.begin(); it != paging.end(); ++it) {
        // The four lists set by resetState() are the only ones that can be changed, so a misspelt
        // name is reported and not stored unnoticed.
        if (!pagingForms.contains(it.key())) {
            *error = QStringLiteral("unknown list \"%1\"; one of friends, albums, tagged, albumPhotos").arg(it.key());
            return false;
        }
        if (!forms.contains(it.value().toString())) {
            *error = QStringLiteral("unknown paging form \"%1\"; one of %2").arg(it.value().toString(), forms.join(QStringLiteral(", ")));
            return false;
        }
        newForms[it.key()] = it.value().toString();
    }
    int newStatus = oauthErrorStatus;
    if (parameters.contains(QStringLiteral("oauthErrorStatus"))) {
        QJsonValue value = parameters.value(QStringLiteral("oauthErrorStatus"));
        // The value may be a JSON number or text from a form. Text that is no number becomes 0,
        // which the range check refuses.
        newStatus = value.isDouble() ? value.toInt() : value.toString().toInt();
        if (newStatus < 200 || newStatus > 599) {
            *error = QStringLiteral("oauthErrorStatus must be an HTTP status");
            return false;
        }
    }
    int newCursorLength = cursorLength;
    if (parameters.contains(QStringLiteral("cursorLength"))) {
        QJsonValue value = parameters.value(QStringLiteral("cursorLength"));
        newCursorLength = value.isDouble() ? value.toInt() : value.toString().toInt();
        if (newCursorLength < 0 || newCursorLength > 4000) {
            *error = QStringLiteral("cursorLength must be from 0 to 4000");
            return false;
        }
    }
    qint64 newExpiresIn = expiresIn;
    if (parameters.contains(QStringLiteral("expiresIn"))) {
        QJsonValue value = parameters.value(QStringLiteral("expiresIn"));
        // Here 0 is a proper value, a token without a time limit, so a failed conversion cannot be
        // recognised by its result and needs the flag. Tokens already issued keep the lifetime
        // they were given.
        bool ok = value.isDouble();
        newExpiresIn = ok ? qint64(value.toDouble()) : value.toString().toLongLong(&ok);
        if (!ok || newExpiresIn < 0) {
            *error = QStringLiteral("expiresIn must be 0 or more seconds");
            return false;
        }
    }
    pagingForms = newForms;
    oauthErrorStatus = newStatus;
    cursorLength = newCursorLength;
    expiresIn = newExpiresIn;
    if (parameters.contains(QStringLiteral("email")))
        email = parameters.value(QStringLiteral("email")).toString();
    if (parameters.contains(QStringLiteral("password")))
        password = parameters.value(QStringLiteral("password")).toString();
    return true;
}

// Handles one control request in steps: collect the parameters, answer the read-only views, refuse
// unknown names and wrong methods, then carry out the change. The small functions at the top hide
// whether a value came as JSON or as text. The answers of ok() and fail() carry an "ok" field.
Reply StandinService::control(const Incoming &in)
{
    auto ok = [this](QJsonObject object = QJsonObject()) {
        object.insert(QStringLiteral("ok"), true);
        return json(object);
    };
    auto fail = [this](const QString &message, int status = 400) {
        return json(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}}, status);
    };
    QString error;
    QJsonObject parameters = controlParameters(in, &error);
    if (!error.isEmpty())
        return fail(error);
    // "/_control/token/issue" gives "token/issue". For "/_control" without the final slash the
    // result is empty, and that ends as an unknown control.
    QString action = in.path.mid(QStringLiteral("/_control/").size());
    bool post = in.method == QLatin1String("POST");
    bool get = in.method == QLatin1String("GET") || in.method == QLatin1String("HEAD");
    // Gives the text of a parameter, so that the JSON number 12 and the form value "12" read the
    // same. A missing one gives an empty text.
    auto text = [&parameters](const QString &name) {
        QJsonValue value = parameters.value(name);
        return value.isDouble() ? QString::number(qint64(value.toDouble())) : value.toString();
    };
    // Takes "me" for the user's own id, wherever an id is expected.
    auto idParameter = [this, &text](const QString &name, Id *id) {
        QString value = text(name);
        if (value == QLatin1String("me")) {
            *id = graphData.user();
            return true;
        }
        return parseId(value, id);
    };
    // Accepts a JSON boolean or the words true, false, 1 and 0 in any case. Anything else, a
    // missing value included, gives the fallback.
    auto boolean = [&parameters](const QString &name, bool fallback) {
        QJsonValue value = parameters.value(name);
        if (value.isBool())
            return value.toBool();
        QString textValue = value.toString().toLower();
        if (textValue == QLatin1String("true") || textValue == QLatin1String("1"))
            return true;
        if (textValue == QLatin1String("false") || textValue == QLatin1String("0"))
            return false;
        return fallback;
    };

    // Read-only views answer GET; everything that changes state wants POST.
    if (get) {
        if (action == QLatin1String("status")) {
            QJsonObject addresses;
            for (const QString &line : addressLines()) {
                // Cuts at the first blank, as addressLines() writes one between key and value.
                int space = line.indexOf(' ');
                addresses.insert(line.left(space), line.mid(space + 1));
            }
            return ok(QJsonObject{{QStringLiteral("addresses"), addresses},
                                  {QStringLiteral("seed"), double(options.seed)},
                                  {QStringLiteral("user"), idText(graphData.user())},
                                  {QStringLiteral("friends"), int(graphData.friends().size())},
                                  {QStringLiteral("photos"), graphData.photoCount()},
                                  {QStringLiteral("faults"), faults.toJson().size()},
                                  {QStringLiteral("logged"), int(requestLog.size())}});
        }
        if (action == QLatin1String("people"))
            return ok(peopleJson());
        if (action == QLatin1String("person")) {
            Id id = 0;
            if (!idParameter(QStringLiteral("id"), &id) || !graphData.person(id))
                return fail(QStringLiteral("no person with that id"), 404);
            return ok(personDetailJson(id));
        }
        if (action == QLatin1String("faults"))
            return ok(QJsonObject{{QStringLiteral("faults"), faults.toJson()}});
        if (action == QLatin1String("config"))
            return ok(configJson());
        if (action == QLatin1String("log")) {
            // A missing "since" counts as 0. A client that passes the "last" of one answer as the
            // "since" of its next request gets just the entries added in between; this holds
            // across "log/clear" and "reset", because neither sets the numbering back.
            qint64 since = text(QStringLiteral("since")).toLongLong();
            QJsonArray entries;
            for (const LogEntry &entry : requestLog) {
                if (entry.seq <= since)
                    continue;
                QJsonObject object{{QStringLiteral("seq"), double(entry.seq)},
                                   {QStringLiteral("time"), QDateTime::fromMSecsSinceEpoch(entry.wallMs, Qt::UTC).toString(Qt::ISODateWithMs)},
                                   {QStringLiteral("elapsedMs"), double(entry.elapsedMs)},
                                   {QStringLiteral("listener"), entry.listener},
                                   {QStringLiteral("method"), entry.method},
                                   {QStringLiteral("path"), entry.path},
                                   {QStringLiteral("query"), entry.query},
                                   {QStringLiteral("status"), entry.status}};
                if (!entry.fault.isEmpty())
                    object.insert(QStringLiteral("fault"), entry.fault);
                entries.append(object);
            }
            return ok(QJsonObject{{QStringLiteral("requests"), entries}, {QStringLiteral("last"), double(nextSeq - 1)}});
        }
        if (action == QLatin1String("certificate")) {
            if (certificate.isNull())
                return fail(QStringLiteral("no HTTPS listener (start with --https or --https-pictures)"), 404);
            Reply reply;
            reply.headers = {{"Content-Type", "application/x-pem-file"}};
            reply.body = certificate.certificatePem;
            return reply;
        }
    }
    // Lets a wrong name be answered with 404 and a right name with the wrong method with 405. A
    // new change needs its name here as well as a branch below, or the branch is never reached.
    // "faults" and "config" also exist as views, which a GET has already been given above.
    static const QStringList changes{
        QStringLiteral("reset"), QStringLiteral("token/issue"), QStringLiteral("token/revoke"), QStringLiteral("token/expire"),
        QStringLiteral("faults"), QStringLiteral("faults/clear"), QStringLiteral("log/clear"), QStringLiteral("config"),
        QStringLiteral("unfriend"), QStringLiteral("befriend"), QStringLiteral("friend/add"), QStringLiteral("untag"),
        QStringLiteral("tag"), QStringLiteral("album/remove"), QStringLiteral("album/add"), QStringLiteral("photo/add"),
        QStringLiteral("picture")};
    if (!changes.contains(action))
        return fail(QStringLiteral("unknown control \"%1\" (see tools/standin/README.md)").arg(action), 404);
    // A GET that changed state could be set off by anything that merely looks at an address.
    if (!post)
        return fail(QStringLiteral("\"%1\" changes the service: use POST").arg(action), 405);

    // Both values are checked before anything is changed. They are stored in the options, so a
    // later reset without parameters repeats the last seed and number of friends rather than those
    // of the start.
    if (action == QLatin1String("reset")) {
        quint32 seed = options.seed;
        int friendCount = options.friends;
        bool valid = true;
        if (parameters.contains(QStringLiteral("seed")))
            seed = text(QStringLiteral("seed")).toUInt(&valid);
        if (!valid)
            return fail(QStringLiteral("seed must be a number from 0 to 4294967295"));
        if (parameters.contains(QStringLiteral("friends")))
            friendCount = text(QStringLiteral("friends")).toInt(&valid);
        if (!valid || friendCount < 0 || friendCount > SocialGraph::MaxFriends)
            return fail(QStringLiteral("friends must be from 0 to 5000"));
        options.seed = seed;
        options.friends = friendCount;
        resetState();
        return ok(QJsonObject{{QStringLiteral("user"), idText(graphData.user())}});
    }
    if (action == QLatin1String("token/issue")) {
        qint64 lifetime = parameters.contains(QStringLiteral("expiresIn")) ? text(QStringLiteral("expiresIn")).toLongLong() : expiresIn;
        // A negative lifetime is raised to 0, so it gives a token without a time limit and not one
        // that has already expired.
        QString token = issueToken(std::max<qint64>(0, lifetime));
        return ok(QJsonObject{{QStringLiteral("access_token"), token}, {QStringLiteral("expires_in"), double(std::max<qint64>(0, lifetime))}});
    }
    if (action == QLatin1String("token/revoke") || action == QLatin1String("token/expire")) {
        bool revoke = action.endsWith(QLatin1String("revoke"));
        QString only = text(QStringLiteral("token"));
        // An unknown token is an error, but no token at all means that the change applies to the
        // whole table. The count in the answer includes tokens that were already in that state.
        if (!only.isEmpty() && !tokens.contains(only))
            return fail(QStringLiteral("no such token"), 404);
        int changed = 0;
        for (auto it = tokens.begin(); it != tokens.end(); ++it) {
            if (!only.isEmpty() && it.key() != only)
                continue;
            (revoke ? it->revoked : it->expired) = true;
            changed++;
        }
        return ok(QJsonObject{{QStringLiteral("changed"), changed}});
    }
    if (action == QLatin1String("faults")) {
        std::optional<Fault> fault = Fault::fromJson(parameters, &error);
        if (!fault)
            return fail(error);
        // The id in the answer is what "faults/clear" takes to remove this one fault; without an
        // id it removes them all.
        return ok(QJsonObject{{QStringLiteral("id"), faults.add(*fault)}});
    }
    if (action == QLatin1String("faults/clear")) {
        if (parameters.contains(QStringLiteral("id"))) {
            if (!faults.remove(text(QStringLiteral("id")).toInt()))
                return fail(QStringLiteral("no fault with that id"), 404);
        } else {
            faults.clear();
        }
        return ok();
    }
    if (action == QLatin1String("log/clear")) {
        // The numbering goes on, so entries added later are still newer than any "since" a client
        // remembers.
        requestLog.clear();
        return ok();
    }
    if (action == QLatin1String("config")) {
        if (!applyConfig(parameters, &error))
            return fail(error);
        return ok(configJson());
    }

    // Changes to the graph.
    Id person = 0;
    Id photo = 0;
    Id album = 0;
    if (action == QLatin1String("unfriend") || action == QLatin1String("befriend")) {
        if (!idParameter(QStringLiteral("id"), &person))
            return fail(QStringLiteral("needs id"));
        // The graph reports whether anything changed. Repeating a call is answered with 409, so a
        // test notices when its step had no effect.
        bool changed = action == QLatin1String("unfriend") ? graphData.unfriend(person) : graphData.befriend(person);
        return changed ? ok() : fail(QStringLiteral("no change: unknown person, or already so"), 409);
    }
    if (action == QLatin1String("friend/add")) {
        Id added = graphData.addFriend(text(QStringLiteral("name")));
        return ok(QJsonObject{{QStringLiteral("id"), idText(added)}, {QStringLiteral("name"), graphData.person(added)->name()}});
    }
    if (action == QLatin1String("untag") || action == QLatin1String("tag")) {
        if (!idParameter(QStringLiteral("photo"), &photo) || !idParameter(QStringLiteral("person"), &person))
            return fail(QStringLiteral("needs photo and person"));
        bool changed = action == QLatin1String("untag") ? graphData.untag(photo, person) : graphData.tag(photo, person);
        return changed ? ok() : fail(QStringLiteral("no change: unknown photo or person, or already so"), 409);
    }
    if (action == QLatin1String("album/remove") || action == QLatin1String("album/add")) {
        if (!idParameter(QStringLiteral("album"), &album) || !idParameter(QStringLiteral("photo"), &photo))
            return fail(QStringLiteral("needs album and photo"));
        bool changed = action == QLatin1String("album/remove") ? graphData.removeFromAlbum(album, photo) : graphData.addToAlbum(album, photo);
        return changed ? ok() : fail(QStringLiteral("no change: unknown album or photo, or already so"), 409);
    }
    if (action == QLatin1String("photo/add")) {
        if (!idParameter(QStringLiteral("album"), &album))
            return fail(QStringLiteral("needs album"));
        // The tags are read completely before the photo is added, so one malformed id leaves the
        // graph as it was.
        std::vector<Id> tagged;
        QStringList names;
        // The JSON array [12, "me"] and the form value "12,me" give the same names. Blanks around
        // a name are trimmed below.
        if (parameters.value(QStringLiteral("tags")).isArray()) {
            for (const QJsonValue &value : parameters.value(QStringLiteral("tags")).toArray())
                names << (value.isDouble() ? QString::number(qint64(value.toDouble())) : value.toString());
        } else {
            names = text(QStringLiteral("tags")).split(',', Qt::SkipEmptyParts);
        }
        for (const QString &name : names) {
            Id id = 0;
            if (name.trimmed() == QLatin1String("me"))
                id = graphData.user();
            else if (!parseId(name.trimmed(), &id))
                return fail(QStringLiteral("tags must be person ids"));
            tagged.push_back(id);
        }
        // 0 means that nothing was added, because a valid id is positive.
        Id added = graphData.addPhoto(album, text(QStringLiteral("caption")), tagged);
        return added ? ok(QJsonObject{{QStringLiteral("id"), idText(added)}}) : fail(QStringLiteral("unknown album or tagged person"), 404);
    }
    if (action == QLatin1String("picture")) {
        // "present" defaults to true, so a request with just a person gives that person a picture,
        // and present=false takes it away. From then on pictureRedirect() follows the new setting.
        if (!idParameter(QStringLiteral("person"), &person) || !graphData.setHasPicture(person, boolean(QStringLiteral("present"), true)))
            return fail(QStringLiteral("needs a known person"));
        return ok();
    }
    // Reached only when a name is in the list of changes but has no branch of its own.
    return fail(QStringLiteral("unknown control \"%1\"").arg(action), 404);
}

} // namespace standin
