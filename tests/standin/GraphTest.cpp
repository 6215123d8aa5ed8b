// The Graph subset: the token check, the replies the client reads and the paging links.
#include "StandinFixture.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

class GraphTest : public StandinTest
{
protected:
    // A friend with albums, one of which needs more than one page of 5.
    void findBusyAlbum(QString *ownerId, QString *albumId, int *count)
    {
        *count = 0;
        // Keeps the largest count seen so far. The comparison is strict, so of albums with 7, 20
        // and 20 photos the first with 20 wins. If no album has photos, the count stays 0 and both
        // ids are left as they were, which is why callers that need a long album check the count.
        for (const QJsonValue &entry : people().value(QStringLiteral("friends")).toArray())
            for (const QJsonValue &album : entry.toObject().value(QStringLiteral("albums")).toArray())
                if (album.toObject().value(QStringLiteral("count")).toInt() > *count) {
                    *count = album.toObject().value(QStringLiteral("count")).toInt();
                    *albumId = album.toObject().value(QStringLiteral("id")).toString();
                    *ownerId = entry.toObject().value(QStringLiteral("id")).toString();
                }
    }

    // A reply without an "error" object gives an empty string here, and 0 from the two helpers
    // below, because a missing JSON value converts to the default.
    QString errorType(const HttpResult &reply) { return reply.json().value("error").toObject().value("type").toString(); }
    int errorCode(const HttpResult &reply) { return reply.json().value("error").toObject().value("code").toInt(); }
    // Zero also stands for an absent subcode, and the token cases that expect 0 rely on that.
    int errorSubcode(const HttpResult &reply) { return reply.json().value("error").toObject().value("error_subcode").toInt(); }
};

TEST_F(GraphTest, TokenCheck)
{
    // Two extra tokens are issued, one to revoke and one to expire, so that the fixture's own
    // token remains valid for the checks further down.
    QString revoked = http.control(standin(), "token/issue").value("access_token").toString();
    QString expired = http.control(standin(), "token/issue").value("access_token").toString();
    ASSERT_TRUE(http.control(standin(), "token/revoke", {{"token", revoked}}).value("ok").toBool());
    ASSERT_TRUE(http.control(standin(), "token/expire", {{"token", expired}}).value("ok").toBool());
    struct Case
    {
        const char *name;
        QString query;
        int code;
        int subcode;
    };
    // A missing or empty token is code 2500. A token that is present but not valid is 190, and the
    // subcode then tells revoked (460) from expired (463), while a token never issued has none.
    const QList<Case> cases{
        {"no token", QString(), 2500, 0},
        {"empty token", "access_token=", 2500, 0},
        {"unknown token", "access_token=EAASnotissued", 190, 0},
        {"revoked token", "access_token=" + revoked, 190, 460},
        {"expired token", "access_token=" + expired, 190, 463},
    };
    for (const QString &path : {QStringLiteral("me"), QStringLiteral("me/friends"), QStringLiteral("me/photos")}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(path.toStdString() + ": " + c.name);
            // Built by hand because graphUrl adds the fixture's valid token. Without a query the
            // question mark is left out too.
            QString url = standin().graph() + path + (c.query.isEmpty() ? QString() : '?' + c.query);
            HttpResult reply = http.get(url);
            EXPECT_EQ(reply.status, 400);
            EXPECT_TRUE(reply.body.contains("OAuthException"));
            EXPECT_EQ(errorCode(reply), c.code);
            EXPECT_EQ(errorSubcode(reply), c.subcode);
            // The caller can ask for errors as 200, as with the real service.
            HttpResult suppressed = http.get(url + (c.query.isEmpty() ? '?' : '&') + QStringLiteral("suppress_http_code=1"));
            // Only the status changes. The body still names the exception, so a caller that asks
            // for this has to read the body to notice an error.
            EXPECT_EQ(suppressed.status, 200);
            EXPECT_TRUE(suppressed.body.contains("OAuthException"));
        }
    }
    // Revoking and expiring the two others did not touch the fixture's token.
    EXPECT_EQ(graphGet("me").status, 200);
    // Tests of the client's screening can have the error bodies arrive as ordinary replies.
    ASSERT_TRUE(http.control(standin(), "config", {{"oauthErrorStatus", 200}}).value("ok").toBool());
    // The same revoked token without suppress_http_code: now the configuration alone turns the 400
    // into a 200, and the subcode is still there.
    HttpResult relaxed = http.get(standin().graph() + "me?access_token=" + revoked);
    EXPECT_EQ(relaxed.status, 200);
    EXPECT_EQ(errorSubcode(relaxed), 460);
    // Revoking without naming a token ends every session.
    ASSERT_TRUE(http.control(standin(), "token/revoke").value("ok").toBool());
    // graphGet sends the fixture's token, which was valid until the revoke above and now counts as
    // revoked, not as unknown.
    EXPECT_EQ(errorSubcode(graphGet("me")), 460);
}

