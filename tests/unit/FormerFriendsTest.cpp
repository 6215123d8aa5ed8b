// Former friends on screen without GL: the dates file, the section after "#" and its strip entry,
// a former friend's profile from the cache alone, and logout forgetting them.
#include "AppFixture.h"

#include "FormerFriends.h"
#include "Objects/CCTile3DButton.h"
#include "Rendering/CCModelText.h"
#include "ScenePhotoAlbum.h"
#include "SceneProfile.h"
#include "TilePhoto.h"

#include <QBuffer>
#include <QDate>
#include <QDirIterator>
#include <QImage>
#include <QLocale>
#include <QPointF>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
const float tile = 25.0f;
const float banner = tile * 0.333f;

float centreX(const CCSceneCollideable *object)
{
    return object->getPosition().x;
}
float centreY(const CCSceneCollideable *object)
{
    return object->getPosition().y;
}

// A tile without text gives null, which std::string cannot be built from, so it is read as empty.
// The parameter hides the constant tile inside this function.
std::string text(const CCTile3DButton *tile)
{
    return tile->textModel->getText() != nullptr ? tile->textModel->getText() : "";
}

// A day as the section writes it: the system locale's short date.
std::string shortDate(const QString &day)
{
    return QLocale::system()
        .toString(QDate::fromString(day, Qt::ISODate), QLocale::ShortFormat)
        .toStdString();
}

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

class FormerFriendsTest : public AppFixture
{
public:
    // The cached reply has to be on disk before the menu opens, so that the friends scene finds
    // it. The body ends in a zero byte, like the other cached replies written here. EXPECT is used
    // because ASSERT cannot return from a function with a result.
    SceneFriends *openWithCachedFriends(const std::vector<Person> &people)
    {
        EXPECT_TRUE(scratch.write("cache/api/me.friends.txt", friendsBody(people) + '\0'));
        menu = openMainMenu();
        SceneFriends *friends = menu->friendsScene;
        EXPECT_TRUE(friendsSettled(friends));
        return friends;
    }
    // Every file of the cache and its bytes.
    std::map<QString, QByteArray> cacheFiles() const
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(scratch.path() + "/cache", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
        {
            const QString path = it.next();
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            files[path] = file.readAll();
        }
        return files;
    }
    std::vector<std::string> rowIDs(const SceneFriends *friends) const
    {
        std::vector<std::string> ids;
        for (const FormerFriendRow &row : friends->formerSection->rows)
        {
            ids.push_back(row.id);
        }
        return ids;
    }

