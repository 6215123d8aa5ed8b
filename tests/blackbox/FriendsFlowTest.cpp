// The real program against the stand-in social service, used the way a person uses it: the
// mouse and keyboard through xdotool, the screen through screenshots, the cache folder on disk.
#include "StandinHarness.h"
#include "TestSupport.h"
#include "X11Window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSizeF>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
bool xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Where things are in the 480 x 720 window (logical pixels).
// The login screen: a camera 100 units wide over the whole window, 4.8 pixels a unit.
const QPoint loginOwnTile(240, 300);       // centre of the 25-unit own tile standing on y = 0
const QPoint loginButton(240, 418);        // "Login", 80 x 20 units, 2 units below it
const QPoint loginOfflineButton(240, 499); // "Login Offline", 60 x 10 units, 2 units below that
// The friends list: its camera shows 100 units across the left 432 pixels, below the 36-pixel
// header; at rest the own tile's top edge is at the top of the list.
const double listUnit = 4.32;
const int listTop = 36;
QPoint listPoint(double x, double y)
{
    return QPoint(static_cast<int>(216 + x * listUnit), static_cast<int>(listTop - y * listUnit));
}
const QPoint logoutTile = listPoint(37.5, -12.5);

struct Friend
{
    QString id;
    QByteArray name;
    QByteArray lastName;
};

// The friends of the cached friends reply, in the list's order (last name, then name, bytes).
std::vector<Friend> cachedFriends(const QString &root)
{
    QFile file(root + "/cache/api/me.friends.txt");
    std::vector<Friend> list;
    if (!file.open(QIODevice::ReadOnly))
    {
        return list;
    }
    QByteArray body = file.readAll();
    body.chop(body.endsWith('\0') ? 1 : 0);
    for (const QJsonValue &entry : QJsonDocument::fromJson(body).object().value("data").toArray())
    {
        Friend person;
        person.id = entry.toObject().value("id").toString();
        person.name = entry.toObject().value("name").toString().toUtf8();
        person.lastName = person.name.mid(person.name.lastIndexOf(' ') + 1);
        list.push_back(person);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const Friend &a, const Friend &b)
                     {
                         const int byLast = strcmp(a.lastName.constData(), b.lastName.constData());
                         return byLast != 0 ? byLast < 0 : strcmp(a.name.constData(), b.name.constData()) < 0;
                     });
    return list;
}

QString ownID(const QString &root)
{
    QFile file(root + "/cache/api/me.txt");
    if (!file.open(QIODevice::ReadOnly))
    {
        return QString();
    }
    QByteArray body = file.readAll();
    body.chop(body.endsWith('\0') ? 1 : 0);
    return QJsonDocument::fromJson(body).object().value("id").toString();
}

QRgb average(const QImage &image, const QRect &area)
{
    long red = 0, green = 0, blue = 0, count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
    {
        for (int x = area.left(); x <= area.right(); ++x)
        {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            count++;
        }
    }
    return count > 0 ? qRgb(static_cast<int>(red / count), static_cast<int>(green / count),
                            static_cast<int>(blue / count))
                     : 0;
}

