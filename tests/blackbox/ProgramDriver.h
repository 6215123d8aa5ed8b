// Driving the real program from outside, as a person would: the mouse and keyboard through
// xdotool, the screen through screenshots, the cache folder on disk. Where things are on its
// screens, how to tell what a screen shows, and the program as a process with its output.
#ifndef PROGRAMDRIVER_H
#define PROGRAMDRIVER_H

#include "GraphReplies.h"
#include "StandinHarness.h"
#include "TestSupport.h"
#include "Tools/CCDeviceTextCollator.h"
#include "X11Window.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSizeF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace blackbox
{
inline bool xdotool(const QStringList &arguments)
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
inline QPoint listPoint(double x, double y)
{
    return QPoint(static_cast<int>(216 + x * listUnit), static_cast<int>(listTop - y * listUnit));
}
const QPoint logoutTile = listPoint(37.5, -12.5);

struct Friend
{
    QString id;
    QByteArray name;
    QByteArray lastName;
    // The banner the list shows the friend under: 0 "A" to 25 "Z", 26 "#".
    int banner = 0;
};

// The friends of the cached friends reply, in the list's order: the program's own sort with the
// collation of this machine's locale, as the program uses it.
inline std::vector<Friend> cachedFriends(const QString &root)
{
    QFile file(root + "/cache/api/me.friends.txt");
    std::vector<Friend> list;
    if (!file.open(QIODevice::ReadOnly))
    {
        return list;
    }
    QByteArray body = file.readAll();
    body.chop(body.endsWith('\0') ? 1 : 0);
    CCList<FriendData *> friends;
    GraphReplies::ParseFriends(body.constData(), friends);
    CCTextCollator *before = CCTextCollator::GetCollator();
    CCDeviceTextCollator collator;
    CCTextCollator::SetCollator(&collator);
    GraphReplies::SortFriends(friends);
    CCTextCollator::SetCollator(before);
    for (FriendData *entry : friends)
    {
        list.push_back(Friend{entry->id.get(), entry->name.get(), entry->lastName.get(), entry->banner});
        delete entry;
    }
    return list;
}

inline QString ownID(const QString &root)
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

inline QRgb average(const QImage &image, const QRect &area)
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

inline bool close(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether the square of a 25-unit tile centred at centre shows the picture: the picture fills
// the tile inside its 1-unit border, so a patch near its top-left corner must look alike.
inline bool tileShows(const QImage &shot, const QPoint &centre, double unit, const QString &pictureFile)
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
inline QPoint pagePoint(double x, double y)
{
    return QPoint(static_cast<int>(240 + x * pageUnit), static_cast<int>(listTop - y * pageUnit));
}
// The centre of tile index of a grid whose header's centre is at headerY.
inline QPoint gridPoint(double headerY, int index)
{
    return pagePoint(-37.875 + (index % 4) * 25.25, headerY - headerHeight / 2 - 12.5 - (index / 4) * 25);
}
// The centre y of the header that follows a grid of count tiles under a header at headerY.
inline double headerAfter(double headerY, int count)
{
    const int rows = count > 0 ? (count + 3) / 4 : 0;
    return rows > 0 ? headerY - headerHeight / 2 - 12.5 - (rows - 1) * 25 - gridTile / 2 - headerHeight / 2
                    : headerY - headerHeight;
}
const double firstHeader = -titleHeight - headerHeight / 2;
// The trail along the bottom: squares as high as the footer (a tenth of the screen, less the
// part the list overlaps), from the left, the friends button first.
const double trailSide = 150 * (1 - 0.05 - 0.8525);
inline QPoint trailTile(int index)
{
    const double pixels = trailSide * pageUnit;
    return QPoint(static_cast<int>(pixels * (index + 0.5)), static_cast<int>(720 - pixels / 2));
}

// The ids of a cached list reply, in its order.
inline QStringList cachedIDs(const QString &root, const QString &relative)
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
inline QSizeF fitted(const QImage &picture, double side)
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
inline bool middleShows(const QImage &shot, const QPoint &centre, const QSizeF &pixels, const QImage &picture)
{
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
inline bool middleShows(const QImage &shot, const QPoint &centre, const QSizeF &pixels, const QString &pictureFile)
{
    return middleShows(shot, centre, pixels, QImage(pictureFile));
}

// A photo tile of a page's grid showing its picture, fitted inside its border.
inline bool gridShows(const QImage &shot, const QPoint &centre, const QString &pictureFile)
{
    const QSizeF size = fitted(QImage(pictureFile), gridTile);
    return middleShows(shot, centre, size * pageUnit, pictureFile);
}

// A photo in full view: the picture fills the page's width, or its height when it is upright.
inline bool fullViewShows(const QImage &shot, const QImage &picture)
{
    if (picture.isNull())
    {
        return false;
    }
    const double viewHeight = 720 * 0.8525;
    const double scale =
        picture.width() >= picture.height() ? 480.0 / picture.width() : viewHeight / picture.height();
    return middleShows(shot, QPoint(240, static_cast<int>(listTop + viewHeight / 2)),
                       QSizeF(picture.width() * scale, picture.height() * scale), picture);
}
inline bool fullViewShows(const QImage &shot, const QString &pictureFile)
{
    return fullViewShows(shot, QImage(pictureFile));
}

// The program in a root folder of its own (or an installed one, with the cache folder it
// keeps), its output collected as it runs.
class Program
{
public:
    explicit Program(const ProgramRoot &root) : Program(root.binary(), root.root() + "/cache") {}
    Program(const QString &binary, const QString &cacheFolder) : binary(binary), cacheFolder(cacheFolder) {}
    ~Program() { stop(); }

    bool start()
    {
        output.clear();
        errors.clear();
        process.setWorkingDirectory(QDir::tempPath());
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(binary, {});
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
        collectOutput();
    }

    bool running() const { return process.state() == QProcess::Running; }
    // Still running, and no assertion has stopped it or is on its way out.
    bool healthy() const { return running() && !output.contains("ASSERT:"); }

    // Logs in on the stand-in's login page with the keyboard, as a person does.
    bool logIn(const QString &email, const QString &password)
    {
        if (!click(loginButton) ||
            !waitUntil([&] { return x11::title(window) == "Log in | Stand-in Social"; }, 60000))
        {
            return false;
        }
        pause(500);
        // Each field's text is selected first: a remembered login fills them in.
        return click(QPoint(240, 600)) && xdotool({"key", "Tab"}) && xdotool({"key", "ctrl+a"}) &&
               xdotool({"type", "--delay", "40", email}) && xdotool({"key", "Tab"}) && xdotool({"key", "ctrl+a"}) &&
               xdotool({"type", "--delay", "40", password}) && xdotool({"key", "Return"}) &&
               waitUntil([&] { return x11::title(window) == "Glimmerbox"; }, 60000);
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
            collectOutput();
        }
        return true;
    }
    void collectOutput()
    {
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        output += out;
        errors += err;
        transcript += out;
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

    // Held as a person's tap is, long enough to span a few frames even on a busy machine.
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
    // A file of the cache by the program's own name for it ("cache/api/me.txt").
    QString exists(const QString &name) const
    {
        return QFile::exists(cacheFolder + name.mid(QStringLiteral("cache").size())) ? name : QString();
    }
    int pictures() const { return QDir(cacheFolder + "/photos").entryList({"*.jpg"}, QDir::Files).size(); }

    const QString binary;
    const QString cacheFolder;
    QProcess process;
    unsigned long window = 0;
    // Standard output and error of the current run; standard output of every run so far.
    QByteArray output;
    QByteArray errors;
    QByteArray transcript;
};

// How many banners stand above the first friend: those down to its own.
inline int bannersBefore(const Friend &first)
{
    return first.banner + 1;
}

// Whether the own tile of the login screen shows one of the program's placeholder faces: the
// middle of its square looks like the middle of one of the face pictures.
inline bool placeholderFace(const QImage &shot)
{
    // The 40 pixels sampled are that share of the 23-unit tile square (110.4 pixels).
    static const std::vector<QRgb> middles = []
    {
        std::vector<QRgb> found;
        for (const QString &path : QDir(QString(GLIMMERBOX_BUILD_DIR) + "/Resources").entryList({"profile_*.png"}))
        {
            const QImage face(QString(GLIMMERBOX_BUILD_DIR) + "/Resources/" + path);
            const int side = static_cast<int>(face.width() * 40 / 110.4);
            found.push_back(average(face, QRect((face.width() - side) / 2, (face.height() - side) / 2, side, side)));
        }
        return found;
    }();
    EXPECT_EQ(8u, middles.size()) << "the eight faces in " << GLIMMERBOX_BUILD_DIR << "/Resources";
    const QRgb own = average(shot, QRect(loginOwnTile - QPoint(20, 20), QSize(40, 40)));
    return std::any_of(middles.begin(), middles.end(), [&](QRgb middle) { return close(own, middle, 16); });
}

// The login screen with its blue "Login" button; placeholder: whether the own tile shows a
// placeholder face (nobody known) rather than the user's picture.
inline bool loginScreen(const QImage &shot, bool placeholder)
{
    if (shot.isNull())
    {
        return false;
    }
    const QRgb button = shot.pixel(loginButton + QPoint(-150, 0));
    return placeholderFace(shot) == placeholder && qBlue(button) > qRed(button) + 60;
}

// The login screen with its pale "Login Offline" button (the login page, also pale there,
// has no blue button where "Login" is).
inline bool offlineOffered(const QImage &shot)
{
    if (!loginScreen(shot, false))
    {
        return false;
    }
    const QRgb pale = average(shot, QRect(loginOfflineButton + QPoint(-125, -8), QSize(12, 16)));
    return qRed(pale) > 150 && qGreen(pale) > 160 && qBlue(pale) > 190;
}
// The files a running process has mapped, one line each as /proc/<pid>/maps lists them.
inline QByteArray mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// Every access token the stand-in has seen in a request: the secrets of the run.
inline QStringList tokensSeen(HttpClient &http, StandinProcess &standin)
{
    QStringList tokens;
    for (const QJsonValue &entry : http.controlGet(standin, "log").value("requests").toArray())
    {
        const QString query = entry.toObject().value("query").toString();
        const qsizetype at = query.indexOf("access_token=");
        if (at < 0)
        {
            continue;
        }
        const QString token = query.mid(at + 13).section('&', 0, 0);
        if (!token.isEmpty() && !tokens.contains(token))
        {
            tokens << token;
        }
    }
    return tokens;
}

// No access token in any file below the root or on standard output, and no password in any file.
inline void expectNoSecrets(const QString &root, const QByteArray &standardOutput, const QStringList &tokens,
                            const QString &password)
{
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    int looked = 0;
    while (files.hasNext())
    {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
        {
            ADD_FAILURE() << "unreadable " << path.toStdString();
            continue;
        }
        const QByteArray bytes = file.readAll();
        looked++;
        for (const QString &token : tokens)
        {
            EXPECT_FALSE(bytes.contains(token.toUtf8())) << "an access token in " << path.toStdString();
        }
        if (!password.isEmpty())
        {
            EXPECT_FALSE(bytes.contains(password.toUtf8())) << "the password in " << path.toStdString();
        }
    }
    EXPECT_GT(looked, 0) << root.toStdString();
    for (const QString &token : tokens)
    {
        EXPECT_FALSE(standardOutput.contains(token.toUtf8())) << "an access token on standard output";
    }
}

} // namespace blackbox

#endif
