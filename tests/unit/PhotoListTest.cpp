// Photo lists and paging: pages merged into place, refreshes, following pages to the end, album covers.
#include "AppFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A person who notes the pictures their lists ask for (each answers at once here: no token, no
// picture in the cache). A tile of the scene holds them, and they go with it.
struct WatchedProfile : ProfileModel
{
    // Construction hands the new object to a tile that will delete it. A WatchedProfile therefore
    // has to be made with new and must not be deleted by the test.
    WatchedProfile(CCSceneBase *scene, const char *id) : ProfileModel(id)
    {
        TileProfile *holder = new TileProfile(scene, 25.0f);
        holder->bind(this);
        holder->ownsProfile = true;
    }
    void FBApiPhoto(int state, const char *url, const char *id, const char *file) override
    {
        // Requests for the person's own picture are left out, so the notes hold only what the
        // photo and album lists ask for.
        if (!(userID == id))
        {
            // A request without an address is one for an album cover and is noted by its id, as in
            // "cover 700".
            pictures.push_back(url != nullptr ? url : std::string("cover ") + id);
        }
        // The real method still runs, so noting a request does not change what the profile does
        // with it.
        ProfileModel::FBApiPhoto(state, url, id, file);
    }
    std::vector<std::string> pictures;
};

// Builds a reply with two addresses per photo, _s for the thumbnail and _n for the full picture.
// An empty next leaves out the paging part, which marks the last page. The strings go in
// unescaped, so they must not contain quotes or backslashes.
QByteArray photosBody(const std::vector<std::string> &ids, const std::string &next = "")
{
    QByteArray body = "{\"data\":[";
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const QByteArray id = QByteArray::fromStdString(ids[i]);
        body += (i > 0 ? "," : "");
        body += "{\"id\":\"" + id + "\",\"picture\":\"https://pictures.test/" + id +
                "_s.jpg\",\"source\":\"https://pictures.test/" + id + "_n.jpg\"}";
    }
    body += "]";
    if (!next.empty())
    {
        body += ",\"paging\":{\"next\":\"" + QByteArray::fromStdString(next) + "\"}";
    }
    return body + "}";
}

// Same outer shape as a photo page, but each entry has only an id and a name made from it.
QByteArray albumsBody(const std::vector<std::string> &ids, const std::string &next = "")
{
    QByteArray body = "{\"data\":[";
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const QByteArray id = QByteArray::fromStdString(ids[i]);
        body += (i > 0 ? "," : "");
        body += "{\"id\":\"" + id + "\",\"name\":\"Album " + id + "\"}";
    }
    body += "]";
    if (!next.empty())
    {
        body += ",\"paging\":{\"next\":\"" + QByteArray::fromStdString(next) + "\"}";
    }
    return body + "}";
}

// Copies the ids in list order, so two states can be compared even after the photos themselves
// have been deleted.
std::vector<std::string> ids(const PhotoList &list)
{
    std::vector<std::string> result;
    for (const PhotoData *photo : list.photos)
    {
        result.push_back(photo->id.get());
    }
    return result;
}

class PhotoListTest : public AppFixture
{
public:
    void SetUp() override
    {
        AppFixture::SetUp();
        scene = new CCSceneAppUI();
        engine->addScene(scene);
        // Not deleted by the fixture: the tile made in the constructor owns it and goes with the
        // scene.
        profile = new WatchedProfile(scene, "42");
        // Counts how often the list reports a change; tests set the counter back to 0 before the
        // delivery they measure.
        profile->taggedPhotos.onUpdated = new CallFunction([this] { updates++; });
    }

