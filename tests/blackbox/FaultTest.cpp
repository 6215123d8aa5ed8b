// The real program while the service misbehaves: each kind of broken answer, one at a time, for
// the friends list, an album list, a photo page and a picture. After each the program still runs,
// every file the cache held is still there unchanged, and the screen shows the failure: the lists
// keep what they showed, a picture that did not come is a black tile.
#include "ProgramDriver.h"

#include <QMap>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

using namespace blackbox;

namespace
{
// Every file below a folder, by path relative to it.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (entries.hasNext())
    {
        const QString path = entries.next();
        QFile file(path);
        files.insert(QDir(folder).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return files;
}

// The files of before that are gone or changed in after.
QStringList lost(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList gone;
    for (auto file = before.cbegin(); file != before.cend(); ++file)
    {
        if (!after.contains(file.key()) || after.value(file.key()) != file.value())
        {
            gone << file.key();
        }
    }
    return gone;
}

struct Fault
{
    const char *name;
    QJsonObject fields;
    // Whether the program must see a failure: a body of the service's JSON under another label
    // is still the answer.
    bool failsGraph;
};

// The broken answers the service can give. The large one is the full 50 MB.
const std::vector<Fault> &faults()
{
    static const std::vector<Fault> all = {
        {"HTTP 500", {{"kind", "status"}, {"status", 500}}, true},
        {"garbage body", {{"kind", "garbage"}}, true},
        {"truncated body", {{"kind", "truncate"}}, true},
        {"empty body", {{"kind", "empty"}}, true},
        {"wrong Content-Type", {{"kind", "contentType"}}, false},
        {"50 MB body", {{"kind", "large"}}, true},
        {"stalled reply", {{"kind", "stall"}}, true},
        {"dropped connection", {{"kind", "drop"}}, true},
        {"redirect loop", {{"kind", "redirectLoop"}}, true},
    };
    return all;
}

// The program, logged in against a fresh stand-in that waits two seconds before a stalled
// download counts as failed.
class FaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x11::available()) << "needs an X display";
        ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "needs xdotool";
        ASSERT_TRUE(root.scratch.write("settings.ini", "[network]\ninactivityTimeout=2\n"));
        standin = std::make_unique<StandinProcess>(
            QStringList{"--friends", "12", "--write-settings", root.root() + "/settings.ini"});
        ASSERT_TRUE(standin->ok()) << standin->error().toStdString();
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitUntil([&] { return loginScreen(program.shot(), true); }, 60000));
        ASSERT_TRUE(program.logIn(standin->value("email"), standin->value("password")));
        ASSERT_TRUE(program.waitUntil([&] { return cachedFriends(root.root()).size() == 12; }, 60000));
    }

    QString cache() const { return root.root() + "/cache"; }

    // Adds a fault; its id, or -1.
    int addFault(const QString &pattern, const QString &listener, QJsonObject fields)
    {
        fields.insert("pattern", pattern);
        fields.insert("listener", listener);
        const QJsonObject answer = http.control(*standin, "faults", fields);
        return answer.value("ok").toBool() ? answer.value("id").toInt() : -1;
    }
    bool clearFault(int id)
    {
        return http.control(*standin, "faults/clear", QJsonObject{{"id", id}}).value("ok").toBool();
    }
    int hits(int id)
    {
        for (const QJsonValue &fault : http.controlGet(*standin, "faults").value("faults").toArray())
        {
            if (fault.toObject().value("id").toInt() == id)
            {
                return fault.toObject().value("hits").toInt();
            }
        }
        return 0;
    }

    // Adds the fault, does what makes the program ask, and waits until the service has given the
    // broken answer and the program has dealt with it (its diagnostic line, or a pause when the
    // answer is still usable). Then the fault goes, and nothing of the cache may be lost.
    // Whatever else must happen while the fault is in place (another fault taken away or put
    // back) is done by the arranged callback, with true once it is in place and false before it goes.
    void inject(const QString &pattern, const QString &listener, const Fault &fault, bool expectFailure,
                const std::function<void()> &ask, const char *what,
                const std::function<void(bool)> &arranged = [](bool) {})
    {
        SCOPED_TRACE(std::string(what) + ": " + fault.name);
        const QMap<QString, QByteArray> before = filesBelow(cache());
        const qsizetype mark = program.output.size();
        const int id = addFault(pattern, listener, fault.fields);
        ASSERT_GE(id, 0);
        arranged(true);
        ask();
        EXPECT_TRUE(program.waitUntil([&] { return hits(id) > 0; }, 60000)) << "the program never asked";
        const QByteArray line = listener == "pictures" ? "CCFBApi: picture failed" : "CCFBApi: reply failed";
        if (expectFailure)
        {
            EXPECT_TRUE(program.waitUntil([&] { return program.output.indexOf(line, mark) >= 0; }, 60000))
                << program.output.mid(mark).constData();
        }
        else
        {
            program.pause(2000);
        }
        arranged(false);
        ASSERT_TRUE(clearFault(id));
        EXPECT_TRUE(program.healthy()) << program.output.mid(mark).constData();
        EXPECT_EQ(QStringList(), lost(before, filesBelow(cache())));
    }

    // Pulls the list or page down far enough to refresh it, once it rests.
    void pullToRefresh()
    {
        EXPECT_TRUE(program.waitUntil([&] { return program.still(QRect(0, listTop, 432, 300)); }, 30000));
        EXPECT_TRUE(program.pullDown(QPoint(200, 300), 250));
    }

    ProgramRoot root;
    std::unique_ptr<StandinProcess> standin;
    HttpClient http;
    Program program{root};
};
} // namespace

