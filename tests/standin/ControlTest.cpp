// The test controls: changes to the graph, the request log, and how controls answer mistakes.
#include "StandinFixture.h"

#include <QJsonDocument>

namespace {

class ControlTest : public StandinTest
{
protected:
    // A friend tagged in a photo of an album of theirs.
    void pickTaggedPhoto(QString *personId, QString *photoId, QString *albumId)
    {
        // Goes through the friends in order, then their albums and photos, and stops at the first
        // photo that is also in that friend's tagged list. If there is none, the three strings
        // stay as they were, which is why a caller checks for an empty id.
        for (const QJsonValue &entry : people().value("friends").toArray()) {
            QJsonObject detail = person(entry.toObject().value("id").toString());
            for (const QJsonValue &album : detail.value("albums").toArray())
                for (const QJsonValue &photo : album.toObject().value("photos").toArray())
                    if (detail.value("tagged").toArray().contains(photo)) {
                        *personId = detail.value("id").toString();
                        *photoId = photo.toString();
                        *albumId = album.toObject().value("id").toString();
                        return;
                    }
        }
    }
};

// Runs pairs of opposite changes, checking the graph before and after each one, then sends each
// change a second time to see it refused.
TEST_F(ControlTest, ChangesShowInTheGraphAndCanBeUndone)
{
    QString personId, photoId, albumId;
    pickTaggedPhoto(&personId, &photoId, &albumId);
    ASSERT_FALSE(photoId.isEmpty());
    // One control call and the list entry that it should add or remove.
    struct Case
    {
        const char *action;
        QJsonObject parameters;
        QString list; // Graph list that the change shows in
        QString entry;
        // Also tells the state before the change, which has to be the opposite.
        bool presentAfter;
    };
    // Each change, then the one that undoes it.
    const QList<Case> cases{
        {"unfriend", {{"id", personId}}, "me/friends", personId, false},
        {"befriend", {{"id", personId}}, "me/friends", personId, true},
        {"untag", {{"photo", photoId}, {"person", personId}}, personId + "/photos", photoId, false},
        {"tag", {{"photo", photoId}, {"person", personId}}, personId + "/photos", photoId, true},
        {"album/remove", {{"album", albumId}, {"photo", photoId}}, albumId + "/photos", photoId, false},
        {"album/add", {{"album", albumId}, {"photo", photoId}}, albumId + "/photos", photoId, true},
    };
    // The order of the rows matters: befriend works only because unfriend came just before, and
    // likewise for the tag and album pairs. The check before the call proves that the change
    // itself moved the entry. The large limit keeps an entry from being missed because it sits on
    // a later page.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_NE(ids(graphGet(c.list, "limit=5000").json()).contains(c.entry), c.presentAfter);
        EXPECT_TRUE(http.control(standin(), c.action, c.parameters).value("ok").toBool());
        EXPECT_EQ(ids(graphGet(c.list, "limit=5000").json()).contains(c.entry), c.presentAfter);
        // The same change again changes nothing and says so.
        HttpOptions json;
        json.contentType = "application/json";
        // Posted directly rather than through http.control(), because the HTTP status is what
        // counts here.
        HttpResult again = http.post(standin().control(c.action), QJsonDocument(c.parameters).toJson(), json);
        EXPECT_EQ(again.status, 409);
    }
    // An untag also shows in the photo's own tags.
    ASSERT_TRUE(http.control(standin(), "untag", {{"photo", photoId}, {"person", personId}}).value("ok").toBool());
    // The cases above ended with the tag in place, so the untag had something to remove. If this
    // was the photo's only tag the list is empty, and the loop rightly finds nothing.
    for (const QJsonValue &tag : graphGet(photoId).json().value("tags").toObject().value("data").toArray())
        EXPECT_NE(tag.toObject().value("id").toString(), personId);
}