    // A reply for the list as the client hands it over.
    void deliver(PhotoList &list, const QByteArray &body, const CCText &lastID = "",
                 bool forceRefresh = false, int state = CCURLRequest::Succeeded,
                 const char *url = "http://graph.test/42/photos?access_token=T&limit=12")
    {
        CCURLRequest reply;
        reply.url = url;
        reply.state = static_cast<CCURLRequest::RequestState>(state);
        // The length is passed along, and the reply lives only until this helper returns, so the
        // profile has to take what it needs during the call.
        reply.data.set(body.constData(), static_cast<int>(body.size()));
        profile->photoPageReceived(list, &reply, 0, forceRefresh, lastID);
    }
    void deliverAlbums(const QByteArray &body, bool forceRefresh = false)
    {
        CCURLRequest reply;
        reply.url = "http://graph.test/42/albums?access_token=T&limit=12";
        reply.state = CCURLRequest::Succeeded;
        reply.data.set(body.constData(), static_cast<int>(body.size()));
        // The last id is empty, so these albums arrive as a first page.
        profile->albumPageReceived(&reply, 0, forceRefresh, "");
    }
    // A cached Graph reply for an address the client will ask for.
    void cachePage(const char *address, const QByteArray &body)
    {
        CCText file;
        // The name comes from the client's own function, so the file is found when the client
        // later asks for the same address.
        CCFBApi::URLCacheFile(file, address);
        ASSERT_TRUE(scratch.write(file.get(), body + '\0')) << file.get();
    }
    std::string graph() const { return CCFBApi::Settings().graphURL.get(); }

    CCSceneAppUI *scene = nullptr;
    WatchedProfile *profile = nullptr;
    int updates = 0;
};
} // namespace

TEST_F(PhotoListTest, APageIsMergedIntoTheListWhereItBelongs)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> stored;
        const char *lastID;
        std::vector<std::string> page;
        std::vector<std::string> merged;
        size_t pictures;
    };
    // The page is merged starting after lastID, or from the top when that is empty or no longer in
    // the list. Known photos keep their place and are not fetched again, and stored ones missing
    // from the page stay. Each new photo asks for two pictures, so three new ones make 6 and one
    // makes 2.
    const Case cases[] = {
        {"an empty list takes the page", {}, "", {"A", "B", "C"}, {"A", "B", "C"}, 6},
        {"the same page again changes nothing", {"A", "B", "C"}, "", {"A", "B", "C"}, {"A", "B", "C"}, 0},
        {"a new photo in front", {"A", "B", "C"}, "", {"X", "A", "B"}, {"X", "A", "B", "C"}, 2},
        {"a follow-up page after its last id", {"A", "B", "C"}, "B", {"C", "D"}, {"A", "B", "C", "D"}, 2},
        {"a last id that has left the list merges from the top",
         {"A", "B", "C"},
         "Q",
         {"X"},
         {"X", "A", "B", "C"},
         2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The profile is shared by all cases, so each one starts by emptying the list.
        CCDeleteList(profile->taggedPhotos.photos);
        if (!c.stored.empty())
        {
            deliver(profile->taggedPhotos, photosBody(c.stored));
        }
        // Storing the starting photos has asked for pictures and reported a change as well; both
        // records are cleared so that only the delivery under test counts.
        profile->pictures.clear();
        updates = 0;

        deliver(profile->taggedPhotos, photosBody(c.page), c.lastID);
        EXPECT_EQ(c.merged, ids(profile->taggedPhotos));
        EXPECT_EQ(c.pictures, profile->pictures.size());
        // One report for each page, even when the page brought nothing new.
        EXPECT_EQ(1, updates);
    }

    // Thumbnail and full picture of each new photo, at the addresses the service gave: https
    // stays https.
    EXPECT_EQ((std::vector<std::string>{"https://pictures.test/X_s.jpg", "https://pictures.test/X_n.jpg"}),
              profile->pictures);
    // The list still holds the result of the last case, where X was merged at the top.
    const PhotoData *x = profile->taggedPhotos.photos.items[0];
    EXPECT_STREQ("https://pictures.test/X_s.jpg", x->thumbnailURL.get());
    EXPECT_STREQ("https://pictures.test/X_n.jpg", x->sourceURL.get());
}