    SceneMainMenu *menu = nullptr;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// The dates file

TEST_F(FormerFriendsTest, TheDatesFileReadsBackWhatWasWrittenWholeAndInOneForm)
{
    // The three shapes an entry can take: only left, only come back, and both. The leap day
    // 2024-02-29 must survive the check for real dates on reading.
    const std::vector<FormerFriendDates> dates = {
        {"11", "2026-03-12", ""}, {"12", "", "2026-03-14"}, {"13", "2024-02-29", "2026-01-01"}};
    ASSERT_TRUE(FormerFriends::SaveDates(dates));
    // An empty first date keeps its tab, so that "12\t\t2026-03-14" still has the return in the
    // third field; an empty second date leaves no tab behind, and the last line has no line break.
    EXPECT_EQ("11\t2026-03-12\n12\t\t2026-03-14\n13\t2024-02-29\t2026-01-01",
              scratch.read("cache/formerFriendsDates.txt"));
    std::vector<FormerFriendDates> read;
    FormerFriends::LoadDates(read);
    ASSERT_EQ(3u, read.size());
    for (size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ(dates[i].id, read[i].id);
        EXPECT_EQ(dates[i].left, read[i].left);
        EXPECT_EQ(dates[i].back, read[i].back);
    }
    // Only the files it was written to: no temporary left beside it.
    EXPECT_EQ(QStringList{"formerFriendsDates.txt"}, QDir(scratch.path() + "/cache").entryList(QDir::Files));
}

TEST_F(FormerFriendsTest, AMissingFileHasNoDatesAndDamagedLinesAreSkipped)
{
    std::vector<FormerFriendDates> none;
    FormerFriends::LoadDates(none);
    EXPECT_TRUE(none.empty());

    // In turn: too few fields, no id, a month and days that do not exist (2025 is no leap year), a
    // word for a date, a fourth field, a second date announced by its tab but empty, a stray
    // carriage return, a year of two digits, and an empty line. One bad field drops the whole
    // line, so b does not keep its valid first date.
    const char *damaged[] = {
        "one-field",
        "\t2026-01-01",
        "m\t2026-13-01",
        "d\t2026-02-30",
        "l\t2025-02-29",
        "b\t2026-01-01\tsoon",
        "x\t2026-01-01\t2026-01-02\textra",
        "e\t2026-01-01\t",
        "r\t2026-01-01\r",
        "s\t26-01-01",
        "",
    };
    QByteArray content = "good\t2026-01-05\n";
    for (const char *line : damaged)
    {
        content += QByteArray(line) + "\n";
    }
    // Good lines stand on both sides of the damaged ones, so a reader that stopped at the first
    // bad line would miss these. The repeated id takes over the entry already at index 0 rather
    // than adding a third.
    content += "later\t\t2026-02-01\ngood\t2026-01-06";
    ASSERT_TRUE(scratch.write("cache/formerFriendsDates.txt", content));
    std::vector<FormerFriendDates> read;
    FormerFriends::LoadDates(read);
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ("good", read[0].id);
    EXPECT_EQ("2026-01-06", read[0].left) << "a later line of an id replaces an earlier one";
    EXPECT_EQ("later", read[1].id);
    EXPECT_EQ("", read[1].left);
    EXPECT_EQ("2026-02-01", read[1].back);
}

TEST_F(FormerFriendsTest, LeavingAgainKeepsTheLatestDepartureAndForgetsTheReturn)
{
    struct Case
    {
        const char *name;
        std::vector<FormerFriendDates> before;
        std::vector<std::string> left, back;
        bool changed;
        FormerFriendDates after;
    };
    const Case cases[] = {
        {"first departure", {}, {"a"}, {}, true, {"a", "2026-05-01", ""}},
        {"gone again after coming back",
         {{"a", "2026-01-01", "2026-02-01"}},
         {"a"},
         {},
         true,
         {"a", "2026-05-01", ""}},
        {"back", {{"a", "2026-01-01", ""}}, {}, {"a"}, true, {"a", "2026-01-01", "2026-05-01"}},
        {"back and still here",
         {{"a", "2026-01-01", "2026-02-01"}},
         {},
         {"a"},
         false,
         {"a", "2026-01-01", "2026-02-01"}},
        {"back, gone before dates were kept", {}, {}, {"a"}, true, {"a", "", "2026-05-01"}},
        {"the same day again", {{"a", "2026-05-01", ""}}, {"a"}, {}, false, {"a", "2026-05-01", ""}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<FormerFriendDates> dates = c.before;
        // NoteChanges works on dates in place and answers whether it altered anything. A departure
        // of a, known as left in January and back in February, sets left to 2026-05-01 and empties
        // back; a return of someone who already has a return date keeps February and answers
        // false.
        EXPECT_EQ(c.changed, FormerFriends::NoteChanges(dates, c.left, c.back, "2026-05-01"));
        // Every case starts with one entry or none and ends with one: a known person's entry is
        // updated, an unknown person's is added.
        ASSERT_EQ(1u, dates.size());
        EXPECT_EQ(c.after.left, dates[0].left);
        EXPECT_EQ(c.after.back, dates[0].back);
    }
}

TEST_F(FormerFriendsTest, RowsShowEachPersonOnceNewestDepartureFirstAndTheUndatedLast)
{
    CCList<FriendData *> former;
    // The list stands in the order people were recorded, so the second entry of a is the later
    // one, and among the undated d comes before c.
    for (const auto &[id, name] : std::vector<std::pair<const char *, const char *>>{
             {"a", "Ann Old"}, {"b", "Bo"}, {"c", "Cy"}, {"a", "Ann New"}, {"d", "Di"}})
    {
        FriendData *entry = new FriendData();
        entry->id = id;
        entry->name = name;
        former.add(entry);
    }
    const std::vector<FormerFriendDates> dates = {{"a", "2026-03-01", ""}, {"b", "2026-03-05", "2026-03-09"}};
    const std::vector<FormerFriendRow> rows = FormerFriends::Rows(former, dates);
    // The rows are read after the entries are gone, so Rows must copy the ids and names instead of
    // pointing into the list.
    CCDeleteList(former);
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ("b", rows[0].id);
    EXPECT_EQ("a", rows[1].id);
    EXPECT_EQ("Ann New", rows[1].name) << "the name they last had";
    EXPECT_EQ("d", rows[2].id) << "undated, latest recorded first";
    EXPECT_EQ("c", rows[3].id);
    // b has both dates, and its label tells of the return; the departure is shown when there is no
    // return, and without dates the label is empty.
    EXPECT_EQ("came back " + shortDate("2026-03-09"), FormerFriends::RowLabel(rows[0]));
    EXPECT_EQ("left " + shortDate("2026-03-01"), FormerFriends::RowLabel(rows[1]));
    EXPECT_EQ("", FormerFriends::RowLabel(rows[2]));
}

// ---------------------------------------------------------------------------------------------
// The section

TEST_F(FormerFriendsTest, TheSectionFollowsHashWithARowPerFormerFriendAndTheStripLeadsThere)
{
    for (const int count : {0, 1, 12})
    {
        SCOPED_TRACE(count);
        restart();
        QByteArray former, dates;
        for (int i = 0; i < count; ++i)
        {
            // Ids run from 70, so with 12 people the last is 81, "Gone 81", who left on 2026-03-21
            // and belongs in the first row.
            const QByteArray id = QByteArray::number(70 + i);
            former += (i > 0 ? "\n" : "") + id + "\tGone " + id;
            // Left a day apart: the last one is the newest.
            dates +=
                (i > 0 ? "\n" : "") + id + "\t2026-03-" + QByteArray::number(10 + i).rightJustified(2, '0');
        }
        if (count > 0)
        {
            ASSERT_TRUE(scratch.write("cache/formerFriends.txt", former));
            ASSERT_TRUE(scratch.write("cache/formerFriendsDates.txt", dates));
        }
        SceneFriends *friends = openWithCachedFriends({{"1", "Ann Able"}, {"2", "Ben Bell"}});
        frames(60);
        const FormerFriendsSection *section = friends->formerSection;
        const CCList<CCTile3DButton *> &strip = friends->alphabetMenu->letterTiles;
        // Banners 0 to 25 are A to Z, so 26 is "#", the last one before the section.
        const CCTile3DButton *hash = friends->letterBanners.items[26];
        // sceneBottom is checked as the lowest height of the camera's centre: the end of the list
        // plus half a view, so that the view's lower edge rests on that end.
        const float halfView = friends->camera->cameraHeight / 2;
        if (count == 0)
        {
            EXPECT_EQ(nullptr, section->banner);
            EXPECT_EQ(0, section->pictureTiles.length);
            EXPECT_EQ(27, strip.length) << "no entry after \"#\"";
            EXPECT_NEAR(centreY(friends->friendTiles.last()) - tile / 2 + halfView, friends->sceneBottom,
                        1e-3f);
            continue;
        }

        // The banner right under "#", then a row of 25 per person, newest departure first.
        ASSERT_NE(nullptr, section->banner);
        EXPECT_EQ("Former Friends", text(section->banner));
        // top is the lower edge of the "#" banner. y falls down the list, so the next banner's
        // centre is half a banner below top, and the rows begin a whole banner below it.
        const float top = centreY(hash) - banner / 2;
        EXPECT_NEAR(top - banner / 2, centreY(section->banner), 1e-3f);
        EXPECT_NEAR(100.0f, section->banner->collisionSize.width, 1e-4f);
        ASSERT_EQ(count, section->pictureTiles.length);
        for (int row = 0; row < count; ++row)
        {
            SCOPED_TRACE(row);
            // The files list people oldest first and the rows newest first: with 12, row 0 is
            // person 11 and row 11 is person 0.
            const int person = count - 1 - row;
            const TileProfile *picture = section->pictureTiles.items[row];
            EXPECT_EQ("Gone " + std::to_string(70 + person), std::string(picture->profile->name.get()));
            EXPECT_TRUE(picture->profile->formerFriend);
            EXPECT_NEAR(tile, picture->collisionSize.width, 1e-4f);
            // The left column of a list 100 wide around 0: -50 + 25 / 2 = -37.5.
            EXPECT_NEAR(-37.5f, centreX(picture), 1e-4f);
            const float rowY = top - banner - tile / 2 - row * tile;
            EXPECT_NEAR(rowY, centreY(picture), 1e-3f);
            EXPECT_EQ("Gone " + std::to_string(70 + person), text(section->nameTiles.items[row]));
            const QString day = QString("2026-03-%1").arg(10 + person, 2, 10, QChar('0'));
            EXPECT_EQ("left " + shortDate(day), text(section->labelTiles.items[row]));
            // Beside the picture, the name over the date.
            const CCTile3DButton *name = section->nameTiles.items[row];
            const CCTile3DButton *label = section->labelTiles.items[row];
            // collisionBounds counts from the centre, so this is the left edge of the name, which
            // has to be right of the picture's right edge at -37.5 + 12.5 = -25.
            EXPECT_GT(centreX(name) - name->collisionBounds.x, -37.5f + tile / 2);
            EXPECT_GT(centreY(name), centreY(label));
            EXPECT_LT(centreY(name) + name->collisionBounds.y, rowY + tile / 2 + 1e-3f);
            EXPECT_GT(centreY(label) - label->collisionBounds.y, rowY - tile / 2 - 1e-3f);
        }
        const float bottom = top - banner - count * tile;
        EXPECT_NEAR(bottom, section->bottom(), 1e-3f);
        EXPECT_NEAR(bottom + halfView, friends->sceneBottom, 1e-3f) << "the list reaches the last row";

        // The strip's entry after "#" takes the list to the banner (or as far as it goes).
        ASSERT_EQ(28, strip.length);
        EXPECT_EQ("-", text(strip.items[strip.length - 1]));
        EXPECT_LT(centreY(strip.items[26]), centreY(strip.items[25]));
        EXPECT_LT(centreY(strip.items[strip.length - 1]), centreY(strip.items[26]));
        friends->alphabetMenu->letterPressed(strip.items[strip.length - 1]);
        frames(200);
        // The camera looks at its centre, so half a visible height below top puts the banner at
        // the upper edge. When the section is too short for that, the end of the list stops the
        // camera; y falls downwards, hence the max.
        const float wanted = std::max(top - friends->camera->cameraVisibleHeight / 2, friends->sceneBottom);
        EXPECT_NEAR(wanted, friends->camera->currentLookAt.y, 1e-2f);
        EXPECT_TRUE(section->pictureTiles.items[section->pictureTiles.length - 1]->visible || count > 1)
            << "the section is in view";
    }
}

TEST_F(FormerFriendsTest, AFreshListThatLostTwoFriendsShowsBothWithTodayAndOneWhoCameBack)
{
    CCFBApi::SetAccessToken("TOKEN");
    SceneFriends *friends = openWithCachedFriends({{"1", "Ann Able"}, {"2", "Ben Bell"}, {"3", "Cat Cole"}});
    EXPECT_EQ(nullptr, friends->formerSection->banner);
    EXPECT_EQ(27, friends->alphabetMenu->letterTiles.length);

    answers["/me/friends"] = FixtureResponse::text(friendsBody({{"1", "Ann Able"}}));
    friends->refreshFBFriends(true);
    ASSERT_TRUE(friendsSettled(friends));
    frames(10);
    const std::string day = today().toStdString();
    EXPECT_EQ(QByteArray::fromStdString("2\t" + day + "\n3\t" + day),
              scratch.read("cache/formerFriendsDates.txt"));
    EXPECT_EQ("2\tBen Bell\n3\tCat Cole", scratch.read("cache/formerFriends.txt"))
        << "its two fields as before";
    ASSERT_EQ((std::vector<std::string>{"3", "2"}), rowIDs(friends))
        << "the same day: the latest recorded first";
    for (int row = 0; row < 2; ++row)
    {
        EXPECT_EQ("left " + shortDate(today()), text(friends->formerSection->labelTiles.items[row]));
    }
    EXPECT_EQ(28, friends->alphabetMenu->letterTiles.length);

    // Ben is back: in the list again, and in the section as come back.
    answers["/me/friends"] = FixtureResponse::text(friendsBody({{"1", "Ann Able"}, {"2", "Ben Bell"}}));
    friends->refreshFBFriends(true);
    ASSERT_TRUE(friendsSettled(friends));
    EXPECT_EQ((std::vector<std::string>{"Ann Able", "Ben Bell"}), names(friends));
    // 2 gains a second date and keeps its first; 3, still missing from the reply, keeps its single
    // date.
    EXPECT_EQ(QByteArray::fromStdString("2\t" + day + "\t" + day + "\n3\t" + day),
              scratch.read("cache/formerFriendsDates.txt"));
    ASSERT_EQ((std::vector<std::string>{"3", "2"}), rowIDs(friends));
    EXPECT_EQ("came back " + shortDate(today()), text(friends->formerSection->labelTiles.items[1]));
    // The rows are 3 and then 2, so index 1 is Ben. The two flags are separate: formerFriend
    // follows the current list, while cacheOnly stays set for the profile of a row.
    EXPECT_FALSE(friends->formerSection->pictureTiles.items[1]->profile->formerFriend) << "a friend again";
    EXPECT_TRUE(friends->formerSection->pictureTiles.items[1]->profile->cacheOnly) << "the row still shows the cache";
    EXPECT_TRUE(friends->formerSection->pictureTiles.items[0]->profile->formerFriend);

    // A cached reply tells nothing: the dates stay.
    const QByteArray kept = scratch.read("cache/formerFriendsDates.txt");
    friends->refreshFBFriends(false);
    ASSERT_TRUE(friendsSettled(friends));
    EXPECT_EQ(kept, scratch.read("cache/formerFriendsDates.txt"));
}

TEST_F(FormerFriendsTest, AFormerFriendsProfileAndAlbumOpenFromTheCacheAloneAndTouchNoFile)
{
    // Gone, with what an earlier run fetched: an album of one photo, two tagged photos (one
    // thumbnail damaged, one full picture never fetched) and the pictures.
    CCFBApi::SetAccessToken("TOKEN");
    // Builds a cached photo list whose picture addresses point at the test's own service, so a
    // picture fetched against the rule would turn up in service.log.
    const auto photos = [&](const std::vector<const char *> &ids)
    {
        QByteArray body = "{\"data\":[";
        for (size_t i = 0; i < ids.size(); ++i)
        {
            body += QByteArray(i > 0 ? "," : "") + "{\"id\":\"" + ids[i] + "\",\"picture\":\"" +
                    service.base() + "/p/" + ids[i] + "_s.jpg\",\"source\":\"" + service.base() + "/p/" +
                    ids[i] + "_n.jpg\"}";
        }
        return body + "]}" + '\0';
    };
    ASSERT_TRUE(scratch.write("cache/formerFriends.txt", "7\tOld Friend"));
    ASSERT_TRUE(scratch.write("cache/formerFriendsDates.txt", "7\t2026-03-12"));
    // The ids of the person, the album and the photos begin with 7, which lets one prefix find a
    // request about any of them at the end.
    ASSERT_TRUE(scratch.write("cache/api/7.albums.12.txt",
                              QByteArray("{\"data\":[{\"id\":\"70\",\"name\":\"Trip\"}]}") + '\0'));
    ASSERT_TRUE(scratch.write("cache/api/7.photos.12.txt", photos({"71", "72"})));
    ASSERT_TRUE(scratch.write("cache/api/70.photos.12.txt", photos({"73"})));
    ASSERT_TRUE(scratch.write("cache/photos/7.jpg", jpeg(qRgb(200, 30, 30))));
    ASSERT_TRUE(scratch.write("cache/photos/70.jpg", jpeg(qRgb(30, 200, 30))));
    ASSERT_TRUE(scratch.write("cache/photos/71_thumb.jpg", jpeg(qRgb(30, 30, 200))));
    // A thumbnail that cannot be decoded must be neither fetched again nor deleted or replaced,
    // since the files are compared byte for byte.
    ASSERT_TRUE(scratch.write("cache/photos/72_thumb.jpg", "not a picture"));
    ASSERT_TRUE(scratch.write("cache/photos/73_thumb.jpg", jpeg(qRgb(90, 90, 90))));
    ASSERT_TRUE(scratch.write("cache/photos/73.jpg", jpeg(qRgb(120, 90, 90))));
    // The service would answer everything about them, so any request would show.
    answers["/7/albums"] = FixtureResponse::text("{\"data\":[]}");
    answers["/7/photos"] = FixtureResponse::text("{\"data\":[]}");
    answers["/70/photos"] = FixtureResponse::text("{\"data\":[]}");

    SceneFriends *friends = openWithCachedFriends({});
    frames(30);
    // Taken after the friends scene is up, so files written while it opens do not count; from here
    // on the cache must not change.
    const std::map<QString, QByteArray> before = cacheFiles();
    ASSERT_EQ(1, friends->formerSection->pictureTiles.length);
    TileProfile *gone = friends->formerSection->pictureTiles.items[0];
    EXPECT_EQ(ProfileModel::PhotoArrived, gone->profile->photoPriority) << "the picture from the cache at once";

    // A tap on the row's picture, after the strip took the list there.
    friends->alphabetPressed(GraphReplies::BannerCount);
    frames(200);
    // onScreen turns the tile's place into a point for the present camera, so the scroll has to be
    // over first; that is what the 200 frames are for.
    tap(onScreen(friends, centreX(gone), centreY(gone)));
    SceneProfile *profile = friends->profileScene;
    ASSERT_NE(nullptr, profile) << "the row opened the profile";
    EXPECT_EQ(gone->profile, profile->profile);
    EXPECT_EQ("Old Friend", text(profile->titleTile));
    ASSERT_NE(nullptr, profile->noteTile);
    EXPECT_EQ("No longer a friend", text(profile->noteTile));
    EXPECT_LT(centreY(profile->noteTile), centreY(profile->titleTile));
    EXPECT_LT(centreY(profile->albumsSection.header), centreY(profile->noteTile))
        << "the sections below the line";
    // Two tagged tiles are awaited although one thumbnail is damaged: a photo without a usable
    // thumbnail still has its place.
    ASSERT_TRUE(framesUntil(
        [&]
        {
            return !profile->refreshing && profile->albumsSection.tiles.length == 1 &&
                   profile->taggedSection.tiles.length == 2;
        }));

    // Pulled down, it asks the cache again: nothing is emptied or moved aside.
    profile->refreshList();
    frames(120);
    EXPECT_EQ(1, profile->albumsSection.tiles.length);
    EXPECT_EQ(2, profile->taggedSection.tiles.length);
    EXPECT_EQ(0, profile->untaggedSection.tiles.length);

    // The album, its photo full size, and its refresh.
    tap(onScreen(profile, centreX(profile->albumsSection.tiles.items[0]),
                 centreY(profile->albumsSection.tiles.items[0])));
    ScenePhotoAlbum *album = profile->albumScene;
    ASSERT_NE(nullptr, album) << "the cover opened the album";
    ASSERT_TRUE(framesUntil([&] { return !album->refreshing && album->photosSection.tiles.length == 1; }));
    // 73 is the photo with its full picture in the cache, so the full-size view has a file to load
    // here; the tagged photos have none.
    album->selectPhoto(album->photosSection.tiles.items[0]);
    frames(60);
    album->refreshList();
    frames(120);
    EXPECT_EQ(1, album->photosSection.tiles.length);
    EXPECT_EQ(0, album->removedSection.tiles.length);
    // Back on the page, a tagged photo whose full picture was never fetched, full size.
    while (profile->albumScene != nullptr && profile->back())
    {
        // back() may undo one step at a time, the photo and then the album, and the frames between
        // let it take effect. The loop also ends when back() refuses, which the assertion after it
        // would show.
        frames(10);
    }
    ASSERT_EQ(nullptr, profile->albumScene);
    frames(30);
    profile->selectPhoto(profile->taggedSection.tiles.items[0]);
    frames(60);
    while (friends->closeProfile())
    {
        frames(10);
    }
    frames(30);

    for (const FixtureRequest &request : service.log)
    {
        // The query is cut off so that just the path is matched. "/7" covers the person and the
        // album 70, "/p/7" the pictures. Other requests, such as those for /me, are let through.
        const QByteArray path = request.target.split('?').value(0);
        EXPECT_FALSE(path.startsWith("/7") || path.startsWith("/p/7"))
            << "asked the service: " << path.constData();
    }
    EXPECT_EQ(before, cacheFiles()) << "every cache file as it was";
}

TEST_F(FormerFriendsTest, LogoutForgetsWhoLeftAndWhen)
{
    ASSERT_TRUE(scratch.write("cache/formerFriends.txt", "7\tOld Friend"));
    ASSERT_TRUE(scratch.write("cache/formerFriendsDates.txt", "7\t2026-03-12"));
    ASSERT_TRUE(scratch.write("cache/photos/7.jpg", jpeg(qRgb(200, 30, 30))));
    CCFBApi::Logout();
    EXPECT_FALSE(QFile::exists(scratch.file("cache/formerFriends.txt")));
    // DatesFile + 6 skips the first six characters of the constant, and the rest is taken as the
    // name inside the cache folder.
    EXPECT_FALSE(QFile::exists(scratch.file(QString("cache/") + (FormerFriends::DatesFile + 6))));
    EXPECT_TRUE(QFile::exists(scratch.file("cache/photos/7.jpg")))
        << "pictures stay, as the other cache files do";
}