TEST_F(GraphTest, ObjectsCarryTheKeysTheClientReads)
{
    QJsonObject me = graphGet("me").json();
    EXPECT_EQ(me.value("id").toString(), userId());
    EXPECT_FALSE(me.value("name").toString().isEmpty());
    // "me" and the user's own id must lead to the same object, key for key.
    EXPECT_EQ(graphGet(userId()).json(), me);

    QString owner, albumId;
    int count = 0;
    findBusyAlbum(&owner, &albumId, &count);
    // Makes sure the sample has an album long enough to need several pages.
    ASSERT_GT(count, 12);
    QJsonObject friendObject = graphGet(owner).json();
    EXPECT_EQ(friendObject.value("id").toString(), owner);
    EXPECT_FALSE(friendObject.value("name").toString().isEmpty());

    QJsonObject album = graphGet(albumId).json();
    EXPECT_EQ(album.value("id").toString(), albumId);
    EXPECT_FALSE(album.value("name").toString().isEmpty());
    EXPECT_EQ(album.value("count").toInt(), count);
    EXPECT_EQ(album.value("from").toObject().value("id").toString(), owner);
    // The chain goes on from here: the album names its cover by id, and that id must be readable
    // as a photo in its own right.
    QString cover = album.value("cover_photo").toString();
    ASSERT_FALSE(cover.isEmpty());

    QJsonObject photo = graphGet(cover).json();
    EXPECT_EQ(photo.value("id").toString(), cover);
    QString picturesHost = standin().value("pictures");
    // Pictures come from a listener with its own address, so both links must start there and not
    // at the graph's address.
    EXPECT_TRUE(photo.value("picture").toString().startsWith(picturesHost));
    EXPECT_TRUE(photo.value("source").toString().startsWith(picturesHost));
    EXPECT_NE(photo.value("picture"), photo.value("source"));
    EXPECT_GT(photo.value("width").toInt(), 0);
    EXPECT_GT(photo.value("height").toInt(), 0);
    QJsonArray images = photo.value("images").toArray();
    // The order matters: the first entry repeats "source", the large form, and the second repeats
    // "picture", the small one.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].toObject().value("source"), photo.value("source"));
    EXPECT_EQ(images[1].toObject().value("source"), photo.value("picture"));
    EXPECT_FALSE(photo.value("link").toString().isEmpty());
    // The form is 2011-02-03T04:05:06+0000, with a zero offset written without a colon.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+0000$").match(photo.value("created_time").toString()).hasMatch());
    EXPECT_EQ(http.get(photo.value("link").toString()).status, 200);
}

TEST_F(GraphTest, FriendsComeOnOnePageWithoutALimit)
{
    QJsonObject page = graphGet("me/friends").json();
    QJsonArray data = page.value("data").toArray();
    // All 30 come at once, although a photo list without a limit stops at 25. With nothing left
    // over there is no "paging" object either.
    ASSERT_EQ(data.size(), 30);
    EXPECT_FALSE(page.contains("paging"));
    QStringList names;
    for (const QJsonValue &entry : data) {
        EXPECT_FALSE(entry.toObject().value("id").toString().isEmpty());
        names << entry.toObject().value("name").toString();
    }
    // The awkward names every sample graph of a useful size has.
    EXPECT_TRUE(names.contains(QString::fromUtf8("José Núñez")));
    // At least one friend has a name of a single word, for code that splits names at the space.
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const QString &name) { return !name.contains(' '); }));
    // A friend's own friend list shows only the user, the way a real service would limit it.
    QJsonObject theirs = graphGet(ids(page).first() + "/friends").json();
    EXPECT_EQ(ids(theirs), QStringList{userId()});
}

