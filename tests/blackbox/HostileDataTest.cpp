// The real program fed ids and paging addresses meant to lead its files astray: "../", "/", a
// backslash, a NUL, very long text and characters that are odd in a file name. Whatever comes, no
// file is made, changed or read outside the cache folder, and the program keeps running.
#include "ProgramDriver.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <memory>

using namespace blackbox;

namespace
{
// Every file and folder below a folder but those of the cache, with size and change time.
QMap<QString, QString> outsideCache(const QString &root)
{
    QMap<QString, QString> entries;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
    {
        const QString path = walk.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (relative == "cache" || relative.startsWith("cache/"))
        {
            continue;
        }
        const QFileInfo info(path);
        entries.insert(relative, QString::number(info.size()) + " " +
                                     QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    return entries;
}

// A file last read long before it was written: reading it once moves its access time, even on a
// file system that only keeps access times relatively.
bool plantUnread(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    {
        return false;
    }
    file.close();
    struct utimbuf times = {946684800, QDateTime::currentSecsSinceEpoch()};
    return utime(path.toLocal8Bit().constData(), &times) == 0;
}

time_t accessed(const QString &path)
{
    struct stat info;
    return stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_atime : -1;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
} // namespace

TEST(HostileData, IdsAndPagingAddressesNeverReachOutsideTheCacheFolder)
{
    ASSERT_TRUE(x11::available()) << "needs an X display";
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "needs xdotool";
    ProgramRoot root;
    // Where names that climb out of the cache folder would land: the root, the folder above it.
    const QString escape = "glimmerbox-escaped";
    const QString above = QDir(root.root() + "/..").absolutePath();
    ASSERT_FALSE(QFile::exists(above + "/" + escape + ".jpg"));
    ASSERT_TRUE(plantUnread(root.root() + "/canary.jpg", "not a picture of anyone"));
    ASSERT_TRUE(plantUnread(root.root() + "/canary.txt", "{\"data\":[{\"id\":\"1\",\"name\":\"Canary\"}]}"));

    auto standin = std::make_unique<StandinProcess>(
        QStringList{"--friends", "4", "--write-settings", root.root() + "/settings.ini"});
    ASSERT_TRUE(standin->ok()) << standin->error().toStdString();
    HttpClient http;
    const QString graph = standin->graph();
    const QString pictures = standin->value("pictures");

    const QString longID = QString(3000, QChar('7'));
    const QStringList ids = {"../../" + escape,
                             "../../../../../../../../../../tmp/" + escape,
                             "a/b",
                             "..",
                             ".",
                             "/etc/passwd",
                             "..\\..\\" + escape,
                             "../../canary",
                             longID,
                             QString::fromUtf8("Zoë \t\"<>|:*?%2e%2e%2f 日本 \x7f"),
                             "%2e%2e%2f%2e%2e%2f" + escape};
    // Every list the service answers holds these ids, each with a last name that starts with "A"
    // so that the friends list shows them first, and ends in a link to a next page that climbs.
    const auto page = [&](const QString &kind, const QString &next)
    {
        QJsonArray data;
        for (int i = 0; i < ids.size(); ++i)
        {
            // Albums and photos climb as far, but never share an id with a person.
            const QString id = kind == "friend" ? ids[i] : ids[i] + "/" + kind;
            QJsonObject entry{{"id", id}, {"name", QString("%1 A%2").arg(kind).arg(i)}};
            if (kind == "photo")
            {
                entry.insert("picture", pictures + "../../" + escape + "_s.jpg?" + id);
                entry.insert("source", pictures + "p/" + id + "_n.jpg");
            }
            data.append(entry);
        }
        QJsonObject body{{"data", data}};
        if (!next.isEmpty())
        {
            body.insert("paging", QJsonObject{{"next", next}});
        }
        return json(body);
    };
    const auto serve = [&](const QString &pattern, const QByteArray &body)
    {
        return http
            .control(*standin, "faults",
                     QJsonObject{{"pattern", pattern},
                                 {"kind", "status"},
                                 {"status", 200},
                                 {"contentType", "application/json; charset=UTF-8"},
                                 {"body", QString::fromUtf8(body)},
                                 {"listener", "main"}})
            .value("ok")
            .toBool();
    };
    ASSERT_TRUE(serve("/friends\\?", page("friend", "")));
    ASSERT_TRUE(serve("/albums\\?",
                      page("album", graph + "../../../../" + escape + "?access_token=x&until=100&" + longID)));
    ASSERT_TRUE(serve("/photos\\?", page("photo", graph + "..%2F..%2F" + escape + "/photos?until=5&after_id=" +
                                                      ids[0] + "&x=" + QString(5000, QChar('a')))));

    const QMap<QString, QString> before = outsideCache(root.root());
    Program program(root);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntil([&] { return loginScreen(program.shot(), true); }, 60000));
    ASSERT_TRUE(program.logIn(standin->value("email"), standin->value("password")));

    // The friends list of those ids; the first one's profile, its first album and its first photo.
    ASSERT_TRUE(program.waitUntil([&] { return static_cast<qsizetype>(cachedFriends(root.root()).size()) == ids.size(); }, 60000))
        << program.output.constData();
    ASSERT_TRUE(program.waitUntil([&] { return program.still(QRect(0, listTop, 432, 300)); }, 30000));
    const double firstRow = -25 - 25 * 0.333 - 12.5;
    ASSERT_TRUE(program.click(listPoint(-37.5, firstRow)));
    const auto asked = [&](int fault)
    {
        const QJsonArray all = http.controlGet(*standin, "faults").value("faults").toArray();
        return all.size() > fault && all[fault].toObject().value("hits").toInt() > 0;
    };
    ASSERT_TRUE(program.waitUntil([&] { return asked(1); }, 60000));
    program.pause(4000);
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/hostile-profile.png");
    ASSERT_TRUE(program.click(gridPoint(firstHeader, 0)));
    ASSERT_TRUE(program.waitUntil([&] { return asked(2); }, 60000));
    program.pause(4000);
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/hostile-album.png");
    ASSERT_TRUE(program.click(gridPoint(firstHeader, 0)));
    program.pause(4000);
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/hostile-photo.png");
    EXPECT_TRUE(program.healthy()) << program.output.constData();
    bool pictureAsked = false;
    QStringList paths;
    for (const QJsonValue &entry : http.controlGet(*standin, "log").value("requests").toArray())
    {
        pictureAsked = pictureAsked || entry.toObject().value("path").toString().endsWith("_n.jpg");
        paths << entry.toObject().value("path").toString().left(80) + " " +
                     QString::number(entry.toObject().value("status").toInt());
    }
    EXPECT_TRUE(pictureAsked) << "a hostile photo was opened full size; the service saw:\n"
                              << paths.join('\n').toStdString();

    // A reply with a NUL in an id is no reply at all: the list of before stays.
    const QByteArray friends = QFile(root.root() + "/cache/api/me.friends.txt").exists()
                                   ? root.scratch.read("cache/api/me.friends.txt")
                                   : QByteArray();
    ASSERT_TRUE(http.control(*standin, "faults/clear").value("ok").toBool());
    ASSERT_TRUE(serve("/friends\\?", "{\"data\":[{\"id\":\"..\\u0000/x\",\"name\":\"Nul\"}]}"));
    const qsizetype mark = program.output.size();
    ASSERT_TRUE(program.click(trailTile(0)));
    program.pause(1500);
    ASSERT_TRUE(program.click(QPoint(240, listTop / 2)));
    ASSERT_TRUE(program.waitUntil([&] { return program.still(QRect(0, listTop, 432, 300)); }, 30000));
    ASSERT_TRUE(program.pullDown(QPoint(200, 300), 250));
    EXPECT_TRUE(program.waitUntil([&] { return program.output.indexOf("CCFBApi: reply failed", mark) >= 0; },
                                  60000));
    EXPECT_EQ(friends, root.scratch.read("cache/api/me.friends.txt"));
    EXPECT_TRUE(program.healthy()) << program.output.constData();
    program.stop();
    EXPECT_EQ(0, program.process.exitCode()) << program.errors.constData();

    // Nothing outside the cache folder came, went or changed, nothing was read there, nothing
    // climbed out of the root; inside it, every file is in one of its two folders or itself.
    EXPECT_EQ(before, outsideCache(root.root()));
    EXPECT_EQ(946684800, accessed(root.root() + "/canary.jpg"));
    EXPECT_EQ(946684800, accessed(root.root() + "/canary.txt"));
    QStringList strays = QDir(above).entryList({escape + "*"});
    strays += QDir(root.root()).entryList({escape + "*"});
    strays += QDir("/tmp").entryList({escape + "*"});
    EXPECT_EQ(QStringList(), strays);
    QDirIterator cached(root.root() + "/cache", QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
    int files = 0;
    while (cached.hasNext())
    {
        const QString relative = QDir(root.root() + "/cache").relativeFilePath(cached.next());
        const QStringList parts = relative.split('/');
        const bool folder = (relative == "api" || relative == "photos") && cached.fileInfo().isDir();
        EXPECT_TRUE(folder || (parts.size() == 1 && cached.fileInfo().isFile()) ||
                    (parts.size() == 2 && (parts[0] == "api" || parts[0] == "photos") && cached.fileInfo().isFile()))
            << relative.toStdString();
        EXPECT_LE(parts.last().toUtf8().size(), 255) << relative.toStdString();
        files++;
    }
    EXPECT_GT(files, 3);
    // Last, since it reads every file, the canaries too.
    expectNoSecrets(root.root(), program.transcript, tokensSeen(http, *standin), standin->value("password"));
}
