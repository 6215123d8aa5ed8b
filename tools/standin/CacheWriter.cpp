// Fills a root folder's "cache/" with what the program would have saved from this service, so
// that a warm start without the network can be measured without fetching for hours first: the
// client paces the service at one request a second. Every answer comes from the service's own
// routes, and is stored the way the client stores it.
#include "StandinService.h"

#include <QDir>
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

bool StandinService::writeCache(const QString &root, QString *error)
{
    QDir folder(root);
    if (!folder.mkpath(QStringLiteral("cache/api")) || !folder.mkpath(QStringLiteral("cache/photos"))) {
        *error = QStringLiteral("cannot make the cache folders below %1").arg(root);
        return false;
    }
    const QString token = issueToken(0);

    auto get = [this](Listener &listener, const QString &path, const QString &query) {
        Incoming in;
        in.listener = &listener;
        in.method = QStringLiteral("GET");
        in.path = path;
        in.query = QUrlQuery(query);
        in.target = path + (query.isEmpty() ? QString() : '?' + query);
        return route(in);
    };
    // Saved downloads are the body and one zero byte after it, written whole or not at all.
    auto save = [&root, error](const QString &name, const QByteArray &body) {
        QSaveFile file(root + '/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || file.write("\0", 1) != 1 || !file.commit()) {
            *error = QStringLiteral("cannot write %1/%2").arg(root, name);
            return false;
        }
        return true;
    };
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
    return true;
}

} // namespace standin