TEST_F(PhotoListTest, EntriesWithoutTheirAddressesAreSkipped)
{
    // A has no source, the third entry has no id, the fourth has a number for an id, and the last
    // is not an object at all. Each is passed over without ending the page, and only B is
    // complete.
    deliver(profile->taggedPhotos, "{\"data\":[{\"id\":\"A\",\"picture\":\"http://p/a\"},"
                                   "{\"id\":\"B\",\"picture\":\"http://p/b\",\"source\":\"http://p/B\"},"
                                   "{\"picture\":\"http://p/c\",\"source\":\"http://p/C\"},"
                                   "{\"id\":4,\"picture\":\"http://p/d\",\"source\":\"http://p/D\"}, 7]}");
    EXPECT_EQ((std::vector<std::string>{"B"}), ids(profile->taggedPhotos));
    // The thumbnail and the full picture of B; the skipped entries must not start a download.
    EXPECT_EQ(2u, profile->pictures.size());
}

TEST_F(PhotoListTest, AWaitingRefreshTakesOnlyItsOwnFirstPageAndEmptiesTheListOnlyWhenThatPageIsGood)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        const char *lastID;
        bool forceRefresh;
        int state;
        std::vector<std::string> after;
        int updates;
        bool stillWaiting;
    };
    const std::vector<std::string> stored = {"A", "B", "C"};
    // While a refresh waits, a reply counts only if it was sent with forceRefresh and has no last
    // id. Others leave the list, the counter and the flag alone. The right first page always ends
    // the wait and is reported, but it replaces the list only if it can be read and has data: A
    // and B go, and {C, D} is what remains.
    const Case cases[] = {
        {"a reply of an older chain", photosBody({"X"}), "", false, CCURLRequest::Succeeded, stored, 0, true},
        {"a follow-up page of the refresh", photosBody({"X"}), "B", true, CCURLRequest::Succeeded, stored, 0,
         true},
        {"its first page failed (offline)", "", "", true, CCURLRequest::Failed, stored, 1, false},
        {"its first page is no JSON", "<html>portal</html>", "", true, CCURLRequest::Succeeded, stored, 1,
         false},
        {"its first page has no data", "{\"error\":{}}", "", true, CCURLRequest::Succeeded, stored, 1, false},
        {"its first page", photosBody({"C", "D"}), "", true, CCURLRequest::Succeeded, {"C", "D"}, 1, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        CCDeleteList(profile->taggedPhotos.photos);
        // Cleared before the starting photos are delivered. With the flag still set from an
        // earlier case they would be taken for a reply of an older chain and dropped.
        profile->taggedPhotos.refresh = false;
        deliver(profile->taggedPhotos, photosBody(stored));
        // Set by hand in place of a real refresh request, so that the reply alone decides what
        // happens.
        profile->taggedPhotos.refresh = true;
        updates = 0;

        deliver(profile->taggedPhotos, c.body, c.lastID, c.forceRefresh, c.state);
        EXPECT_EQ(c.after, ids(profile->taggedPhotos));
        EXPECT_EQ(c.updates, updates) << "the scene hears of every reply it waits for";
        EXPECT_EQ(c.stillWaiting, profile->taggedPhotos.refresh);
    }
}