bool close(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether the square of a 25-unit tile centred at centre shows the picture: the picture fills
// the tile inside its 1-unit border, so a patch near its top-left corner must look alike.
bool tileShows(const QImage &shot, const QPoint &centre, double unit, const QString &pictureFile)
{
    const QImage picture(pictureFile);
    if (picture.isNull() || shot.isNull())
    {
        return false;
    }
    const double side = 23 * unit;
    const QRect onScreen(static_cast<int>(centre.x() - side / 2 + side * 0.15),
                         static_cast<int>(centre.y() - side / 2 + side * 0.15), static_cast<int>(side * 0.15),
                         static_cast<int>(side * 0.15));
    const QRect inPicture(static_cast<int>(picture.width() * 0.15), static_cast<int>(picture.height() * 0.15),
                          static_cast<int>(picture.width() * 0.15),
                          static_cast<int>(picture.height() * 0.15));
    return close(average(shot, onScreen), average(picture, inPicture), 28);
}

// The profile and album pages: a camera 100 units wide over the whole width below the header,
// the page's title at the top once its lists are in. A grid tile is 24.25 units, rows 25 apart,
// under a title of 8.325 units and section headers of three quarters of that.
const double pageUnit = 4.8;
const double titleHeight = 25 * 0.333;
const double headerHeight = titleHeight * 0.75;
const double gridTile = 24.25;
QPoint pagePoint(double x, double y)
{
    return QPoint(static_cast<int>(240 + x * pageUnit), static_cast<int>(listTop - y * pageUnit));
}
// The centre of tile index of a grid whose header's centre is at headerY.
QPoint gridPoint(double headerY, int index)
{
    return pagePoint(-37.875 + (index % 4) * 25.25, headerY - headerHeight / 2 - 12.5 - (index / 4) * 25);
}
// The centre y of the header that follows a grid of count tiles under a header at headerY.
double headerAfter(double headerY, int count)
{
    const int rows = count > 0 ? (count + 3) / 4 : 0;
    return rows > 0 ? headerY - headerHeight / 2 - 12.5 - (rows - 1) * 25 - gridTile / 2 - headerHeight / 2
                    : headerY - headerHeight;
}
const double firstHeader = -titleHeight - headerHeight / 2;
// The trail along the bottom: squares as high as the footer (a tenth of the screen, less the
// part the list overlaps), from the left, the friends button first.
const double trailSide = 150 * (1 - 0.05 - 0.8525);
QPoint trailTile(int index)
{
    const double pixels = trailSide * pageUnit;
    return QPoint(static_cast<int>(pixels * (index + 0.5)), static_cast<int>(720 - pixels / 2));
}

// The ids of a cached list reply, in its order.
QStringList cachedIDs(const QString &root, const QString &relative)
{
    QFile file(root + "/" + relative);
    QStringList ids;
    if (!file.open(QIODevice::ReadOnly))
    {
        return ids;
    }
    QByteArray body = file.readAll();
    body.chop(body.endsWith('\0') ? 1 : 0);
    for (const QJsonValue &entry : QJsonDocument::fromJson(body).object().value("data").toArray())
    {
        ids << entry.toObject().value("id").toString();
    }
    return ids;
}

// The fitted size, in units, of a picture on a photo tile of the given side.
QSizeF fitted(const QImage &picture, double side)
{
    const double aspect = static_cast<double>(picture.width()) / picture.height();
    if (aspect > 1)
    {
        return QSizeF(side - 2, side / aspect - 2);
    }
    if (aspect < 1)
    {
        return QSizeF(aspect * side - 2, side - 2);
    }
    return QSizeF(side, side);
}

// Whether the middle of a picture is where it should be on the screen: the middle two fifths of
// the picture as drawn at that size in pixels, centred there.
bool middleShows(const QImage &shot, const QPoint &centre, const QSizeF &pixels, const QString &pictureFile)
{
    const QImage picture(pictureFile);
    if (picture.isNull() || shot.isNull())
    {
        return false;
    }
    const QRect onScreen(static_cast<int>(centre.x() - pixels.width() * 0.2),
                         static_cast<int>(centre.y() - pixels.height() * 0.2),
                         static_cast<int>(pixels.width() * 0.4), static_cast<int>(pixels.height() * 0.4));
    const QRect inPicture(static_cast<int>(picture.width() * 0.3), static_cast<int>(picture.height() * 0.3),
                          static_cast<int>(picture.width() * 0.4), static_cast<int>(picture.height() * 0.4));
    return close(average(shot, onScreen), average(picture, inPicture), 28);
}

// A photo tile of a page's grid showing its picture, fitted inside its border.
bool gridShows(const QImage &shot, const QPoint &centre, const QString &pictureFile)
{
    const QSizeF size = fitted(QImage(pictureFile), gridTile);
    return middleShows(shot, centre, size * pageUnit, pictureFile);
}

// A photo in full view: the picture fills the page's width, or its height when it is upright.
bool fullViewShows(const QImage &shot, const QString &pictureFile)
{
    const QImage picture(pictureFile);
    if (picture.isNull())
    {
        return false;
    }
    const double viewHeight = 720 * 0.8525;
    const double scale =
        picture.width() >= picture.height() ? 480.0 / picture.width() : viewHeight / picture.height();
    return middleShows(shot, QPoint(240, static_cast<int>(listTop + viewHeight / 2)),
                       QSizeF(picture.width() * scale, picture.height() * scale), pictureFile);
}

// The program in a root folder of its own, its output collected as it runs.
class Program
{
public:
    explicit Program(const ProgramRoot &root) : root(root) {}
    ~Program() { stop(); }

    bool start()
    {
        output.clear();
        process.setWorkingDirectory(QDir::tempPath());
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(root.binary(), {});
        if (!process.waitForStarted(10000))
        {
            return false;
        }
        window = x11::findWindow("Glimmerbox", 60000);
        return window != 0;
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
        {
            return;
        }
        if (window != 0)
        {
            x11::requestClose(window);
        }
        if (!process.waitForFinished(60000))
        {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    // Polls until the condition holds, reading the program's output meanwhile.
    bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition())
        {
            if (timer.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
            {
                return false;
            }
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
        }
        return true;
    }
    void pause(int ms)
    {
        waitUntil([] { return false; }, ms);
    }
    QImage shot() const { return x11::capture(window).convertToFormat(QImage::Format_RGB32); }
    // Whether an area of the window shows the same a quarter of a second later.
    bool still(const QRect &area)
    {
        const QImage before = shot().copy(area);
        pause(250);
        return !before.isNull() && before == shot().copy(area);
    }
    QPoint screen(const QPoint &inWindow) const { return x11::geometry(window).topLeft() + inWindow; }

    // Held long enough to span a few frames even on a busy machine: a press and its release
    // within one frame never reach the scenes.
    bool click(const QPoint &inWindow)
    {
        const QPoint at = screen(inWindow);
        return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}) &&
               xdotool({"mousedown", "1"}) && (pause(300), true) && xdotool({"mouseup", "1"});
    }
    // A finger pulling the list down slowly, held well over half a second.
    bool pullDown(const QPoint &from, int pixels)
    {
        const QPoint at = screen(from);
        if (!xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}) ||
            !xdotool({"mousedown", "1"}))
        {
            return false;
        }
        for (int moved = 10; moved <= pixels; moved += 10)
        {
            pause(40);
            xdotool({"mousemove", QString::number(at.x()), QString::number(at.y() + moved)});
        }
        pause(400);
        return xdotool({"mouseup", "1"});
    }
    QString exists(const QString &relative) const
    {
        return QFile::exists(root.root() + "/" + relative) ? relative : QString();
    }
    int pictures() const
    {
        return QDir(root.root() + "/cache/photos").entryList({"*.jpg"}, QDir::Files).size();
    }

    const ProgramRoot &root;
    QProcess process;
    unsigned long window = 0;
    QByteArray output;
};