TEST_F(GraphTest, WhatTheUserMayNotSeeIsFalse)
{
    QString owner, albumId;
    int count = 0;
    findBusyAlbum(&owner, &albumId, &count);
    // Only the access goes. The owner and the album still exist, so the answers below are false
    // and not the 400 that an unknown id gets.
    ASSERT_TRUE(http.control(standin(), "unfriend", {{"id", owner}}).value("ok").toBool());
    for (const QString &path : {owner + "/photos", owner + "/albums", owner + "/friends", albumId, albumId + "/photos"}) {
        SCOPED_TRACE(path.toStdString());
        HttpResult reply = graphGet(path);
        EXPECT_EQ(reply.status, 200);
        // Status 200 and a bare false instead of an object: the client can't tell from the status
        // that it was refused.
        EXPECT_EQ(reply.body, "false");
    }
    // Names stay public.
    EXPECT_EQ(graphGet(owner).json().value("id").toString(), owner);
}

TEST_F(GraphTest, RequestsOutsideTheSubsetAreErrors)
{
    struct Case
    {
        const char *name;
        QString path;
        const char *type;
    };
    // What fails decides the type: an object that can't be found is a GraphMethodException, while
    // a path that goes on from a known object to something unsupported is an OAuthException. The
    // token is valid in each case, so the token check plays no part.
    const QList<Case> cases{
        {"unknown id", "999", "GraphMethodException"},
        {"id of nothing yet", "300000000999999", "GraphMethodException"},
        {"unknown connection", "me/feed", "OAuthException"},
        {"too deep", "me/photos/more", "OAuthException"},
        {"the root", "", "GraphMethodException"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpResult reply = graphGet(c.path);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(errorType(reply), QString::fromLatin1(c.type));
    }
    // The same address answers a GET with 200, so it is the method that is refused here.
    HttpResult posted = http.post(graphUrl("me"));
    EXPECT_EQ(posted.status, 400);
    EXPECT_EQ(errorType(posted), "GraphMethodException");
    for (const QString &query : {QStringLiteral("limit=ten"), QStringLiteral("offset=-1"), QStringLiteral("until=x"),
                                 QStringLiteral("after=%%%"), QStringLiteral("after_id=abc")}) {
        SCOPED_TRACE(query.toStdString());
        // A malformed paging value is an error. Ignoring it would return a first page that looks
        // right and hide the client's mistake.
        EXPECT_EQ(graphGet("me/photos", query).status, 400);
    }
}

// Walks a list page by page through its "next" links, checking each link the way the client
// decides whether to follow it.
struct Walk
{
    QStringList ids;
    QStringList links;
    bool repeated = false;
};

// Cuts out the text between the key and the next ampersand, without decoding escapes. With
// "x?limit=2&after=ab" and the key "after=" it gives "ab". The key must include its equals sign,
// which keeps "after=" from matching "after_id=". An absent key gives an empty string.
QString valueOf(const QString &address, const QString &key)
{
    int at = address.indexOf(key);
    return at < 0 ? QString() : address.mid(at + key.size()).section('&', 0, 0);
}

// Sets each list to a form of paging link, walks it two entries at a time and compares the result
// with the same list fetched in one request.
TEST_F(GraphTest, PagingFormsLeadThroughWholeLists)
{
    QString owner, albumId;
    int count = 0;
    findBusyAlbum(&owner, &albumId, &count);
    struct Case
    {
        // The key under which the "paging" setting knows this list; the path beside it is where a
        // client asks for it.
        const char *list;
        QString path;
        const char *form;
        const char *parameter; // what the "next" link carries
    };
    const QList<Case> cases{
        {"tagged", owner + "/photos", "until", "until="},
        {"tagged", owner + "/photos", "after_id", "after_id="},
        {"tagged", owner + "/photos", "cursor", "after="},
        {"albumPhotos", albumId + "/photos", "until", "until="},
        {"albumPhotos", albumId + "/photos", "after_id", "after_id="},
        {"albumPhotos", albumId + "/photos", "cursor", "after="},
        {"albums", owner + "/albums", "until", "until="},
        {"friends", "me/friends", "cursor", "after="},
    };
    const QString user = userId();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.form);
        // Links name the user by id even when the request said "me": for a user 100, "me/friends"
        // must lead on to "100/friends?". Paths that begin with a friend's id stay as they are.
        QString linkStart = standin().graph() + QString(c.path).replace("me/", user + '/').section('/', 0, 1) + '?';
        ASSERT_TRUE(http.control(standin(), "config", {{"paging", QJsonObject{{c.list, c.form}}}}).value("ok").toBool());
        // The limit is far above any list here, so this is the whole list in its proper order, to
        // measure the walk by.
        QStringList everything = ids(graphGet(c.path, "limit=5000").json());
        ASSERT_GT(everything.size(), 1);

        // The first page as the client asks for it, then every "next" as given.
        QString address = graphUrl(c.path, "limit=2");
        QStringList walked;
        int pages = 0;
        // The bound ends a walk whose links lead in a circle; the comparison after the loop then
        // fails instead of the test hanging.
        while (!address.isEmpty() && pages++ < 100) {
            HttpResult reply = http.get(address);
            ASSERT_EQ(reply.status, 200) << address.toStdString();
            QJsonObject page = reply.json();
            QStringList pageIds = ids(page);
            EXPECT_LE(pageIds.size(), 2);
            walked += pageIds;
            QString following = next(page);
            // A page without a "next" link is the normal end of a list.
            if (following.isEmpty())
                break;
            EXPECT_TRUE(following.startsWith(linkStart)) << following.toStdString();
            EXPECT_TRUE(following.contains(c.parameter)) << following.toStdString();
            // The link has to carry token and limit itself, because the client follows it as given
            // and adds nothing.
            EXPECT_EQ(valueOf(following, "access_token="), token);
            EXPECT_EQ(valueOf(following, "limit="), "2");
            // The client stops at a link whose marker equals the one of the page it came from.
            QString previousMarker = address.contains("until=") ? valueOf(address, "until=") : address.section('&', 0, 0);
            QString nextMarker = following.contains("until=") ? valueOf(following, "until=") : valueOf(following, "after_id=");
            // With equal markers the client would take the list as finished and lose the pages
            // that follow.
            EXPECT_NE(previousMarker, nextMarker);
            address = following;
        }
        // Comparing whole lists covers the order too, and shows an entry skipped or repeated where
        // two pages meet.
        EXPECT_EQ(walked, everything);
    }
}

