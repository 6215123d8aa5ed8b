// The stand-in social service: the OAuth dialog and its success page, the Graph subset the
// client uses, pictures on a second address, and the test controls. Loopback only.
#ifndef STANDIN_SERVICE_H
#define STANDIN_SERVICE_H

#include "Certificate.h"
#include "Faults.h"
#include "Pictures.h"
#include "SocialGraph.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include <memory>
#include <vector>

class QHttpServerRequest;
class QTcpSocket;

namespace standin {

struct Options
{
    QHostAddress host{QHostAddress::LocalHost};
    quint16 port = 0;
    QHostAddress pictureHost{QStringLiteral("127.0.0.2")};
    quint16 picturePort = 0;
    bool https = false;
    quint16 httpsPort = 0;
    bool httpsPictures = false;
    quint32 seed = 1;
    int friends = 40;
    NameSet names = NameSet::Sample;
    int largePhotos = 0; // photos in Ansel Großformat's album; 0: no such friend
    QString email = QStringLiteral("demo@glimmerbox.test");
    QString password = QStringLiteral("glimmer-demo");
    QString clientId; // empty: any client id is accepted
    qint64 expiresIn = 5184000;
    QString settingsPath;
    bool verbose = false;
    bool exitWithParent = false;

    static constexpr const char *DefaultClientId = "123456789012345";
    static constexpr const char *DefaultScope = "user_photos,friends_photos,";
};

class StandinService;

enum class Role { Main, Pictures, Https };

class Listener : public QAbstractHttpServer
{
public:
    Listener(StandinService &service, Role role) : role(role), service(service) {}
    Role role;
    QString base; // "http://127.0.0.1:1234/", ending in "/"
    QString name() const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    StandinService &service;
};

class StandinService
{
public:
    explicit StandinService(const Options &options);
    ~StandinService();

    // Opens the listeners; false with a message when one cannot be opened.
    bool start(QString *error);
    // "key value" lines of the addresses it listens on, for standard output.
    QStringList addressLines() const;
    bool writeSettings(const QString &path, QString *error) const;
    // Writes below root the cache folder the program would have after fetching the user, the
    // friend list, every profile picture and the first page of everyone's albums and tagged
    // photos from this service (see README). Needs the listeners: addresses are in the replies.
    bool writeCache(const QString &root, QString *error);

    QString graphBase() const { return main->base; }
    QString serviceDomain() const;

    bool handle(Listener &listener, const QHttpServerRequest &request, QTcpSocket *socket);

private:
    struct Token
    {
        qint64 issuedMs = 0;
        qint64 expiresIn = 0; // seconds; 0 never
        bool revoked = false;
        bool expired = false;
    };
    enum class TokenState { Valid, Missing, Unknown, Revoked, Expired };
    struct Incoming
    {
        Listener *listener = nullptr;
        QString method;
        QString path; // decoded
        QUrlQuery query;
        QString target; // path and query as received
        QByteArray body;
        QByteArray contentType;
    };
    struct LogEntry
    {
        qint64 seq;
        qint64 wallMs;
        qint64 elapsedMs;
        QString listener;
        QString method;
        QString path;
        QString query;
        int status;
        QString fault;
    };

    void resetState();
    // The rest of writeCache for Ansel Großformat: every page of their lists and every picture.
    bool writeLargePhotoCache(const QString &root, const QString &token, QString *error);
    QString issueToken(qint64 expiresIn);
    TokenState checkToken(const QString &token) const;

    Reply route(const Incoming &in);
    // A GET as the client sends it, answered without the network.
    Reply routeGet(Listener &listener, const QString &path, const QString &query);
    Reply dialog(const Incoming &in);
    Reply loginForm(const Incoming &in, const QHash<QString, QString> &fields, const QString &error, int status = 200);
    Reply successPage();
    Reply photoPage(const Incoming &in);
    Reply graph(const Incoming &in);
    Reply picture(const Incoming &in);
    Reply pictureRedirect(Id id, const QUrlQuery &query);
    Reply pagedList(const Incoming &in, const QString &kind, const QString &path, const std::vector<Id> &ids, int defaultLimit);
    Reply graphError(const Incoming &in, int status, const QString &type, int code, const QString &message, int subcode = 0);
    Reply oauthError(const Incoming &in, TokenState state, const QString &token);
    Reply json(const QJsonValue &value, int status = 200) const;
    Reply html(const QString &title, const QString &bodyHtml, int status = 200) const;
    Reply notFound() const;
    bool redirectAllowed(const QUrl &target) const;

    QJsonObject personJson(Id id, bool full) const;
    QJsonObject albumJson(Id id) const;
    QJsonObject photoJson(Id id) const;
    QString pictureAddress(const QString &path) const;
    QString profilePictureAddress(Id person, const QString &type) const;
    QString webBase(const Incoming &in) const;

    Reply control(const Incoming &in);
    QJsonObject controlParameters(const Incoming &in, QString *error) const;
    QJsonObject peopleJson() const;
    QJsonObject personDetailJson(Id id) const;
    QJsonObject configJson() const;
    bool applyConfig(const QJsonObject &parameters, QString *error);

    void log(const Incoming &in, int status, const QString &fault);
    void printRequest(const Incoming &in, int status, const QString &fault) const;

    Options options;
    SocialGraph graphData;
    Pictures pictures{graphData};
    FaultList faults;
    QHash<QString, Token> tokens;
    std::vector<LogEntry> requestLog;
    qint64 nextSeq = 1;
    QElapsedTimer clock;
    CertificatePair certificate;

    // What the controls may change; reset returns it to the options.
    QHash<QString, QString> pagingForms;
    int oauthErrorStatus = 400;
    int cursorLength = 0; // 0: as short as the time allows
    QString email;
    QString password;
    qint64 expiresIn = 0;

    std::unique_ptr<Listener> main;
    std::unique_ptr<Listener> pictureListener;
    std::unique_ptr<Listener> https;
};

} // namespace standin

#endif