// New entries must lead each list they belong to, and be readable on their own by the id that the
// control returned.
TEST_F(ControlTest, AddedFriendsAndPhotosComeFirst)
{
    // The letters outside ASCII show that a name survives the way in through the control and out
    // through the graph.
    QJsonObject added = http.control(standin(), "friend/add", {{"name", QString::fromUtf8("Åsa Öberg")}});
    ASSERT_TRUE(added.value("ok").toBool());
    QString friendId = added.value("id").toString();
    QJsonObject friends = graphGet("me/friends").json();
    EXPECT_EQ(ids(friends).first(), friendId);
    EXPECT_EQ(friends.value("data").toArray().first().toObject().value("name").toString(), QString::fromUtf8("Åsa Öberg"));
    EXPECT_EQ(graphGet(friendId).json().value("name").toString(), QString::fromUtf8("Åsa Öberg"));

    QString personId, photoId, albumId;
    pickTaggedPhoto(&personId, &photoId, &albumId);
    // Tagging both the friend and "me" puts the one photo into three lists: the album's, the
    // friend's and the user's own.
    QJsonObject photo = http.control(standin(), "photo/add", {{"album", albumId}, {"caption", "New one"}, {"tags", QJsonArray{personId, "me"}}});
    ASSERT_TRUE(photo.value("ok").toBool());
    QString newId = photo.value("id").toString();
    // Newest first, so the client's merge sees it in front of what it stored.
    EXPECT_EQ(ids(graphGet(albumId + "/photos", "limit=12").json()).first(), newId);
    EXPECT_EQ(ids(graphGet(personId + "/photos", "limit=12").json()).first(), newId);
    EXPECT_EQ(ids(graphGet("me/photos", "limit=12").json()).first(), newId);
    EXPECT_EQ(graphGet(newId).json().value("name").toString(), "New one");
    // The address given for the picture must really be served, not just be present in the record.
    EXPECT_EQ(http.get(graphGet(newId).json().value("source").toString()).status, 200);
}

// Follows one token across a reset and compares the friends list from before and after it.
TEST_F(ControlTest, ResetRestoresTheGeneratedGraphAndForgetsTokens)
{
    // The raw body is kept, so the later comparison covers order and every field, not just the
    // ids.
    QByteArray before = graphGet("me/friends").body;
    QString someone = ids(graphGet("me/friends").json()).first();
    ASSERT_TRUE(http.control(standin(), "unfriend", {{"id", someone}}).value("ok").toBool());
    // Makes sure that the unfriend had a visible effect; otherwise an equal body after the reset
    // would prove nothing.
    ASSERT_NE(graphGet("me/friends").body, before);
    ASSERT_TRUE(http.control(standin(), "reset").value("ok").toBool());
    // The token from before the reset is now refused, so nothing can be read until a new one is
    // issued.
    EXPECT_EQ(graphGet("me/friends").status, 400);
    // graphGet() sends the fixture's token, so the new one must be stored there before the next
    // read.
    token = http.control(standin(), "token/issue").value("access_token").toString();
    EXPECT_EQ(graphGet("me/friends").body, before);
    // A reset can also make a graph of another seed or size.
    ASSERT_TRUE(http.control(standin(), "reset", {{"friends", 3}}).value("ok").toBool());
    token = http.control(standin(), "token/issue").value("access_token").toString();
    EXPECT_EQ(ids(graphGet("me/friends").json()).size(), 3);
    // Back to 30 friends, the number that MistakesAreAnsweredClearly counts.
    ASSERT_TRUE(http.control(standin(), "reset", {{"friends", 30}}).value("ok").toBool());
}