TEST_F(GraphTest, LongCursorsStillLeadOn)
{
    ASSERT_TRUE(http.control(standin(), "config", {{"cursorLength", 400}}).value("ok").toBool());
    QStringList everything = ids(graphGet("me/friends", "limit=5000").json());
    QString link = next(graphGet("me/friends", "limit=3").json());
    // Relies on the friend list using cursors without being configured to; any other form would
    // leave no "after=" to measure.
    EXPECT_EQ(valueOf(link, "after=").size(), 400);
    // The first page held entries 0 to 2, and the link keeps its limit of 3, so entries 3 to 5
    // must follow.
    EXPECT_EQ(ids(http.get(link).json()), everything.mid(3, 3));
}

TEST_F(GraphTest, LimitAndOffset)
{
    QString owner, albumId;
    int count = 0;
    findBusyAlbum(&owner, &albumId, &count);
    QStringList everything = ids(graphGet(albumId + "/photos", "limit=5000").json());
    // The count the album states must be the number of photos it really delivers, since the
    // offsets below are worked out from it.
    ASSERT_EQ(everything.size(), count);
    // The offset is applied before the limit: three entries are skipped, then entries 3 to 6 are
    // returned.
    EXPECT_EQ(ids(graphGet(albumId + "/photos", "limit=4&offset=3").json()), everything.mid(3, 4));
    EXPECT_EQ(ids(graphGet(albumId + "/photos", "limit=12").json()), everything.mid(0, 12));
    // Without a limit a page holds 25.
    EXPECT_EQ(ids(graphGet(albumId + "/photos").json()), everything.mid(0, 25));
    // An offset equal to the count is the first one past the end. It gives an empty page, not an
    // error.
    QJsonObject beyond = graphGet(albumId + "/photos", "offset=" + QString::number(count)).json();
    EXPECT_TRUE(ids(beyond).isEmpty());
    EXPECT_FALSE(beyond.contains("paging"));
    // The last page has no "next".
    QJsonObject last = graphGet(albumId + "/photos", "limit=3&offset=" + QString::number(count - 3)).json();
    EXPECT_EQ(ids(last), everything.mid(count - 3));
    // This page is full, three of three, yet nothing follows. A full page alone must not be taken
    // as a sign of more.
    EXPECT_TRUE(next(last).isEmpty());
}