TEST_F(PhotoListTest, PagesAreFollowedUntilTheLastOrARepeatedOne)
{
    // First page from the cache, its next pages under the names of their addresses: a cursor
    // without until or after_id, then an until page, then the same until again.
    const std::string second = graph() + "42/photos?access_token=&limit=12&after=Q1w2E3";
    // This address carries a token and the following one does not. They count as the same page
    // because the until value is the same.
    const std::string third = graph() + "42/photos?access_token=SECRET&limit=12&until=1300000000";
    const std::string fourth = graph() + "42/photos?access_token=&limit=12&until=1300000000";
    const std::string fifth = graph() + "42/photos?access_token=&limit=12&until=1200000000";
    // The first page is stored under the name of the list and its limit, while later pages are
    // stored under their addresses.
    ASSERT_TRUE(scratch.write("cache/api/42.photos.12.txt", photosBody({"A", "B"}, second) + '\0'));
    cachePage(second.c_str(), photosBody({"C", "D"}, third));
    cachePage(third.c_str(), photosBody({"E"}, fourth));
    cachePage(fifth.c_str(), photosBody({"Z"}));

    // The end of a chain is visible only as a printed line, so the output is captured before the
    // first request.
    testing::internal::CaptureStdout();
    profile->bufferTaggedPhotos(0, false);
    const bool arrived = framesUntil([this] { return ids(profile->taggedPhotos).size() == 5; });
    // The entries are complete by now; the further frames give the chain time to go on, should it
    // wrongly do so.
    frames(100);
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(arrived) << output;
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D", "E"}), ids(profile->taggedPhotos));
    // The page that came again ends the chain, and its address is printed without the token.
    EXPECT_NE(std::string::npos,
              output.find("TileSocial::Repeat URL " + graph() +
                          "42/photos?access_token=<redacted>&limit=12&until=1300000000 \n"))
        << output;
    // The third page's address held the token. The next test prints an address with an empty token
    // unchanged, so the redacted line above can only name the third page, whose next address leads
    // back to itself.
    EXPECT_EQ(std::string::npos, output.find("SECRET"));
}

TEST_F(PhotoListTest, PagingThatComesRoundToAnEarlierPageEndsWithoutTakingItsEntriesAgain)
{
    // Cursor pages whose addresses all differ, the third leading back to the first two: only
    // the entries already in the list tell that the chain is going in a circle.
    const std::string second = graph() + "42/photos?access_token=&limit=12&after=K2";
    const std::string third = graph() + "42/photos?access_token=&limit=12&after=K3";
    const std::string again = graph() + "42/photos?access_token=&limit=12&after=K4";
    ASSERT_TRUE(scratch.write("cache/api/42.photos.12.txt", photosBody({"A", "B"}, second) + '\0'));
    cachePage(second.c_str(), photosBody({"C", "D"}, third));
    // This page has only entries the list already holds, but its next address is new. Comparing
    // addresses would not stop here.
    cachePage(third.c_str(), photosBody({"A", "B"}, again));
    cachePage(again.c_str(), photosBody({"C", "D"}, third));

    testing::internal::CaptureStdout();
    profile->bufferTaggedPhotos(0, false);
    // Waits for at least four, so that a list that grew too long reaches the comparison below
    // instead of running into the time limit.
    const bool ended = framesUntil([this] { return ids(profile->taggedPhotos).size() >= 4; });
    frames(150);
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended) << output;
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), ids(profile->taggedPhotos));
    // The line names the page that brought nothing new, not the address it points to.
    EXPECT_NE(std::string::npos, output.find("TileSocial::Repeat URL " + third + " \n")) << output;
    EXPECT_EQ(std::string::npos, output.find(again)) << "the circle is not followed on";
}