// How many banners stand above the first friend: those down to its initial, or all of them
// for an initial that is no capital letter.
int bannersBefore(const Friend &first)
{
    const char initial = first.lastName.isEmpty() ? 0 : first.lastName[0];
    return initial >= 'A' && initial <= 'Z' ? initial - 'A' + 1 : 26;
}

bool loginScreen(const QImage &shot, bool greyOwnTile)
{
    if (shot.isNull())
    {
        return false;
    }
    const QRgb own = average(shot, QRect(loginOwnTile - QPoint(20, 20), QSize(40, 40)));
    const QRgb button = shot.pixel(loginButton + QPoint(-150, 0));
    const bool grey = close(own, qRgb(64, 64, 64), 14);
    return grey == greyOwnTile && qBlue(button) > qRed(button) + 60;
}

// The login screen with its pale "Login Offline" button (the login page, also pale there,
// has no blue button where "Login" is).
bool offlineOffered(const QImage &shot)
{
    if (!loginScreen(shot, false))
    {
        return false;
    }
    const QRgb pale = average(shot, QRect(loginOfflineButton + QPoint(-125, -8), QSize(12, 16)));
    return qRed(pale) > 150 && qGreen(pale) > 160 && qBlue(pale) > 190;
}
} // namespace

TEST(FriendsFlow,
     LoginFillsTheFriendsListWhoseAlbumsAndPhotosOpenWhichWorksOfflineLaterAndLogoutForgetsTheLogin)
{
    ASSERT_TRUE(x11::available()) << "needs an X display";
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "needs xdotool";
    ProgramRoot root;
    auto standin = std::make_unique<StandinProcess>(
        QStringList{"--friends", "12", "--write-settings", root.root() + "/settings.ini"});
    ASSERT_TRUE(standin->ok()) << standin->error().toStdString();
    HttpClient http;
    Program program(root);

    // First start: nobody known yet, so the own tile is grey; "Login" and nothing else.
    ASSERT_TRUE(program.start());
    ASSERT_EQ(QRect(720, 180, 480, 720), x11::geometry(program.window));
    ASSERT_TRUE(program.waitUntil([&] { return loginScreen(program.shot(), true); }, 60000))
        << program.output.constData();
    EXPECT_FALSE(offlineOffered(program.shot()));

    // The login page: e-mail and password typed in, as a person would.
    ASSERT_TRUE(program.click(loginButton));
    ASSERT_TRUE(
        program.waitUntil([&] { return x11::title(program.window) == "Log in | Stand-in Social"; }, 60000))
        << x11::title(program.window).toStdString();
    program.pause(500);
    ASSERT_TRUE(program.click(QPoint(240, 600)));
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", standin->value("email")}));
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", standin->value("password")}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(program.waitUntil([&] { return x11::title(program.window) == "Glimmerbox"; }, 60000));

    // The friends list fills: the replies are cached, the pictures arrive and are shown.
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            return !program.exists("cache/api/me.txt").isEmpty() &&
                   !program.exists("cache/api/me.friends.txt").isEmpty();
        },
        60000));
    EXPECT_FALSE(program.exists("cache/fb.login").isEmpty()) << "the login is remembered";
    const QString me = ownID(root.root());
    ASSERT_FALSE(me.isEmpty());
    std::vector<Friend> friends = cachedFriends(root.root());
    ASSERT_EQ(12u, friends.size());
    ASSERT_TRUE(program.waitUntil([&] { return program.pictures() >= 8; }, 120000));
    const QString ownPicture = root.root() + "/cache/photos/" + me + ".jpg";
    ASSERT_TRUE(program.waitUntil(
        [&] { return tileShows(program.shot(), listPoint(-37.5, -12.5), listUnit, ownPicture); }, 120000))
        << "the own tile shows the user's picture, top left";
    // The first friend, under the banners down to its initial.
    const int banners = bannersBefore(friends[0]);
    const double firstRow = -25 - banners * 25 * 0.333 - 12.5;
    ASSERT_GT(listPoint(0, firstRow - 12.5).y(), 0);
    ASSERT_LT(listPoint(0, firstRow - 12.5).y(), 650)
        << "the sample graph's first friend is on the first screen";
    const QString friendPicture = root.root() + "/cache/photos/" + friends[0].id + ".jpg";
    EXPECT_TRUE(program.waitUntil(
        [&] { return tileShows(program.shot(), listPoint(-37.5, firstRow), listUnit, friendPicture); },
        120000))
        << friends[0].name.constData();
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/friends-flow-online.png");

    // Someone unfriends the user; pulling the list down refreshes it and records them.
    const Friend leaving = friends.back();
    ASSERT_TRUE(http.control(*standin, "unfriend", QJsonObject{{"id", leaving.id}}).value("ok").toBool());
    EXPECT_TRUE(program.exists("cache/formerFriends.txt").isEmpty());
    ASSERT_TRUE(program.pullDown(QPoint(200, 300), 250));
    ASSERT_TRUE(
        program.waitUntil([&] { return !program.exists("cache/formerFriends.txt").isEmpty(); }, 60000))
        << program.output.constData();
    QFile former(root.root() + "/cache/formerFriends.txt");
    ASSERT_TRUE(former.open(QIODevice::ReadOnly));
    EXPECT_EQ(leaving.id.toUtf8() + "\t" + leaving.name, former.readAll());
    ASSERT_TRUE(program.waitUntil([&] { return cachedFriends(root.root()).size() == 11; }, 30000));

    // A friend's profile: the name over "Photo Albums" with a cover per album, then "Tagged
    // Photos". An album of a few photos is opened below.
    const Friend person = friends[0];
    const QJsonObject details = http.controlGet(*standin, "person", "id=" + person.id);
    QString albumID;
    QStringList albumPhotos;
    for (const QJsonValue &entry : details.value("albums").toArray())
    {
        const QJsonArray photos = entry.toObject().value("photos").toArray();
        if (photos.size() >= 2 && photos.size() <= 12)
        {
            albumID = entry.toObject().value("id").toString();
            break;
        }
    }
    ASSERT_FALSE(albumID.isEmpty()) << "the sample graph's first friend has an album of a few photos";
    ASSERT_TRUE(program.waitUntil(
        [&] { return tileShows(program.shot(), listPoint(-37.5, firstRow), listUnit, friendPicture); },
        60000))
        << "the list again after the refresh";
    ASSERT_TRUE(program.click(listPoint(-37.5, firstRow)));
    const QString albumsFile = "cache/api/" + person.id + ".albums.12.txt";
    const QString taggedFile = "cache/api/" + person.id + ".photos.12.txt";
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            return cachedIDs(root.root(), albumsFile).contains(albumID) &&
                   !cachedIDs(root.root(), taggedFile).isEmpty();
        },
        60000));
    const QStringList albums = cachedIDs(root.root(), albumsFile);
    const int albumIndex = static_cast<int>(albums.indexOf(albumID));
    const QPoint cover = gridPoint(firstHeader, albumIndex);
    const QString firstTagged = cachedIDs(root.root(), taggedFile).first();
    const double taggedHeader = headerAfter(firstHeader, static_cast<int>(albums.size()));
    ASSERT_GT(gridPoint(taggedHeader, 0).y(), 0);
    ASSERT_LT(gridPoint(taggedHeader, 0).y(), 600) << "the first tagged row is on the first screen";
    const bool profileShown = program.waitUntil(
        [&]
        {
            const QImage shot = program.shot();
            return gridShows(shot, cover, root.root() + "/cache/photos/" + albumID + ".jpg") &&
                   gridShows(shot, gridPoint(taggedHeader, 0),
                             root.root() + "/cache/photos/" + firstTagged + "_thumb.jpg");
        },
        120000);
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/friends-flow-profile.png");
    ASSERT_TRUE(profileShown) << person.name.constData();
    {
        // The title and the headers are blue bars across the page.
        const QImage shot = program.shot();
        for (const double y : {-titleHeight / 2, firstHeader, taggedHeader})
        {
            const QRgb bar = average(shot, QRect(pagePoint(20, y) - QPoint(20, 2), QSize(40, 4)));
            EXPECT_GT(qBlue(bar), qRed(bar) + 40) << y;
        }
    }

    // The album: its photos in a grid under "Photos".
    ASSERT_TRUE(program.click(cover));
    const QString albumFile = "cache/api/" + albumID + ".photos.12.txt";
    ASSERT_TRUE(program.waitUntil([&] { return cachedIDs(root.root(), albumFile).size() >= 2; }, 60000));
    const QStringList inAlbum = cachedIDs(root.root(), albumFile);
    const auto thumbnail = [&](const QString &photo)
    { return root.root() + "/cache/photos/" + photo + "_thumb.jpg"; };
    const bool albumShown = program.waitUntil(
        [&]
        {
            const QImage shot = program.shot();
            return gridShows(shot, gridPoint(firstHeader, 0), thumbnail(inAlbum[0])) &&
                   gridShows(shot, gridPoint(firstHeader, 1), thumbnail(inAlbum[1]));
        },
        120000);
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/friends-flow-album.png");
    ASSERT_TRUE(albumShown);

    // The second photo full size: its full picture is fetched and fills the view.
    ASSERT_TRUE(program.click(gridPoint(firstHeader, 1)));
    const QString fullPicture = root.root() + "/cache/photos/" + inAlbum[1] + ".jpg";
    const bool fullShown = program.waitUntil(
        [&] { return QFile::exists(fullPicture) && fullViewShows(program.shot(), fullPicture); }, 60000);
    program.pause(1500);
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/friends-flow-photo.png");
    ASSERT_TRUE(fullShown);
    // Friends, the person, the album and the photo in the trail; a tap on the person is one step
    // back: to the album's grid.
    const QSizeF trailPicture = fitted(QImage(thumbnail(inAlbum[1])), trailSide) * pageUnit;
    EXPECT_TRUE(program.waitUntil(
        [&] { return middleShows(program.shot(), trailTile(3), trailPicture, thumbnail(inAlbum[1])); },
        10000));
    ASSERT_TRUE(program.click(trailTile(1)));
    ASSERT_TRUE(program.waitUntil(
        [&] { return gridShows(program.shot(), gridPoint(firstHeader, 1), thumbnail(inAlbum[1])); }, 30000));

    // The photo leaves the album at the service; pulled down, the album shows it under
    // "Removed Photos".
    ASSERT_TRUE(http.control(*standin, "album/remove", QJsonObject{{"album", albumID}, {"photo", inAlbum[0]}})
                    .value("ok")
                    .toBool());
    program.pause(1000);
    ASSERT_TRUE(program.pullDown(QPoint(200, 300), 250));
    const double removedHeader = headerAfter(firstHeader, static_cast<int>(inAlbum.size()) - 1);
    const bool removedShown = program.waitUntil(
        [&]
        {
            const QImage shot = program.shot();
            return gridShows(shot, gridPoint(firstHeader, 0), thumbnail(inAlbum[1])) &&
                   gridShows(shot, gridPoint(removedHeader, 0), thumbnail(inAlbum[0]));
        },
        60000);
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/friends-flow-removed.png");
    ASSERT_TRUE(removedShown) << program.output.constData();
    EXPECT_EQ(inAlbum.mid(1), cachedIDs(root.root(), albumFile));

    // Back through the trail: the person closes the album, the friends button the profile.
    ASSERT_TRUE(program.click(trailTile(1)));
    ASSERT_TRUE(program.waitUntil(
        [&] { return gridShows(program.shot(), cover, root.root() + "/cache/photos/" + albumID + ".jpg"); },
        30000))
        << "the profile again";
    ASSERT_TRUE(program.click(trailTile(0)));
    // The list comes back where the friend was; a tap on the header takes it to its top.
    program.pause(1500);
    ASSERT_TRUE(program.click(QPoint(240, listTop / 2)));
    EXPECT_TRUE(program.waitUntil(
        [&] { return tileShows(program.shot(), listPoint(-37.5, firstRow), listUnit, friendPicture); },
        30000))
        << "the friends list again";
    program.stop();
    EXPECT_EQ(0, program.process.exitCode());

    // Later, without the service: the login fails, "Login Offline" is offered and shows the
    // friends as they were cached.
    standin.reset();
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntil([&] { return loginScreen(program.shot(), false); }, 60000))
        << "the cached own tile";
    EXPECT_FALSE(offlineOffered(program.shot()));
    ASSERT_TRUE(program.click(loginButton));
    ASSERT_TRUE(program.waitUntil([&] { return offlineOffered(program.shot()); }, 60000))
        << x11::title(program.window).toStdString();
    ASSERT_TRUE(program.click(loginOfflineButton));
    friends = cachedFriends(root.root());
    const bool ownShown = program.waitUntil(
        [&] { return tileShows(program.shot(), listPoint(-37.5, -12.5), listUnit, ownPicture); }, 60000);
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/friends-flow-offline.png");
    ASSERT_TRUE(ownShown) << program.output.constData();
    const int offlineBanners = bannersBefore(friends[0]);
    const double offlineRow = -25 - offlineBanners * 25 * 0.333 - 12.5;
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            return tileShows(program.shot(), listPoint(-37.5, offlineRow), listUnit,
                             root.root() + "/cache/photos/" + friends[0].id + ".jpg");
        },
        60000))
        << friends[0].name.constData();
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/friends-flow-offline.png");

    // Logging out forgets the login and the cached profile, and the grey tile is back.
    // A list still gliding into place after its reply takes no touches yet: wait for it to rest.
    ASSERT_TRUE(program.waitUntil([&] { return program.still(QRect(0, listTop, 432, 300)); }, 30000));
    ASSERT_TRUE(program.click(logoutTile));
    EXPECT_TRUE(program.waitUntil(
        [&] {
            return program.exists("cache/api/me.txt").isEmpty() && program.exists("cache/fb.login").isEmpty();
        },
        30000));
    EXPECT_TRUE(program.waitUntil([&] { return loginScreen(program.shot(), true); }, 30000));
    program.stop();
    EXPECT_EQ(QProcess::NormalExit, program.process.exitStatus());
    EXPECT_EQ(0, program.process.exitCode()) << program.process.readAllStandardError().constData();
}