TEST_F(FaultTest, BrokenAnswersForEveryKindOfRequestLeaveTheCacheAndTheProgramWhole)
{
    if (HasFatalFailure())
    {
        return;
    }
    const QString me = ownID(root.root());
    const std::vector<Friend> friends = cachedFriends(root.root());
    // The first friend's album of a few photos: all but its newest are held back (not found)
    // from the start, so that the program's caching of every picture leaves one of them to
    // break later.
    const Friend person = friends[0];
    QString albumID;
    QStringList heldBack;
    for (const QJsonValue &entry :
         http.controlGet(*standin, "person", "id=" + person.id).value("albums").toArray())
    {
        const QJsonArray photos = entry.toObject().value("photos").toArray();
        if (photos.size() >= 3 && photos.size() <= 12)
        {
            albumID = entry.toObject().value("id").toString();
            for (int i = 1; i < photos.size(); ++i)
            {
                heldBack << photos[i].toString();
            }
            break;
        }
    }
    ASSERT_FALSE(albumID.isEmpty()) << "the sample graph's first friend has an album of a few photos";
    const int holdAll = addFault("/p/(" + heldBack.join('|') + ")_n\\.jpg", "pictures",
                                 QJsonObject{{"kind", "status"}, {"status", 404}});
    ASSERT_GE(holdAll, 0);
    const QString ownPicture = root.root() + "/cache/photos/" + me + ".jpg";
    const double firstRow = -25 - bannersBefore(friends[0]) * 25 * 0.333 - 12.5;
    const QString friendPicture = root.root() + "/cache/photos/" + friends[0].id + ".jpg";
    const auto listShown = [&]
    {
        const QImage shot = program.shot();
        return tileShows(shot, listPoint(-37.5, -12.5), listUnit, ownPicture) &&
               tileShows(shot, listPoint(-37.5, firstRow), listUnit, friendPicture);
    };
    ASSERT_TRUE(program.waitUntil(listShown, 120000));

    // The friends list: each broken answer to a pulled refresh leaves the list as it was.
    for (const Fault &fault : faults())
    {
        inject("/friends\\?", "main", fault, fault.failsGraph, [&] { pullToRefresh(); }, "friends list");
        EXPECT_TRUE(program.waitUntil(listShown, 30000)) << fault.name;
        EXPECT_EQ(12u, cachedFriends(root.root()).size()) << fault.name;
    }

    // A friend's profile, with the album.
    ASSERT_TRUE(program.click(listPoint(-37.5, firstRow)));
    const QString albumsFile = "cache/api/" + person.id + ".albums.12.txt";
    ASSERT_TRUE(program.waitUntil([&] { return cachedIDs(root.root(), albumsFile).contains(albumID); }, 60000));
    const QStringList albums = cachedIDs(root.root(), albumsFile);
    const QPoint cover = gridPoint(firstHeader, static_cast<int>(albums.indexOf(albumID)));
    const QString coverPicture = root.root() + "/cache/photos/" + albumID + ".jpg";
    const auto profileShown = [&] { return gridShows(program.shot(), cover, coverPicture); };
    ASSERT_TRUE(program.waitUntil(profileShown, 120000));

    // The album list: refreshed by a pull, broken, the covers stay.
    for (const Fault &fault : faults())
    {
        inject("/albums\\?", "main", fault, fault.failsGraph, [&] { pullToRefresh(); }, "album list");
        EXPECT_TRUE(program.waitUntil(profileShown, 30000)) << fault.name;
        EXPECT_EQ(albums, cachedIDs(root.root(), albumsFile)) << fault.name;
    }

    // The album's page of photos: refreshed by a pull, broken, the thumbnails stay.
    ASSERT_TRUE(program.click(cover));
    const QString albumFile = "cache/api/" + albumID + ".photos.12.txt";
    ASSERT_TRUE(program.waitUntil([&] { return cachedIDs(root.root(), albumFile).size() >= 3; }, 60000));
    const QStringList inAlbum = cachedIDs(root.root(), albumFile);
    const auto thumbnail = [&](const QString &photo) { return root.root() + "/cache/photos/" + photo + "_thumb.jpg"; };
    const auto albumShown = [&]
    {
        const QImage shot = program.shot();
        return gridShows(shot, gridPoint(firstHeader, 0), thumbnail(inAlbum[0])) &&
               gridShows(shot, gridPoint(firstHeader, 1), thumbnail(inAlbum[1]));
    };
    ASSERT_TRUE(program.waitUntil(albumShown, 120000));
    int brokenIndex = -1;
    for (int i = 1; i < inAlbum.size() && brokenIndex < 0; ++i)
    {
        if (heldBack.contains(inAlbum[i]) && !QFile::exists(root.root() + "/cache/photos/" + inAlbum[i] + ".jpg"))
        {
            brokenIndex = i;
        }
    }
    for (const Fault &fault : faults())
    {
        inject("^/" + albumID + "/photos\\?", "main", fault, fault.failsGraph, [&] { pullToRefresh(); },
               "photo page");
        EXPECT_TRUE(program.waitUntil(albumShown, 30000)) << fault.name;
        EXPECT_EQ(inAlbum, cachedIDs(root.root(), albumFile)) << fault.name;
    }

    // A picture: one photo seen full size first (its picture is then the good copy kept), then
    // another, whose full picture breaks each time: its view turns black and nothing is stored.
    // Between the faults a held answer (not found) keeps the program's caching of every
    // picture from storing the one that is to break.
    const auto openFull = [&](int index) { EXPECT_TRUE(program.click(gridPoint(firstHeader, index))); };
    const auto back = [&]
    {
        // The trail's person is one step back: from the photo to the album's grid.
        EXPECT_TRUE(program.click(trailTile(1)));
        EXPECT_TRUE(program.waitUntil(albumShown, 30000));
    };
    ASSERT_GE(brokenIndex, 1) << "a photo of the album still to be cached";
    const QString brokenPicture = root.root() + "/cache/photos/" + inAlbum[brokenIndex] + ".jpg";
    const QString brokenPattern = "/p/" + inAlbum[brokenIndex] + "_n\\.jpg";
    int held = addFault(brokenPattern, "pictures", QJsonObject{{"kind", "status"}, {"status", 404}});
    clearFault(holdAll);
    ASSERT_FALSE(QFile::exists(brokenPicture));
    openFull(0);
    const QString seenPicture = root.root() + "/cache/photos/" + inAlbum[0] + ".jpg";
    ASSERT_TRUE(program.waitUntil(
        [&] { return QFile::exists(seenPicture) && fullViewShows(program.shot(), seenPicture); }, 60000));
    back();
    const auto blackView = [&]
    {
        const QRgb middle = average(program.shot(), QRect(200, 300, 80, 80));
        return qRed(middle) < 24 && qGreen(middle) < 24 && qBlue(middle) < 24;
    };
    const auto release = [&](bool inPlace)
    {
        if (inPlace)
        {
            EXPECT_TRUE(clearFault(held));
        }
        else
        {
            held = addFault(brokenPattern, "pictures", QJsonObject{{"kind", "status"}, {"status", 404}});
        }
    };
    for (const Fault &fault : faults())
    {
        inject(brokenPattern, "pictures", fault, true, [&] { openFull(brokenIndex); }, "picture", release);
        EXPECT_TRUE(program.waitUntil(blackView, 30000)) << fault.name;
        EXPECT_FALSE(QFile::exists(brokenPicture)) << fault.name;
        back();
    }

    // The token revoked at the service while the program runs: every Graph request fails from
    // then on, and each screen keeps what it showed on its way back.
    ASSERT_TRUE(http.control(*standin, "token/revoke").value("ok").toBool());
    // A fault that changes nothing, to see when the program has asked.
    const Fault revoked{"token revoked", {{"kind", "delay"}, {"delayMs", 1}}, true};
    inject("^/" + albumID + "/photos\\?", "main", revoked, true, [&] { pullToRefresh(); }, "photo page");
    EXPECT_TRUE(program.waitUntil(albumShown, 30000));
    EXPECT_EQ(inAlbum, cachedIDs(root.root(), albumFile));
    // Pictures are public: the one that broke before now comes, token or not.
    clearFault(held);
    openFull(brokenIndex);
    EXPECT_TRUE(program.waitUntil(
        [&] { return QFile::exists(brokenPicture) && fullViewShows(program.shot(), brokenPicture); }, 60000));
    back();
    ASSERT_TRUE(program.click(trailTile(1)));
    ASSERT_TRUE(program.waitUntil(profileShown, 30000));
    inject("/albums\\?", "main", revoked, true, [&] { pullToRefresh(); }, "album list");
    EXPECT_TRUE(program.waitUntil(profileShown, 30000));
    EXPECT_EQ(albums, cachedIDs(root.root(), albumsFile));
    ASSERT_TRUE(program.click(trailTile(0)));
    program.pause(1500);
    ASSERT_TRUE(program.click(QPoint(240, listTop / 2)));
    ASSERT_TRUE(program.waitUntil(listShown, 30000));
    inject("/friends\\?", "main", revoked, true, [&] { pullToRefresh(); }, "friends list");
    EXPECT_TRUE(program.waitUntil(listShown, 30000));
    EXPECT_EQ(12u, cachedFriends(root.root()).size());
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/faults-after.png");

    program.stop();
    EXPECT_EQ(QProcess::NormalExit, program.process.exitStatus());
    EXPECT_EQ(0, program.process.exitCode()) << program.errors.constData();
    // Broken answers or not, the token never went into a file or onto standard output.
    expectNoSecrets(root.root(), program.transcript, tokensSeen(http, *standin), standin->value("password"));
}