TEST_F(PhotoListTest, AChainSkipsEntriesItHasAndEndsOnlyWhereItComesRound)
{
    struct Page
    {
        const char *address; // after the list's path; empty for the first page
        std::vector<std::string> ids;
        const char *next; // likewise; null on the last page
    };
    struct Case
    {
        const char *name;
        bool albums;
        std::vector<Page> pages;
        std::vector<std::string> merged;
        // The page whose line ends the chain; null when it ends at its last page.
        const char *endsAt;
    };
    // A page with at least one new entry carries on, however many known ones come with it. The
    // chain ends at a page whose entries are all known, even if they come from different pages, or
    // at a next address that was already read. In the last case &x=1&until=300 counts as read
    // because a page began at until=300. The pages holding Z are there to be asked for if a chain
    // runs too far.
    const Case cases[] = {
        {"offset pages overlapping by one entry (something was added in between)",
         false,
         {{"", {"A", "B", "C"}, "&offset=3"}, {"&offset=3", {"C", "D", "E"}, "&offset=6"}, {"&offset=6", {"F"}, nullptr}},
         {"A", "B", "C", "D", "E", "F"},
         nullptr},
        {"album pages overlapping by one entry",
         true,
         {{"", {"a1", "a2", "a3"}, "&until=300"}, {"&until=300", {"a3", "a4"}, nullptr}},
         {"a1", "a2", "a3", "a4"},
         nullptr},
        {"a whole page repeated under a new cursor",
         false,
         {{"", {"A", "B"}, "&after=K2"}, {"&after=K2", {"C", "D"}, "&after=K3"}, {"&after=K3", {"C", "D"}, "&after=K4"},
          {"&after=K4", {"Z"}, nullptr}},
         {"A", "B", "C", "D"},
         "&after=K3"},
        {"a page of entries taken from several earlier pages",
         false,
         {{"", {"A", "B"}, "&after=K2"}, {"&after=K2", {"C", "D"}, "&after=K3"}, {"&after=K3", {"B", "D"}, "&after=K4"},
          {"&after=K4", {"Z"}, nullptr}},
         {"A", "B", "C", "D"},
         "&after=K3"},
        {"a circle of three pages, found before the first of them is asked for again",
         false,
         {{"", {"A", "B"}, "&after=K2"}, {"&after=K2", {"C", "D"}, "&after=K3"}, {"&after=K3", {"E"}, "&after=K4"},
          {"&after=K4", {"F"}, "&after=K2"}},
         {"A", "B", "C", "D", "E", "F"},
         "&after=K4"},
        {"a next page where an earlier one started",
         false,
         {{"", {"A"}, "&until=300"}, {"&until=300", {"B"}, "&until=200"}, {"&until=200", {"C"}, "&x=1&until=300"},
          {"&x=1&until=300", {"Z"}, nullptr}},
         {"A", "B", "C"},
         "&until=200"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case needs an app that has read no page yet. The restart does away with the old
        // scene and profile, so both pointers are set anew right after it.
        restart();
        scene = new CCSceneAppUI();
        engine->addScene(scene);
        profile = new WatchedProfile(scene, "42");
        const std::string list = graph() + (c.albums ? "42/albums" : "42/photos") + "?access_token=&limit=12";
        for (const Page &page : c.pages)
        {
            // The last page has no next address; the empty string makes the body builders leave
            // out the paging part.
            const std::string next = page.next != nullptr ? list + page.next : "";
            const QByteArray body = c.albums ? albumsBody(page.ids, next) : photosBody(page.ids, next);
            if (*page.address == 0)
            {
                ASSERT_TRUE(scratch.write(c.albums ? "cache/api/42.albums.12.txt" : "cache/api/42.photos.12.txt",
                                          body + '\0'));
            }
            else
            {
                cachePage((list + page.address).c_str(), body);
            }
            // Each album found asks for its own first photo page.
            for (const std::string &id : c.albums ? page.ids : std::vector<std::string>())
            {
                // An empty page for each album answers that request from the cache. Without it the
                // request would fail and print the very message that the end of the loop checks
                // for.
                ASSERT_TRUE(scratch.write(QString::fromStdString("cache/api/" + id + ".photos.12.txt"), photosBody({}) + '\0'));
            }
        }
        // Looks the lists up at each call, so the same function serves for waiting and for the
        // final comparison.
        const auto merged = [&]
        {
            std::vector<std::string> result;
            if (!c.albums)
            {
                return ids(profile->taggedPhotos);
            }
            for (const ProfileModel::PhotoAlbumData *album : profile->albums)
            {
                result.push_back(album->id.get());
            }
            return result;
        };

        testing::internal::CaptureStdout();
        if (c.albums)
        {
            profile->bufferAlbumPhotos(0, false);
        }
        else
        {
            profile->bufferTaggedPhotos(0, false);
        }
        const bool arrived = framesUntil([&] { return merged().size() >= c.merged.size(); }, 5000);
        // Time for three more pages, should the chain go on.
        frames(150);
        const std::string output = testing::internal::GetCapturedStdout();
        // Only noted, not fatal, so that the remaining cases still run.
        EXPECT_TRUE(arrived) << output;
        EXPECT_EQ(c.merged, merged()) << output;
        const size_t repeat = output.find("TileSocial::Repeat URL ");
        if (c.endsAt == nullptr)
        {
            EXPECT_EQ(std::string::npos, repeat) << output;
        }
        else
        {
            EXPECT_NE(std::string::npos, output.find("TileSocial::Repeat URL " + list + c.endsAt + " \n")) << output;
            // The first and the last place the text is found are the same, so the line was printed
            // exactly once.
            EXPECT_EQ(repeat, output.rfind("TileSocial::Repeat URL ")) << "one end only\n" << output;
        }
        EXPECT_EQ(std::string::npos, output.find("Failed to download photos list"))
            << "no page outside the chain was asked for\n"
            << output;
    }
}

TEST_F(PhotoListTest, AlbumsFetchTheirCoversAndPhotosAndAnAlbumDroppedByARefreshIgnoresItsLatePage)
{
    // Both albums and their first photo pages come from the cache. Album 702, which appears later,
    // has no page there.
    ASSERT_TRUE(scratch.write("cache/api/42.albums.12.txt", albumsBody({"700", "701"}) + '\0'));
    ASSERT_TRUE(scratch.write("cache/api/700.photos.12.txt", photosBody({"P1", "P2"}) + '\0'));
    ASSERT_TRUE(scratch.write("cache/api/701.photos.12.txt", photosBody({"Q1"}) + '\0'));
    int albumUpdates = 0;
    profile->onAlbumsUpdated = new CallFunction([&] { albumUpdates++; });

    profile->bufferAlbumPhotos(0, false);
    ASSERT_TRUE(framesUntil([this] { return profile->albums.length == 2; }));
    // Two albums in one page make a single report.
    EXPECT_EQ(1, albumUpdates);
    EXPECT_STREQ("Album 700", profile->albums.items[0]->name.get());
    EXPECT_EQ((std::vector<std::string>{"cover 700", "cover 701"}), profile->pictures)
        << "each new album's cover";
    // Each album's first page is on its way.
    ASSERT_TRUE(framesUntil([this] { return profile->albums.items[0]->photos.photos.length == 2; }));
    // Only the photos of album 700 have come in so far, which leaves 701's request open for the
    // next part.
    EXPECT_EQ((std::vector<std::string>{"P1", "P2"}), ids(profile->albums.items[0]->photos));

    // A forced refresh of the album list drops album 701 before its page has arrived.
    ASSERT_EQ(0, profile->albums.items[1]->photos.photos.length);
    // Makes the album list wait for a refresh, so that the forced first page replaces both albums
    // instead of being merged with them.
    profile->albumsRefresh = true;
    deliverAlbums(albumsBody({"702"}), true);
    ASSERT_EQ(1, profile->albums.length);
    EXPECT_STREQ("702", profile->albums.items[0]->id.get());
    // Long enough for the reply for 701 to arrive. Its album has been deleted, so the page must
    // neither touch it nor end up in the album now in its place.
    frames(200);
    EXPECT_EQ(0, profile->albums.items[0]->photos.photos.length) << "701's late page went nowhere";
    // One report for the first album page and one for the refresh; photo pages arriving in an
    // album do not count here.
    EXPECT_EQ(2, albumUpdates);
}