TEST_F(ControlTest, RequestLogRecordsWhatReachedTheService)
{
    // Empties the log first, so that the three requests below are the only entries and can be
    // checked by position.
    ASSERT_TRUE(http.control(standin(), "log/clear").value("ok").toBool());
    graphGet("me");
    http.get(standin().value("pictures") + "static/silhouette.gif");
    http.post(standin().value("dialog"), "client_id=1");
    QJsonObject log = http.controlGet(standin(), "log");
    QJsonArray requests = log.value("requests").toArray();
    // Controls themselves are not logged.
    ASSERT_EQ(requests.size(), 3);
    QJsonObject first = requests[0].toObject();
    EXPECT_EQ(first.value("method").toString(), "GET");
    EXPECT_EQ(first.value("path").toString(), "/me");
    // The query is logged apart from the path, as it was sent, with the token in it.
    EXPECT_EQ(first.value("query").toString(), "access_token=" + token);
    EXPECT_EQ(first.value("listener").toString(), "main");
    EXPECT_EQ(first.value("status").toInt(), 200);
    EXPECT_FALSE(first.value("time").toString().isEmpty());
    EXPECT_EQ(requests[1].toObject().value("listener").toString(), "pictures");
    EXPECT_EQ(requests[2].toObject().value("method").toString(), "POST");
    // JSON numbers are read as doubles. Only the rising order is checked, so numbering need not
    // start at a fixed value after a clear.
    EXPECT_LT(first.value("seq").toDouble(), requests[2].toObject().value("seq").toDouble());

    // Only what came after a given entry.
    QString since = QString::number(qint64(requests[1].toObject().value("seq").toDouble()));
    // The bound is exclusive: given the number of the second entry, only the third comes back.
    QJsonArray later = http.controlGet(standin(), "log", "since=" + since).value("requests").toArray();
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later[0].toObject().value("path").toString(), "/dialog/oauth");
    ASSERT_TRUE(http.control(standin(), "log/clear").value("ok").toBool());
    // Reading the log adds no entry either, or this list would not be empty.
    EXPECT_TRUE(http.controlGet(standin(), "log").value("requests").toArray().isEmpty());
}

// Each row is one bad request; the reply must carry the right status, no true "ok", and an error
// text.
TEST_F(ControlTest, MistakesAreAnsweredClearly)
{
    struct Case
    {
        const char *name;
        bool post;
        QString action;
        // Raw bytes rather than a JSON object, so that a row can send something that doesn't
        // parse.
        QByteArray body;
        int status;
    };
    // The statuses follow a pattern: 404 for a control, view or fault that doesn't exist, 405 for
    // the wrong method, 400 for a request that is malformed or out of range, and 409 for a
    // well-formed change that the graph can't carry out, such as unfriending person 42.
    const QList<Case> cases{
        {"unknown control", true, "frobnicate", "", 404},
        {"change by GET", false, "unfriend?id=me", "", 405},
        {"unknown view", false, "everything", "", 404},
        {"missing id", true, "unfriend", "", 400},
        {"unknown person", true, "unfriend", "{\"id\":\"42\"}", 409},
        {"body that is not JSON", true, "unfriend", "{nope", 400},
        {"bad paging form", true, "config", "{\"paging\":{\"tagged\":\"sideways\"}}", 400},
        {"unknown list", true, "config", "{\"paging\":{\"feed\":\"until\"}}", 400},
        {"too many friends", true, "reset", "{\"friends\":5001}", 400},
        {"seed that is not a number", true, "reset", "{\"seed\":\"seven\"}", 400},
        {"fault without pattern", true, "faults", "{\"kind\":\"drop\"}", 400},
        {"fault with a bad pattern", true, "faults", "{\"pattern\":\"(\",\"kind\":\"drop\"}", 400},
        {"unknown fault kind", true, "faults", "{\"pattern\":\"x\",\"kind\":\"gremlins\"}", 400},
        {"redirect without location", true, "faults", "{\"pattern\":\"x\",\"kind\":\"redirect\"}", 400},
        {"fault with a count of 0", true, "faults", "{\"pattern\":\"x\",\"kind\":\"drop\",\"count\":0}", 400},
        {"clearing an unknown fault", true, "faults/clear", "{\"id\":999}", 404},
    };
    HttpOptions json;
    json.contentType = "application/json";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows sent by GET have their parameters in the action, and their body is not used.
        HttpResult reply = c.post ? http.post(standin().control(c.action), c.body, json) : http.get(standin().control(c.action));
        EXPECT_EQ(reply.status, c.status);
        // A missing "ok" reads as false too, so the error text checked next is what shows a proper
        // answer.
        EXPECT_FALSE(reply.json().value("ok").toBool());
        EXPECT_FALSE(reply.json().value("error").toString().isEmpty());
    }
    // Nothing of that changed the service.
    EXPECT_EQ(ids(graphGet("me/friends").json()).size(), 30);
    // A refused fault must not be stored, not even when only its count or location was wrong.
    EXPECT_TRUE(http.controlGet(standin(), "faults").value("faults").toArray().isEmpty());
}

} // namespace
