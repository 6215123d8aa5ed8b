// Fills a root folder's "cache/" with what the program would have saved from this service, so
// that a warm start without the network can be measured without fetching for hours first: the
// client paces the service at one request a second. Every answer comes from the service's own
// routes, and is stored the way the client stores it.
#include "StandinService.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

namespace standin {

namespace {

// The client's file names for cache keys: plain characters stay, anything else is escaped, so
// that no id reaches outside its folder.
QString escapedName(const QString &key)
{
    static const char Hex[] = "0123456789ABCDEF";
    QString escaped;
    for (unsigned char c : key.toUtf8()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (plain) {
            escaped += QLatin1Char(char(c));
        } else {
            escaped += QLatin1Char('%');
            escaped += QLatin1Char(Hex[c >> 4]);
            escaped += QLatin1Char(Hex[c & 15]);
        }
    }
    return escaped;
}

// Longer keys are shortened by the client with a hash; none written here comes near it.
constexpr int MaximumKeyLength = 200;

} // namespace

// Saved downloads are the body and one zero byte after it, written whole or not at all.
static bool saveDownload(const QString &root, const QString &name, const QByteArray &body, QString *error)
{
    QSaveFile file(root + '/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || file.write("\0", 1) != 1 || !file.commit()) {
        *error = QStringLiteral("cannot write %1/%2").arg(root, name);
        return false;
    }
    return true;
}

// The cache is written from what the service itself answers to the client's own requests.
Reply StandinService::routeGet(Listener &listener, const QString &path, const QString &query)
{
    Incoming in;
    in.listener = &listener;
    in.method = QStringLiteral("GET");
    in.path = path;
    in.query = QUrlQuery(query);
    in.target = path + (query.isEmpty() ? QString() : '?' + query);
    return route(in);
}

bool StandinService::writeCache(const QString &root, QString *error)
{
    QDir folder(root);
    if (!folder.mkpath(QStringLiteral("cache/api")) || !folder.mkpath(QStringLiteral("cache/photos"))) {
        *error = QStringLiteral("cannot make the cache folders below %1").arg(root);
        return false;
    }
    const QString token = issueToken(0);

    auto get = [this](Listener &listener, const QString &path, const QString &query) { return routeGet(listener, path, query); };
    auto save = [&root, error](const QString &name, const QByteArray &body) { return saveDownload(root, name, body, error); };
    auto saveReply = [&](const QString &path, int limit) {
        QString query = QStringLiteral("access_token=") + token;
        QString key = path;
        if (limit > 0) {
            query += QStringLiteral("&limit=") + QString::number(limit);
            key += '.' + QString::number(limit);
        }
        const Reply reply = get(*main, '/' + path, query);
        if (reply.status != 200) {
            *error = QStringLiteral("%1 answered %2").arg(path).arg(reply.status);
            return false;
        }
        key = escapedName(key.replace('/', '.'));
        if (key.size() > MaximumKeyLength) {
            *error = QStringLiteral("the cache key of %1 is too long").arg(path);
            return false;
        }
        // The client never keeps a token: the "next" links are stored without it.
        QByteArray body = reply.body;
        body.replace("access_token=" + token.toLatin1(), "access_token=");
        return save(QStringLiteral("cache/api/") + key + QStringLiteral(".txt"), body);
    };
    // A profile picture as the client saves it from the redirect of "<id>/picture"; the GIF
    // placeholder of a person without one is never stored.
    auto savePicture = [&](const QString &who) {
        const Reply redirect = get(*main, '/' + who + QStringLiteral("/picture"), QStringLiteral("access_token=") + token);
        const QUrl location(QString::fromUtf8(redirect.header("Location")));
        if (redirect.status != 302 || !location.isValid()) {
            *error = QStringLiteral("%1/picture answered %2").arg(who).arg(redirect.status);
            return false;
        }
        const Reply picture = get(*pictureListener, location.path(), location.query());
        const QByteArray type = picture.header("Content-Type");
        if (picture.status != 200 || !type.startsWith("image/") || type.startsWith("image/gif"))
            return true;
        return save(QStringLiteral("cache/photos/") + escapedName(who) + QStringLiteral(".jpg"), picture.body);
    };

    // The login and friends screens: the user ("me", then by id once the reply names it), the
    // friend list, everyone's picture, and the first page of everyone's albums and tagged
    // photos, which the list asks for as each friend's tile is made.
    if (!saveReply(QStringLiteral("me"), 0) || !saveReply(QStringLiteral("me/friends"), 0) || !savePicture(QStringLiteral("me")))
        return false;
    std::vector<Id> people{graphData.user()};
    const std::vector<Id> friends = graphData.friends();
    people.insert(people.end(), friends.begin(), friends.end());
    for (Id id : people) {
        const QString who = QString::number(id);
        if (!savePicture(who) || !saveReply(who + QStringLiteral("/albums"), 12) || !saveReply(who + QStringLiteral("/photos"), 12))
            return false;
    }
    const Id large = graphData.largePhotoFriend();
    return large == 0 || writeLargePhotoCache(root, token, error);
}

bool StandinService::writeLargePhotoCache(const QString &root, const QString &token, QString *error)
{
    auto get = [this](Listener &listener, const QString &path, const QString &query) { return routeGet(listener, path, query); };
    auto save = [&root, error](const QString &name, const QByteArray &body) { return saveDownload(root, name, body, error); };
    const QByteArray tokenText = token.toLatin1();
    const QString domain = serviceDomain() + '/';
    // The pages after the first, under the names the client gives a "next" address: what
    // follows the service's domain, without the token, with / ? & = made dots.
    auto followPages = [&](QByteArray body) {
        for (int page = 0; page < 100; page++) {
            const QString next = QJsonDocument::fromJson(body).object().value(QStringLiteral("paging")).toObject().value(QStringLiteral("next")).toString();
            if (next.isEmpty())
                return true;
            const QUrl address(next);
            const Reply reply = get(*main, address.path(), address.query(QUrl::FullyEncoded));
            if (reply.status != 200) {
                *error = QStringLiteral("%1 answered %2").arg(next).arg(reply.status);
                return false;
            }
            QString key = next.mid(next.indexOf(domain) + domain.size());
            key.replace(QStringLiteral("access_token=") + token + '&', QString());
            for (QChar &c : key) {
                if (c == '/' || c == '?' || c == '&' || c == '=')
                    c = '.';
            }
            key = escapedName(key);
            if (key.size() > MaximumKeyLength) {
                *error = QStringLiteral("the cache key of %1 is too long").arg(next);
                return false;
            }
            body = reply.body;
            QByteArray stored = body;
            stored.replace("access_token=" + tokenText, "access_token=");
            if (!save(QStringLiteral("cache/api/") + key + QStringLiteral(".txt"), stored))
                return false;
        }
        return true;
    };
    auto firstPage = [&](const QString &path) {
        const Reply reply = get(*main, '/' + path, QStringLiteral("access_token=%1&limit=12").arg(token));
        if (reply.status != 200) {
            *error = QStringLiteral("%1 answered %2").arg(path).arg(reply.status);
            return QByteArray();
        }
        QByteArray stored = reply.body;
        stored.replace("access_token=" + tokenText, "access_token=");
        if (!save(QStringLiteral("cache/api/") + escapedName(QString(path).replace('/', '.') + QStringLiteral(".12")) + QStringLiteral(".txt"), stored))
            return QByteArray();
        return reply.body;
    };
    auto savePhotoPicture = [&](const QString &address, const QString &name) {
        const QUrl url(address);
        const Reply picture = get(*pictureListener, url.path(), url.query());
        if (picture.status != 200) {
            *error = QStringLiteral("%1 answered %2").arg(address).arg(picture.status);
            return false;
        }
        return save(QStringLiteral("cache/photos/") + name, picture.body);
    };

    // Everything a visit to their profile, their album and its photos reads: every page of the
    // lists, the album's cover, and each photo's thumbnail and full picture.
    const Id large = graphData.largePhotoFriend();
    const QString who = QString::number(large);
    for (const QString &list : {who + QStringLiteral("/albums"), who + QStringLiteral("/photos")}) {
        const QByteArray first = firstPage(list);
        if (first.isEmpty() || !followPages(first))
            return false;
    }
    for (Id albumId : graphData.person(large)->albums) {
        const QString album = QString::number(albumId);
        const QByteArray first = firstPage(album + QStringLiteral("/photos"));
        if (first.isEmpty() || !followPages(first))
            return false;
        const Reply cover = get(*main, '/' + album + QStringLiteral("/picture"), QStringLiteral("access_token=") + token);
        if (cover.status != 302 || !savePhotoPicture(QString::fromUtf8(cover.header("Location")), escapedName(album) + QStringLiteral(".jpg")))
            return false;
        for (Id photoId : graphData.album(albumId)->photos) {
            const QJsonObject photo = photoJson(photoId);
            const QString name = escapedName(QString::number(photoId));
            if (!savePhotoPicture(photo.value(QStringLiteral("picture")).toString(), name + QStringLiteral("_thumb.jpg")) ||
                !savePhotoPicture(photo.value(QStringLiteral("source")).toString(), name + QStringLiteral(".jpg")))
                return false;
        }
    }
    return true;
}

} // namespace standin