namespace
{
bool run(const QString &command, const QStringList &arguments)
{
    QProcess process;
    process.start(command, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Writes filler into the folder until its file system is full.
void fill(const QString &file)
{
    QFile filler(file);
    if (!filler.open(QIODevice::WriteOnly))
    {
        return;
    }
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush())
    {
    }
}
} // namespace

TEST_F(FaultTest, DamagedCacheFilesAReadOnlyCacheAndAFullDiskLoseNothingGood)
{
    if (HasFatalFailure())
    {
        return;
    }
    const std::vector<Friend> friends = cachedFriends(root.root());
    ASSERT_TRUE(program.waitUntil([&] { return program.pictures() >= 8; }, 120000));
    program.pause(3000);
    program.stop();
    ASSERT_EQ(0, program.process.exitCode());

    // Damaged files: the friends reply cut in half, one friend's picture garbage, another's empty.
    QStringList damaged = {"api/me.friends.txt"};
    for (const Friend &person : friends)
    {
        if (damaged.size() < 3 && QFile::exists(cache() + "/photos/" + person.id + ".jpg"))
        {
            damaged << "photos/" + person.id + ".jpg";
        }
    }
    ASSERT_EQ(3, damaged.size());
    const QByteArray reply = root.scratch.read("cache/" + damaged[0]);
    ASSERT_TRUE(root.scratch.write("cache/" + damaged[0], reply.left(reply.size() / 2)));
    ASSERT_TRUE(root.scratch.write("cache/" + damaged[1], QByteArray(3000, '\x5a')));
    ASSERT_TRUE(root.scratch.write("cache/" + damaged[2], QByteArray()));
    QMap<QString, QByteArray> good = filesBelow(cache());
    for (const QString &file : damaged)
    {
        good.remove(file);
    }

    // The cache on a small file system of its own, when this test may mount one.
    const QMap<QString, QByteArray> all = filesBelow(cache());
    bool mounted = false;
    ScopeExit unmount(
        [&]
        {
            if (mounted)
            {
                run("umount", {"-l", cache()});
            }
        });
    if (geteuid() == 0 && QDir().rename(cache(), cache() + ".side") && QDir().mkpath(cache()))
    {
        qint64 bytes = 0;
        for (const QByteArray &file : all)
        {
            bytes += file.size() + 4096;
        }
        const QString size = QString("size=%1k,mode=0755").arg(bytes / 1024 + 4096);
        mounted = run("mount", {"-t", "tmpfs", "-o", size, "tmpfs", cache()});
        for (auto file = all.cbegin(); file != all.cend(); ++file)
        {
            ASSERT_TRUE(root.scratch.write("cache/" + file.key(), file.value()));
        }
        QDir(cache() + ".side").removeRecursively();
    }
    EXPECT_EQ(all, filesBelow(cache()));

    // Started again and logged in: the damaged reply is asked for anew, the rest stays.
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntil([&] { return loginScreen(program.shot(), false); }, 60000))
        << "the cached own tile";
    ASSERT_TRUE(program.logIn(standin->value("email"), standin->value("password")));
    EXPECT_TRUE(program.waitUntil([&] { return cachedFriends(root.root()).size() == 12; }, 60000));
    // The damaged pictures are removed and downloaded again rather than shown black for ever.
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_TRUE(program.waitUntil([&] { return !QImage(cache() + "/" + damaged[i]).isNull(); }, 60000)) << qPrintable(damaged[i]);
    }
    program.pause(3000);
    EXPECT_TRUE(program.healthy()) << program.output.constData();
    EXPECT_EQ(QStringList(), lost(good, filesBelow(cache())));
    if (!mounted)
    {
        program.stop();
        GTEST_SKIP() << "the read-only cache and the full disk need a file system of their own: run as root";
    }

    const double firstRow = -25 - bannersBefore(friends[0]) * 25 * 0.333 - 12.5;
    const auto useTheProgram = [&](const char *what)
    {
        SCOPED_TRACE(what);
        const QMap<QString, QByteArray> before = filesBelow(cache());
        const qsizetype mark = program.output.size();
        pullToRefresh();
        EXPECT_TRUE(program.waitUntil([&] { return program.output.indexOf("CCFBApi::Request", mark) >= 0; }, 30000));
        program.pause(3000);
        EXPECT_TRUE(program.click(listPoint(-37.5, firstRow)));
        program.pause(8000);
        EXPECT_TRUE(program.healthy()) << program.output.mid(mark).constData();
        EXPECT_EQ(QStringList(), lost(before, filesBelow(cache())));
        EXPECT_TRUE(program.click(trailTile(0)));
        program.pause(1500);
        EXPECT_TRUE(program.click(QPoint(240, listTop / 2)));
    };

    // A cache folder that cannot be written to.
    ASSERT_TRUE(run("mount", {"-o", "remount,ro", cache()}));
    useTheProgram("read-only cache folder");
    ASSERT_TRUE(run("mount", {"-o", "remount,rw", cache()}));

    // A full disk.
    fill(cache() + "/filler");
    useTheProgram("full disk");
    EXPECT_TRUE(QFile::remove(cache() + "/filler"));

    program.stop();
    EXPECT_EQ(QProcess::NormalExit, program.process.exitStatus());
    EXPECT_EQ(0, program.process.exitCode()) << program.errors.constData();
    expectNoSecrets(root.root(), program.transcript, tokensSeen(http, *standin), standin->value("password"));
}