TEST_F(GraphTest, PagingGoesOnWhenTheLastEntryOfAPageIsRemoved)
{
    QString owner, albumId;
    int count = 0;
    findBusyAlbum(&owner, &albumId, &count);
    for (const char *form : {"until", "after_id", "cursor"}) {
        SCOPED_TRACE(form);
        // Puts back the photo that the round before removed. The album's id was looked up once
        // before the loop, so it has to be the same after each reset.
        ASSERT_TRUE(http.control(standin(), "reset").value("ok").toBool());
        ASSERT_TRUE(http.control(standin(), "config", {{"paging", QJsonObject{{"albumPhotos", form}}}}).value("ok").toBool());
        // Stored in the fixture's member because graphGet and graphUrl take the token from there.
        token = http.control(standin(), "token/issue").value("access_token").toString();
        QStringList everything = ids(graphGet(albumId + "/photos", "limit=5000").json());
        QJsonObject first = graphGet(albumId + "/photos", "limit=4").json();
        ASSERT_EQ(ids(first), everything.mid(0, 4));
        // Entry 3 is the last one of the first page. It goes after that page was read and before
        // its link is followed, so the link can't depend on the entry still being in the list.
        ASSERT_TRUE(http.control(standin(), "album/remove", {{"album", albumId}, {"photo", everything[3]}}).value("ok").toBool());
        // Entries 4 to 7 of the old list must follow: removing one entry may neither skip the next
        // nor start the list again.
        EXPECT_EQ(ids(http.get(next(first)).json()), everything.mid(4, 4));
    }
}

TEST_F(GraphTest, SampleGraphIsDeterministicForASeed)
{
    // Reads a fixed set of replies and one picture into a list of strings. Token and addresses
    // belong to the single process, not to the seed, so they are replaced by fixed words before
    // the comparison.
    auto snapshot = [](StandinProcess &process) {
        HttpClient client;
        QString issued = client.control(process, "token/issue").value("access_token").toString();
        QStringList bodies;
        QString base = process.graph();
        QJsonObject friends = client.get(base + "me/friends?access_token=" + issued).json();
        // Needs no replacing, since a friend list without a limit has no paging link and so
        // contains neither token nor address.
        bodies << QString::fromUtf8(QJsonDocument(friends).toJson());
        QString first = ids(friends).value(0);
        for (const QString &path : {QStringLiteral("me"), first + "/albums", first + "/photos"})
            bodies << QString::fromUtf8(client.get(base + path + "?access_token=" + issued).body)
                          .replace(issued, "TOKEN")
                          .replace(base, "GRAPH/")
                          .replace(process.value("pictures"), "PICTURES/");
        // The drawn image has to match byte for byte too; Base64 lets it go into the list of
        // strings.
        QByteArray picture = client.get(process.value("pictures") + "u/" + first + ".jpg").body;
        bodies << QString::fromLatin1(picture.toBase64());
        return bodies;
    };
    // All three run at the same time, so they can only agree through the seed and not through
    // anything left by an earlier run.
    StandinProcess one({"--seed", "42", "--friends", "12"});
    StandinProcess two({"--seed", "42", "--friends", "12"});
    StandinProcess other({"--seed", "43", "--friends", "12"});
    ASSERT_TRUE(one.ok() && two.ok() && other.ok());
    QStringList first = snapshot(one);
    EXPECT_EQ(first, snapshot(two));
    // The friend list alone is compared here, which is enough to show that the seed has an effect.
    EXPECT_NE(first[0], snapshot(other)[0]);
}

} // namespace
