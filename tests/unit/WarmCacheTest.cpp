// The stand-in's warm cache (its --write-cache): what the program would have saved after
// fetching the user, the friends, their pictures and the first page of their albums and tagged
// photos. Written straight to disk, it must read back through the program's own cache rules.
#include "AppFixture.h"
#include "StandinHarness.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
class WarmCacheTest : public AppFixture
{
public:
    bool writeCache(int friends, const QStringList &extra = QStringList())
    {
        QProcess standin;
        standin.setProcessChannelMode(QProcess::MergedChannels);
        standin.start(QStringLiteral(GLIMMERBOX_STANDIN),
                      QStringList{"--seed", "3", "--friends", QString::number(friends), "--write-cache", scratch.path()} +
                          extra);
        const bool done = standin.waitForFinished(60000) && standin.exitCode() == 0;
        output = standin.readAll();
        return done;
    }
    // A saved body without the zero byte the client puts after it.
    QJsonObject cachedObject(const QString &file) const
    {
        QByteArray body = scratch.read(file);
        body.chop(body.endsWith('\0') ? 1 : 0);
        return QJsonDocument::fromJson(body).object();
    }

    QByteArray output;
};

} // namespace

TEST_F(WarmCacheTest, IsStoredAsTheClientStoresIt)
{
    ASSERT_TRUE(writeCache(12)) << output.constData();
    int replies = 0, pictures = 0;
    for (QDirIterator it(scratch.path() + "/cache", QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
    {
        const QString file = it.next();
        const QByteArray bytes = scratch.read(file.mid(scratch.path().size() + 1));
        ASSERT_TRUE(bytes.endsWith('\0')) << file.toStdString() << ": a body and one zero byte";
        const QByteArray body = bytes.chopped(1);
        if (file.contains("/cache/api/"))
        {
            replies++;
            EXPECT_FALSE(QJsonDocument::fromJson(body).isNull()) << file.toStdString();
            EXPECT_FALSE(QRegularExpression("access_token=[A-Za-z0-9]").match(QString::fromUtf8(body)).hasMatch())
                << file.toStdString() << ": a token was kept";
        }
        else
        {
            pictures++;
            EXPECT_TRUE(body.startsWith("\xff\xd8")) << file.toStdString() << ": only JPEG pictures are kept";
        }
    }
    // The user, the friend list, and two lists of each of the 13 people.
    EXPECT_EQ(2 + 13 * 2, replies);
    // "me" and the user by id, and every friend but those without a picture (one in eight,
    // always the third friend).
    EXPECT_GE(pictures, 2 + 8);
    EXPECT_LE(pictures, 2 + 11);
}

TEST_F(WarmCacheTest, AnOfflineStartShowsFromItEveryFriendWithTheirPictureAndAlbums)
{
    ASSERT_TRUE(writeCache(12)) << output.constData();
    // In the list's order (the fixture's collation is the program's).
    const QByteArray reply = QJsonDocument(cachedObject("cache/api/me.friends.txt")).toJson(QJsonDocument::Compact);
    CCList<FriendData *> cached;
    ASSERT_TRUE(GraphReplies::ParseFriends(reply.constData(), cached));
    GraphReplies::SortFriends(cached);
    std::vector<std::string> expected;
    for (FriendData *entry : cached)
    {
        expected.push_back(entry->name.get());
        delete entry;
    }
    ASSERT_EQ(12u, expected.size());

    SceneFriends *friends = openMainMenu()->friendsScene;
    ASSERT_TRUE(friendsSettled(friends));
    EXPECT_EQ(expected, names(friends));

    // Pictures come from the cache, or (nobody having stored one) the tile turns grey.
    int shown = 0, grey = 0;
    for (int i = 1; i < friends->profiles.length; ++i)
    {
        const ProfileModel *person = friends->profiles.items[i];
        const bool stored = !scratch.read("cache/photos/" + QString(person->userID.get()) + ".jpg").isEmpty();
        EXPECT_EQ(-2, person->photoPriority) << person->name.get();
        EXPECT_EQ(stored, !person->pictureFile.isEmpty()) << person->name.get();
        EXPECT_EQ(!stored, person->pictureFailed) << person->name.get();
        if (person->tile != nullptr)
        {
            EXPECT_EQ(stored ? 1.0f : 0.25f, person->tile->colourInterpolator.target.red) << person->name.get();
        }
        (stored ? shown : grey)++;
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(grey, 0) << "the sample graph's third friend has no picture";

    // The own tile learns its name, and every friend their albums, from the stored replies.
    const std::string me = cachedObject("cache/api/me.txt").value("name").toString().toStdString();
    const auto albumsArrived = [&]
    {
        if (me != friends->profiles.items[0]->name.get())
        {
            return false;
        }
        for (int i = 1; i < friends->profiles.length; ++i)
        {
            const ProfileModel *tile = friends->profiles.items[i];
            const QJsonArray albums =
                cachedObject("cache/api/" + QString(tile->userID.get()) + ".albums.12.txt").value("data").toArray();
            if (tile->albums.length != albums.size())
            {
                return false;
            }
        }
        return true;
    };
    // Cached replies are handed over as engine jobs, one every third of a second.
    testing::internal::CaptureStdout();
    bool arrived = false;
    for (int i = 0; i < 400 && !arrived; ++i)
    {
        frame(0.35);
        arrived = albumsArrived();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(arrived);
}

TEST_F(WarmCacheTest, TheLargePhotoFriendIsStoredWholeUnderTheNamesTheClientFollowsPagesBy)
{
    // 25 photos: three pages of up to twelve in each list; the settings name the service whose
    // "next" addresses the pages hold.
    ASSERT_TRUE(writeCache(2, {"--large-photos", "25", "--write-settings", scratch.path() + "/settings.ini"}))
        << output.constData();
    CCFBApi::LoadSettings();
    SceneFriends *friends = openMainMenu()->friendsScene;
    ASSERT_TRUE(friendsSettled(friends));
    ProfileModel *ansel = nullptr;
    for (int i = 1; i < friends->profiles.length; ++i)
    {
        if (std::string(friends->profiles.items[i]->name.get()) == "Ansel Großformat")
        {
            ansel = friends->profiles.items[i];
        }
    }
    ASSERT_NE(nullptr, ansel);

    // Every page from the cache, followed the way the client follows "next" addresses.
    const auto complete = [&]
    {
        return ansel->taggedPhotos.photos.length == 25 && ansel->albums.length == 1 &&
               ansel->albums.items[0]->photos.photos.length == 25;
    };
    testing::internal::CaptureStdout();
    bool arrived = false;
    for (int i = 0; i < 600 && !arrived; ++i)
    {
        frame(0.35);
        arrived = complete();
    }
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(arrived) << ansel->taggedPhotos.photos.length << " tagged photos";
    for (int i = 0; i < ansel->taggedPhotos.photos.length; ++i)
    {
        const QString id = ansel->taggedPhotos.photos.items[i]->id.get();
        EXPECT_FALSE(scratch.read("cache/photos/" + id + "_thumb.jpg").isEmpty()) << id.toStdString();
        EXPECT_FALSE(scratch.read("cache/photos/" + id + ".jpg").isEmpty()) << id.toStdString();
    }
    EXPECT_FALSE(scratch.read("cache/photos/" + QString(ansel->albums.items[0]->id.get()) + ".jpg").isEmpty())
        << "the album's cover";
}
