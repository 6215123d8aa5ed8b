// The real program against the stand-in social service, used the way a person uses it: the
// mouse and keyboard through xdotool, the screen through screenshots, the cache folder on disk.
#include "ProgramDriver.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

using namespace blackbox;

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

    // First start: nobody known yet, so the own tile shows a placeholder face; "Login" and
    // nothing else.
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
    // The album's own grid may show the cover picture at the cover's place: the tagged row
    // tells the profile apart.
    ASSERT_TRUE(program.click(trailTile(1)));
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            const QImage shot = program.shot();
            return gridShows(shot, cover, root.root() + "/cache/photos/" + albumID + ".jpg") &&
                   gridShows(shot, gridPoint(taggedHeader, 0),
                             root.root() + "/cache/photos/" + firstTagged + "_thumb.jpg");
        },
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

    // The secrets of the run, asked of the service before it goes.
    const QStringList tokens = tokensSeen(http, *standin);
    ASSERT_FALSE(tokens.isEmpty());
    const QString password = standin->value("password");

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

    // Logging out forgets the login and the cached profile, and the placeholder face is back.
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
    EXPECT_EQ(0, program.process.exitCode()) << program.errors.constData();

    // Neither run left the token in a file or printed it, nor the password in a file.
    expectNoSecrets(root.root(), program.transcript, tokens, password);
}
