// The real program against the stand-in social service, used the way a person uses it, in stages
// that share one program and its cache: login, the list, friends who left, a profile, an album,
// offline, logout.
// The mouse and keyboard go through xdotool, the screen through screenshots, the cache folder on
// disk. Each stage starts by getting to the screen it needs (at once when the stage before left
// it there), so one failing stage does not hide what the later ones find.
#include "ProgramDriver.h"

#include <QDate>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace blackbox;

namespace
{
class FriendsFlow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = std::make_unique<ProgramRoot>();
        standin = std::make_unique<StandinProcess>(
            QStringList{"--friends", "12", "--write-settings", root->root() + "/settings.ini"});
        http = std::make_unique<HttpClient>();
        program = std::make_unique<Program>(*root);
        if (standin->ok())
        {
            email = standin->value("email");
            password = standin->value("password");
        }
    }
    static void TearDownTestSuite()
    {
        program.reset();
        http.reset();
        standin.reset();
        root.reset();
        albumID.clear();
        inAlbum.clear();
        tokens.clear();
        leaving.clear();
    }
    void SetUp() override
    {
        ASSERT_TRUE(x11::available()) << "needs an X display";
        ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "needs xdotool";
        ASSERT_FALSE(email.isEmpty()) << "the stand-in did not start: " << standin->error().toStdString();
    }

    static QString cached(const QString &relative) { return root->root() + "/" + relative; }
    static QString picture(const QString &id) { return cached("cache/photos/" + id + ".jpg"); }
    static QString thumbnail(const QString &id) { return cached("cache/photos/" + id + "_thumb.jpg"); }
    // The first friend of the cached list, and the centre y of its row under the banners down
    // to its initial.
    static Friend firstFriend()
    {
        const std::vector<Friend> friends = cachedFriends(root->root());
        return friends.empty() ? Friend() : friends[0];
    }
    static double firstRow() { return -25 - bannersBefore(firstFriend()) * 25 * 0.333 - 12.5; }
    static bool showsOwnTile(const QImage &shot)
    {
        return tileShows(shot, listPoint(-37.5, -12.5), listUnit, picture(ownID(root->root())));
    }
    static bool showsFirstFriend(const QImage &shot)
    {
        return tileShows(shot, listPoint(-37.5, firstRow()), listUnit, picture(firstFriend().id));
    }

    // The friend's profile: the albums' and the tagged photos' cached lists, and where the album
    // of a few photos that the later stages open has its cover.
    static QString albumsFile() { return "cache/api/" + firstFriend().id + ".albums.12.txt"; }
    static QString taggedFile() { return "cache/api/" + firstFriend().id + ".photos.12.txt"; }
    static QString albumFile() { return "cache/api/" + albumID + ".photos.12.txt"; }
    // Picks the album the stages open, once: the service's first album of the first friend with
    // a few photos.
    static void chooseAlbum()
    {
        if (!albumID.isEmpty() || !standin)
        {
            return;
        }
        const QJsonObject details = http->controlGet(*standin, "person", "id=" + firstFriend().id);
        for (const QJsonValue &entry : details.value("albums").toArray())
        {
            const QJsonArray photos = entry.toObject().value("photos").toArray();
            if (photos.size() >= 2 && photos.size() <= 12)
            {
                albumID = entry.toObject().value("id").toString();
                return;
            }
        }
    }
    static QPoint cover()
    {
        return gridPoint(firstHeader, static_cast<int>(cachedIDs(root->root(), albumsFile()).indexOf(albumID)));
    }
    static double taggedHeader()
    {
        return headerAfter(firstHeader, static_cast<int>(cachedIDs(root->root(), albumsFile()).size()));
    }
    // The profile is told from the album's own grid by its first tagged photo.
    static bool showsProfile(const QImage &shot)
    {
        const QStringList tagged = cachedIDs(root->root(), taggedFile());
        return !albumID.isEmpty() && !tagged.isEmpty() && gridShows(shot, cover(), picture(albumID)) &&
               gridShows(shot, gridPoint(taggedHeader(), 0), thumbnail(tagged.first()));
    }
    // The album's grid as its cached list has it now.
    static bool showsAlbum(const QImage &shot)
    {
        const QStringList photos = cachedIDs(root->root(), albumFile());
        return !photos.isEmpty() && gridShows(shot, gridPoint(firstHeader, 0), thumbnail(photos[0])) &&
               (photos.size() < 2 || gridShows(shot, gridPoint(firstHeader, 1), thumbnail(photos[1])));
    }

    // Whether the running program shows what is wanted, allowing it time to settle.
    static bool alreadyShows(const std::function<bool(const QImage &)> &wanted, int timeoutMs)
    {
        return program->healthy() && program->waitUntil([&] { return wanted(program->shot()); }, timeoutMs);
    }
    // The program started afresh and logged in on the service's page.
    static void startAndLogIn()
    {
        program->stop();
        ASSERT_TRUE(program->start());
        ASSERT_TRUE(program->waitUntil(
            [&]
            {
                const QImage shot = program->shot();
                return loginScreen(shot, true) || loginScreen(shot, false);
            },
            60000))
            << program->output.constData();
        ASSERT_TRUE(program->logIn(email, password));
    }
    // The friends list at its top, with the first friend's picture.
    static void toList()
    {
        // A list refreshed by the stage before may still be filling in.
        if (alreadyShows(showsFirstFriend, 30000))
        {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(startAndLogIn());
        ASSERT_TRUE(program->waitUntil([&] { return showsFirstFriend(program->shot()); }, 120000))
            << program->output.constData();
    }
    // From the list, a tap on the first friend, whose albums and tagged photos are fetched.
    static void openFirstFriend()
    {
        ASSERT_NO_FATAL_FAILURE(toList());
        chooseAlbum();
        ASSERT_FALSE(albumID.isEmpty()) << "the sample graph's first friend has an album of a few photos";
        ASSERT_TRUE(program->click(listPoint(-37.5, firstRow())));
        ASSERT_TRUE(program->waitUntil(
            [&]
            {
                return cachedIDs(root->root(), albumsFile()).contains(albumID) &&
                       !cachedIDs(root->root(), taggedFile()).isEmpty();
            },
            60000));
    }
    // The first friend's profile with its album covers and tagged photos.
    static void toProfile()
    {
        chooseAlbum();
        if (!albumID.isEmpty() && alreadyShows(showsProfile, 5000))
        {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(openFirstFriend());
        ASSERT_TRUE(program->waitUntil([&] { return showsProfile(program->shot()); }, 120000))
            << firstFriend().name.constData();
    }
    // The album's grid.
    static void toAlbum()
    {
        chooseAlbum();
        if (!albumID.isEmpty() && alreadyShows(showsAlbum, 5000))
        {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(toProfile());
        ASSERT_TRUE(program->click(cover()));
        ASSERT_TRUE(program->waitUntil([&] { return !cachedIDs(root->root(), albumFile()).isEmpty(); }, 60000));
        ASSERT_TRUE(program->waitUntil([&] { return showsAlbum(program->shot()); }, 120000));
    }

    static void save(const char *name) { program->shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/" + name); }

    // The former friends section, reached by the strip's last entry ("-", after "#"): the list
    // stops at its end, so the two rows are the last two of the view, the latest recorded first,
    // each picture with its name and date beside it.
    static bool showFormerFriends()
    {
        // The strip shares the list's height among A to Z, "#" and "-".
        const double viewBottom = listTop + 720 * 0.8525;
        const double band = (viewBottom - listTop) / 28;
        if (!program->click(QPoint(456, static_cast<int>(viewBottom - band / 2))))
        {
            return false;
        }
        return program->waitUntil(
            [&]
            {
                const QImage shot = program->shot();
                for (int row = 0; row < 2; ++row)
                {
                    const Friend &person = leaving[static_cast<size_t>(1 - row)];
                    const int centreY = static_cast<int>(viewBottom - (2 - row - 0.5) * 25 * listUnit);
                    if (!tileShows(shot, QPoint(static_cast<int>(216 - 37.5 * listUnit), centreY), listUnit,
                                   picture(person.id)))
                    {
                        return false;
                    }
                    // White text beside the picture: the name above, the date below.
                    for (const int y : {centreY - static_cast<int>(4 * listUnit), centreY + static_cast<int>(5 * listUnit)})
                    {
                        const QImage line = shot.copy(QRect(static_cast<int>(216 - 10 * listUnit), y - 8, 150, 16));
                        int bright = 0;
                        for (int py = 0; py < line.height(); ++py)
                        {
                            for (int px = 0; px < line.width(); ++px)
                            {
                                bright += qGray(line.pixel(px, py)) > 200 ? 1 : 0;
                            }
                        }
                        if (bright < 20)
                        {
                            return false;
                        }
                    }
                }
                return true;
            },
            30000);
    }

    static std::unique_ptr<ProgramRoot> root;
    static std::unique_ptr<StandinProcess> standin;
    static std::unique_ptr<HttpClient> http;
    static std::unique_ptr<Program> program;
    static QString email, password;
    // The first friend's album of a few photos, and its photos as first seen.
    static QString albumID;
    static QStringList inAlbum;
    // Every access token the service handed out, asked of it before it goes.
    static QStringList tokens;
    // The two friends the service dropped, in the list's order.
    static std::vector<Friend> leaving;
};

std::unique_ptr<ProgramRoot> FriendsFlow::root;
std::unique_ptr<StandinProcess> FriendsFlow::standin;
std::unique_ptr<HttpClient> FriendsFlow::http;
std::unique_ptr<Program> FriendsFlow::program;
QString FriendsFlow::email, FriendsFlow::password, FriendsFlow::albumID;
QStringList FriendsFlow::inAlbum, FriendsFlow::tokens;
std::vector<Friend> FriendsFlow::leaving;
} // namespace

TEST_F(FriendsFlow, TheFirstLoginFillsTheListWithTheFriendsAndTheirPictures)
{
    // First start: nobody known yet, so the own tile shows a placeholder face; "Login" and
    // nothing else.
    ASSERT_TRUE(program->start());
    ASSERT_EQ(QRect(720, 180, 480, 720), x11::geometry(program->window));
    ASSERT_TRUE(program->waitUntil([&] { return loginScreen(program->shot(), true); }, 60000))
        << program->output.constData();
    EXPECT_FALSE(offlineOffered(program->shot()));

    // The login page: e-mail and password typed in, as a person would.
    ASSERT_TRUE(program->click(loginButton));
    ASSERT_TRUE(
        program->waitUntil([&] { return x11::title(program->window) == "Log in | Stand-in Social"; }, 60000))
        << x11::title(program->window).toStdString();
    program->pause(500);
    ASSERT_TRUE(program->click(QPoint(240, 600)));
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", email}));
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", password}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(program->waitUntil([&] { return x11::title(program->window) == "Glimmerbox"; }, 60000));

    // The friends list fills: the replies are cached, the pictures arrive and are shown.
    ASSERT_TRUE(program->waitUntil(
        [&]
        {
            return !program->exists("cache/api/me.txt").isEmpty() &&
                   !program->exists("cache/api/me.friends.txt").isEmpty();
        },
        60000));
    EXPECT_FALSE(program->exists("cache/fb.login").isEmpty()) << "the login is remembered";
    ASSERT_FALSE(ownID(root->root()).isEmpty());
    ASSERT_EQ(12u, cachedFriends(root->root()).size());
    ASSERT_TRUE(program->waitUntil([&] { return program->pictures() >= 8; }, 120000));
    ASSERT_TRUE(program->waitUntil([&] { return showsOwnTile(program->shot()); }, 120000))
        << "the own tile shows the user's picture, top left";
    // The first friend, under the banners down to its initial.
    ASSERT_GT(listPoint(0, firstRow() - 12.5).y(), 0);
    ASSERT_LT(listPoint(0, firstRow() - 12.5).y(), 650) << "the sample graph's first friend is on the first screen";
    EXPECT_TRUE(program->waitUntil([&] { return showsFirstFriend(program->shot()); }, 120000))
        << firstFriend().name.constData();
    save("friends-flow-online.png");
}

TEST_F(FriendsFlow, PullingTheListDownRecordsFriendsWhoLeft)
{
    ASSERT_NO_FATAL_FAILURE(toList());
    // Two friends unfriend the user; pulling the list down refreshes it and records them.
    const std::vector<Friend> all = cachedFriends(root->root());
    ASSERT_EQ(12u, all.size());
    leaving = {all[10], all[11]};
    for (const Friend &person : leaving)
    {
        // Their pictures, which the section shows, are in the cache first.
        ASSERT_TRUE(program->waitUntil([&] { return QFile::exists(picture(person.id)); }, 60000));
        ASSERT_TRUE(http->control(*standin, "unfriend", QJsonObject{{"id", person.id}}).value("ok").toBool());
    }
    EXPECT_TRUE(program->exists("cache/formerFriends.txt").isEmpty());
    ASSERT_TRUE(program->pullDown(QPoint(200, 300), 250));
    ASSERT_TRUE(
        program->waitUntil([&] { return !program->exists("cache/formerFriendsDates.txt").isEmpty(); }, 60000))
        << program->output.constData();
    QFile former(cached("cache/formerFriends.txt"));
    ASSERT_TRUE(former.open(QIODevice::ReadOnly));
    EXPECT_EQ(leaving[0].id.toUtf8() + "\t" + leaving[0].name + "\n" + leaving[1].id.toUtf8() + "\t" + leaving[1].name,
              former.readAll());
    QFile dates(cached("cache/formerFriendsDates.txt"));
    ASSERT_TRUE(dates.open(QIODevice::ReadOnly));
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    EXPECT_EQ(leaving[0].id.toUtf8() + "\t" + today + "\n" + leaving[1].id.toUtf8() + "\t" + today, dates.readAll());
    EXPECT_TRUE(program->waitUntil([&] { return cachedFriends(root->root()).size() == 10; }, 30000));
}

TEST_F(FriendsFlow, TheStripsLastEntryShowsTheFormerFriendsWithTheDayTheyLeft)
{
    ASSERT_FALSE(leaving.empty()) << "the stage before recorded nobody";
    ASSERT_NO_FATAL_FAILURE(toList());
    const bool shown = showFormerFriends();
    save("friends-flow-former.png");
    EXPECT_TRUE(shown) << "both rows, the latest recorded first, with a date beside each picture";
    // A tap on the header takes the list back to its top, where the next stages start.
    ASSERT_TRUE(program->click(QPoint(240, listTop / 2)));
}

TEST_F(FriendsFlow, AFriendsProfileShowsAlbumCoversAndTaggedPhotos)
{
    // The name over "Photo Albums" with a cover per album, then "Tagged Photos". An album of a
    // few photos is the one the later stages open.
    ASSERT_NO_FATAL_FAILURE(openFirstFriend()) << "from the list, once it is back after the refresh";
    const Friend person = firstFriend();
    ASSERT_GT(gridPoint(taggedHeader(), 0).y(), 0);
    ASSERT_LT(gridPoint(taggedHeader(), 0).y(), 600) << "the first tagged row is on the first screen";
    const bool profileShown = program->waitUntil([&] { return showsProfile(program->shot()); }, 120000);
    save("friends-flow-profile.png");
    ASSERT_TRUE(profileShown) << person.name.constData();
    // The title and the headers are blue bars across the page.
    const QImage shot = program->shot();
    for (const double y : {-titleHeight / 2, firstHeader, taggedHeader()})
    {
        const QRgb bar = average(shot, QRect(pagePoint(20, y) - QPoint(20, 2), QSize(40, 4)));
        EXPECT_GT(qBlue(bar), qRed(bar) + 40) << y;
    }
}

TEST_F(FriendsFlow, AnAlbumShowsItsPhotosAndOneFullSizeAndTheTrailStepsBack)
{
    ASSERT_NO_FATAL_FAILURE(toProfile());

    // The album: its photos in a grid under "Photos".
    ASSERT_TRUE(program->click(cover()));
    ASSERT_TRUE(program->waitUntil([&] { return cachedIDs(root->root(), albumFile()).size() >= 2; }, 60000));
    inAlbum = cachedIDs(root->root(), albumFile());
    const bool albumShown = program->waitUntil(
        [&]
        {
            const QImage shot = program->shot();
            return gridShows(shot, gridPoint(firstHeader, 0), thumbnail(inAlbum[0])) &&
                   gridShows(shot, gridPoint(firstHeader, 1), thumbnail(inAlbum[1]));
        },
        120000);
    save("friends-flow-album.png");
    ASSERT_TRUE(albumShown);

    // The second photo full size: its full picture is fetched and fills the view.
    ASSERT_TRUE(program->click(gridPoint(firstHeader, 1)));
    const QString fullPicture = picture(inAlbum[1]);
    const bool fullShown = program->waitUntil(
        [&] { return QFile::exists(fullPicture) && fullViewShows(program->shot(), fullPicture); }, 60000);
    program->pause(1500);
    save("friends-flow-photo.png");
    ASSERT_TRUE(fullShown);
    // Friends, the person, the album and the photo in the trail; a tap on the person is one step
    // back: to the album's grid.
    const QSizeF trailPicture = fitted(QImage(thumbnail(inAlbum[1])), trailSide) * pageUnit;
    EXPECT_TRUE(program->waitUntil(
        [&] { return middleShows(program->shot(), trailTile(3), trailPicture, thumbnail(inAlbum[1])); }, 10000));
    ASSERT_TRUE(program->click(trailTile(1)));
    EXPECT_TRUE(program->waitUntil(
        [&] { return gridShows(program->shot(), gridPoint(firstHeader, 1), thumbnail(inAlbum[1])); }, 30000));
}

TEST_F(FriendsFlow, AnAlbumPulledDownShowsAPhotoItLostUnderRemovedPhotos)
{
    ASSERT_NO_FATAL_FAILURE(toAlbum());
    if (inAlbum.isEmpty())
    {
        inAlbum = cachedIDs(root->root(), albumFile());
    }
    ASSERT_GE(inAlbum.size(), 2);

    // The photo leaves the album at the service; pulled down, the album shows it under
    // "Removed Photos".
    ASSERT_TRUE(http->control(*standin, "album/remove", QJsonObject{{"album", albumID}, {"photo", inAlbum[0]}})
                    .value("ok")
                    .toBool());
    program->pause(1000);
    ASSERT_TRUE(program->pullDown(QPoint(200, 300), 250));
    const double removedHeader = headerAfter(firstHeader, static_cast<int>(inAlbum.size()) - 1);
    const bool removedShown = program->waitUntil(
        [&]
        {
            const QImage shot = program->shot();
            return gridShows(shot, gridPoint(firstHeader, 0), thumbnail(inAlbum[1])) &&
                   gridShows(shot, gridPoint(removedHeader, 0), thumbnail(inAlbum[0]));
        },
        60000);
    save("friends-flow-removed.png");
    ASSERT_TRUE(removedShown) << program->output.constData();
    EXPECT_EQ(inAlbum.mid(1), cachedIDs(root->root(), albumFile()));
}

TEST_F(FriendsFlow, TheTrailLeadsBackToTheListAndTheHeaderToItsTop)
{
    ASSERT_NO_FATAL_FAILURE(toAlbum());

    // Back through the trail: the person closes the album, the friends button the profile.
    ASSERT_TRUE(program->click(trailTile(1)));
    ASSERT_TRUE(program->waitUntil([&] { return showsProfile(program->shot()); }, 30000)) << "the profile again";
    ASSERT_TRUE(program->click(trailTile(0)));
    // The list comes back where the friend was; a tap on the header takes it to its top.
    program->pause(1500);
    ASSERT_TRUE(program->click(QPoint(240, listTop / 2)));
    EXPECT_TRUE(program->waitUntil([&] { return showsFirstFriend(program->shot()); }, 30000))
        << "the friends list again";
}

TEST_F(FriendsFlow, TheWheelScrollsTheListByRowsAndHomeTakesItBack)
{
    ASSERT_NO_FATAL_FAILURE(toList());
    ASSERT_TRUE(program->waitUntil([&] { return program->still(QRect(0, listTop, 432, 300)); }, 30000));

    // Three notches down over the list: 180 pixels, 41.7 units, then the view rests with the
    // row edge nearest that at its top. Above the first friend's row there are the own row and
    // the banners; the next edge below that row is a full tile further down.
    const QPoint over = program->screen(listPoint(0, -60));
    ASSERT_TRUE(xdotool({"mousemove", QString::number(over.x()), QString::number(over.y())}));
    ASSERT_TRUE(xdotool({"click", "--repeat", "3", "--delay", "60", "5"}));
    const double moved = 3 * 60 / listUnit;
    const double rowTop = firstRow() + 12.5;
    std::vector<double> edges{0, rowTop, rowTop - 25};
    for (int banner = 0; banner < bannersBefore(firstFriend()); ++banner)
    {
        edges.push_back(-25 - banner * 25 * 0.333);
    }
    double rest = 0;
    for (const double edge : edges)
    {
        rest = std::abs(edge + moved) < std::abs(rest + moved) ? edge : rest;
    }
    const bool rested = program->waitUntil(
        [&]
        {
            return program->still(QRect(0, listTop, 432, 300)) &&
                   tileShows(program->shot(), listPoint(-37.5, firstRow() - rest), listUnit,
                             picture(firstFriend().id));
        },
        30000);
    save("friends-flow-wheel.png");
    EXPECT_TRUE(rested) << "the first friend's row with the edge at " << rest << " at the top";

    // Home: the top of the list again.
    ASSERT_TRUE(xdotool({"key", "Home"}));
    EXPECT_TRUE(program->waitUntil([&] { return showsOwnTile(program->shot()) && showsFirstFriend(program->shot()); },
                                   30000));
}

TEST_F(FriendsFlow, KeysTurnThePhotosAndStepBackToTheList)
{
    ASSERT_NO_FATAL_FAILURE(toAlbum());
    const QStringList photos = cachedIDs(root->root(), albumFile());
    ASSERT_FALSE(photos.isEmpty());
    ASSERT_TRUE(program->click(gridPoint(firstHeader, 0)));
    ASSERT_TRUE(program->waitUntil(
        [&] { return QFile::exists(picture(photos[0])) && fullViewShows(program->shot(), picture(photos[0])); },
        60000));

    // Right: the next photo, as a swipe would bring it.
    if (photos.size() >= 2)
    {
        ASSERT_TRUE(xdotool({"key", "Right"}));
        EXPECT_TRUE(program->waitUntil(
            [&]
            { return QFile::exists(picture(photos[1])) && fullViewShows(program->shot(), picture(photos[1])); },
            60000));
        save("friends-flow-key-right.png");
    }

    // Escape closes the photo, then the album, then the profile.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(program->waitUntil([&] { return showsAlbum(program->shot()); }, 30000)) << "the album's grid";
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(program->waitUntil([&] { return showsProfile(program->shot()); }, 30000)) << "the profile";
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    program->pause(1000);
    ASSERT_TRUE(xdotool({"key", "Home"}));
    EXPECT_TRUE(program->waitUntil([&] { return showsFirstFriend(program->shot()); }, 30000)) << "the list";
}

TEST_F(FriendsFlow, F5RefreshesTheListOnceShowingRefreshing)
{
    ASSERT_NO_FATAL_FAILURE(toList());
    const auto friendsRequests = [&]
    {
        int count = 0;
        for (const QJsonValue &entry : http->controlGet(*standin, "log").value("requests").toArray())
        {
            count += entry.toObject().value("path").toString().endsWith("/friends") ? 1 : 0;
        }
        return count;
    };
    const int before = friendsRequests();
    // The service takes its time, so that the banner can be seen.
    const QJsonObject fault = http->control(
        *standin, "faults",
        QJsonObject{{"pattern", "/friends\\?"}, {"listener", "main"}, {"kind", "delay"}, {"delayMs", 3000}, {"count", 1}});
    ASSERT_TRUE(fault.value("ok").toBool());

    ASSERT_TRUE(xdotool({"key", "F5"}));
    // "Refreshing" over the list: the banner, 1.5 banners high, above the own tile.
    const bool bannerShown = program->waitUntil(
        [&]
        {
            return tileShows(program->shot(), listPoint(-37.5, -12.5 - 25 * 0.333 * 1.5), listUnit,
                             picture(ownID(root->root())));
        },
        10000);
    save("friends-flow-refreshing.png");
    EXPECT_TRUE(bannerShown);
    EXPECT_TRUE(program->waitUntil([&] { return showsFirstFriend(program->shot()); }, 30000));
    EXPECT_EQ(before + 1, friendsRequests()) << "one refresh";
}

TEST_F(FriendsFlow, AScreenSizedWindowIsFilledAndARestartKeepsItsSize)
{
    ASSERT_NO_FATAL_FAILURE(toList());
    const QString window = QString::number(program->window);
    ASSERT_TRUE(xdotool({"windowmove", window, "0", "0"}));
    ASSERT_TRUE(xdotool({"windowsize", window, "1920", "1080"}));
    ASSERT_TRUE(program->waitUntil([&] { return x11::geometry(program->window) == QRect(0, 0, 1920, 1080); }, 10000));

    // Laid out again for the wide window: the header across the whole top, the trail's bar
    // across the whole bottom.
    const auto filled = [](const QImage &shot)
    {
        if (shot.size() != QSize(1920, 1080))
        {
            return false;
        }
        for (const int x : {30, 960, 1890})
        {
            const QRgb header = average(shot, QRect(x - 10, 10, 20, 20));
            if (qBlue(header) < qRed(header) + 40)
            {
                return false;
            }
        }
        return close(average(shot, QRect(900, 1060, 20, 10)), average(shot, QRect(1880, 1060, 20, 10)), 24);
    };
    const bool laidOut = program->waitUntil(
        [&] { return program->still(QRect(0, 0, 1920, 1080)) && filled(program->shot()); }, 30000);
    save("friends-flow-wide.png");
    EXPECT_TRUE(laidOut);
    EXPECT_TRUE(program->healthy());

    // Closed and started again: the window is as it was left.
    program->stop();
    EXPECT_EQ(0, program->process.exitCode());
    EXPECT_TRUE(QFile::exists(cached("window.ini")));
    ASSERT_TRUE(program->start());
    EXPECT_EQ(QRect(0, 0, 1920, 1080), x11::geometry(program->window));
    program->stop();
    // The stages after this one expect the first start's window.
    QFile::remove(cached("window.ini"));
}

TEST_F(FriendsFlow, WithoutTheServiceLoginOfflineShowsTheCachedList)
{
    ASSERT_FALSE(program->exists("cache/api/me.friends.txt").isEmpty()) << "no login has filled the cache";
    const bool wasHealthy = program->healthy();
    program->stop();
    if (wasHealthy)
    {
        EXPECT_EQ(0, program->process.exitCode());
    }

    // The secrets of the run, asked of the service before it goes.
    tokens = tokensSeen(*http, *standin);
    ASSERT_FALSE(tokens.isEmpty());

    // Later, without the service: the login fails, "Login Offline" is offered and shows the
    // friends as they were cached.
    standin.reset();
    ASSERT_TRUE(program->start());
    ASSERT_TRUE(program->waitUntil([&] { return loginScreen(program->shot(), false); }, 60000))
        << "the cached own tile";
    EXPECT_FALSE(offlineOffered(program->shot()));
    ASSERT_TRUE(program->click(loginButton));
    ASSERT_TRUE(program->waitUntil([&] { return offlineOffered(program->shot()); }, 60000))
        << x11::title(program->window).toStdString();
    ASSERT_TRUE(program->click(loginOfflineButton));
    const bool ownShown = program->waitUntil([&] { return showsOwnTile(program->shot()); }, 60000);
    save("friends-flow-offline.png");
    ASSERT_TRUE(ownShown) << program->output.constData();
    EXPECT_TRUE(program->waitUntil([&] { return showsFirstFriend(program->shot()); }, 60000))
        << firstFriend().name.constData();
    save("friends-flow-offline.png");
    if (!leaving.empty())
    {
        EXPECT_TRUE(showFormerFriends()) << "the former friends, offline too";
        ASSERT_TRUE(program->click(QPoint(240, listTop / 2)));
    }
}

TEST_F(FriendsFlow, LogoutForgetsTheLoginAndNoSecretIsLeftBehind)
{
    // The list, offline as the stage before leaves it, or online if that stage did not run.
    if (!alreadyShows(showsOwnTile, 5000) && standin)
    {
        ASSERT_NO_FATAL_FAILURE(toList());
    }
    else if (!program->healthy() || !showsOwnTile(program->shot()))
    {
        program->stop();
        ASSERT_TRUE(program->start());
        ASSERT_TRUE(program->waitUntil([&] { return loginScreen(program->shot(), false); }, 60000));
        ASSERT_TRUE(program->click(loginButton));
        ASSERT_TRUE(program->waitUntil([&] { return offlineOffered(program->shot()); }, 60000));
        ASSERT_TRUE(program->click(loginOfflineButton));
        ASSERT_TRUE(program->waitUntil([&] { return showsOwnTile(program->shot()); }, 60000));
    }

    // Logging out forgets the login and the cached profile, and the placeholder face is back.
    // A list still gliding into place after its reply takes no touches yet: wait for it to rest.
    ASSERT_TRUE(program->waitUntil([&] { return program->still(QRect(0, listTop, 432, 300)); }, 30000));
    ASSERT_TRUE(program->click(logoutTile));
    EXPECT_TRUE(program->waitUntil(
        [&] { return program->exists("cache/api/me.txt").isEmpty() && program->exists("cache/fb.login").isEmpty(); },
        30000));
    EXPECT_TRUE(program->exists("cache/formerFriends.txt").isEmpty() &&
                program->exists("cache/formerFriendsDates.txt").isEmpty())
        << "who left, and when, go with the login";
    EXPECT_TRUE(program->waitUntil([&] { return loginScreen(program->shot(), true); }, 30000));
    program->stop();
    EXPECT_EQ(QProcess::NormalExit, program->process.exitStatus());
    EXPECT_EQ(0, program->process.exitCode()) << program->errors.constData();

    // Neither run left the token in a file or printed it, nor the password in a file.
    if (standin)
    {
        tokens = tokensSeen(*http, *standin);
    }
    ASSERT_FALSE(tokens.isEmpty()) << "the service's tokens were not collected";
    expectNoSecrets(root->root(), program->transcript, tokens, password);
}
