// Injected faults: each kind, as a client sees it over the network.
#include "StandinFixture.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

class FaultTest : public StandinTest
{
protected:
    // Returns the id that "faults/clear" takes to remove just this fault. A refusal is recorded
    // with the server's own error text but does not stop the test, and the id is then 0 if the
    // answer has none.
    int addFault(const QJsonObject &fault)
    {
        QJsonObject answer = http.control(standin(), "faults", fault);
        EXPECT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
        return answer.value("id").toInt();
    }
    static bool isJson(const QByteArray &body)
    {
        QJsonParseError error;
        QJsonDocument::fromJson(body, &error);
        return error.error == QJsonParseError::NoError;
    }
};

TEST_F(FaultTest, EachKindAsTheClientSeesIt)
{
    // Fetched before any fault exists. The cases compare truncated, relabelled and delayed replies
    // with it, and each round ends by checking that the same bytes come back.
    const QByteArray normal = graphGet("me").body;
    // If the normal reply did not parse, the garbage case's "not JSON" would prove nothing.
    ASSERT_TRUE(isJson(normal));
    struct Case
    {
        const char *name;
        QJsonObject fault;
        std::function<void(const HttpResult &)> check;
        // Empty for the cases that can use the defaults; only the stalls and the redirect loop
        // need others.
        HttpOptions options = {};
    };
    HttpOptions follow;
    follow.followRedirects = true;
    // The limit turns an endless loop into TooManyRedirectsError after five hops.
    follow.maxRedirects = 5;
    HttpOptions impatient;
    // A stalled reply never ends by itself, so this timeout is what ends the request.
    impatient.timeoutMs = 600;
    const QList<Case> cases{
        {"status", {{"kind", "status"}, {"status", 503}},
         [](const HttpResult &r) {
             EXPECT_EQ(r.status, 503);
             // Qt reports a 5xx answer as a network error too, so the client sees both.
             EXPECT_NE(r.error, QNetworkReply::NoError);
         }},
        {"status with a body", {{"kind", "status"}, {"status", 200}, {"body", "false"}},
         [](const HttpResult &r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(r.body, "false");
         }},
        {"garbage", {{"kind", "garbage"}},
         [this](const HttpResult &r) {
             EXPECT_EQ(r.status, 200);
             // The fault names no size, so this is the default, which DefaultSizesAndDelays reads
             // from the listing.
             EXPECT_EQ(r.body.size(), 2048);
             EXPECT_FALSE(isJson(r.body));
             EXPECT_TRUE(r.header("Content-Type").startsWith("application/json"));
         }},
        {"truncate", {{"kind", "truncate"}},
         [&normal](const HttpResult &r) {
             // Finished with an error means the connection ended early; running into the timeout
             // would leave this false.
             EXPECT_TRUE(r.finished);
             EXPECT_NE(r.error, QNetworkReply::NoError);
             EXPECT_LT(r.body.size(), normal.size());
         }},
        {"empty", {{"kind", "empty"}},
         [](const HttpResult &r) {
             EXPECT_EQ(r.status, 200);
             // Neither status nor error gives this fault away; only the missing body does.
             EXPECT_EQ(r.error, QNetworkReply::NoError);
             EXPECT_TRUE(r.body.isEmpty());
         }},
        {"content type", {{"kind", "contentType"}},
         [&normal](const HttpResult &r) {
             EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
             EXPECT_EQ(r.body, normal);
         }},
        {"large", {{"kind", "large"}, {"size", 3 * 1024 * 1024 + 7}},
         [](const HttpResult &r) {
             EXPECT_EQ(r.error, QNetworkReply::NoError);
             // 3145735 bytes. The odd seven would show a size rounded to whole blocks.
             EXPECT_EQ(r.body.size(), 3 * 1024 * 1024 + 7);
         }},
        {"delay", {{"kind", "delay"}, {"delayMs", 300}},
         [&normal](const HttpResult &r) {
             EXPECT_EQ(r.body, normal);
             // Only a lower bound, because a busy machine may take longer.
             EXPECT_GE(r.elapsedMs, 300);
         }},
        {"stall", {{"kind", "stall"}},
         [](const HttpResult &r) {
             EXPECT_FALSE(r.finished);
             // Status 0 means that not even the status line came before the timeout.
             EXPECT_EQ(r.status, 0);
         },
         impatient},
        {"stall after the headers", {{"kind", "stall"}, {"bytes", 10}},
         [](const HttpResult &r) {
             EXPECT_FALSE(r.finished);
             // With "bytes" set the headers go out before the stall, so the status is known
             // although the reply never completes.
             EXPECT_EQ(r.status, 200);
         },
         impatient},
        {"drop", {{"kind", "drop"}},
         [](const HttpResult &r) {
             // This tells a drop from a stall: both have status 0, but here the request ends
             // before the timeout.
             EXPECT_TRUE(r.finished);
             EXPECT_EQ(r.status, 0);
             EXPECT_NE(r.error, QNetworkReply::NoError);
         }},
        {"redirect loop", {{"kind", "redirectLoop"}},
         [](const HttpResult &r) { EXPECT_EQ(r.error, QNetworkReply::TooManyRedirectsError); }, follow},
        {"redirect", {{"kind", "redirect"}, {"location", "http://127.0.0.1:1/elsewhere"}},
         [](const HttpResult &r) {
             // The default options do not follow redirects, so the 302 itself is the result and
             // nothing has to listen at the target.
             EXPECT_EQ(r.status, 302);
             EXPECT_EQ(r.header("Location"), "http://127.0.0.1:1/elsewhere");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject fault = c.fault;
        // Anchored and with the question mark, it hits "/me?access_token=..." but not
        // "/me/friends?...".
        fault.insert("pattern", "^/me\\?");
        int id = addFault(fault);
        c.check(http.get(graphUrl("me"), c.options));
        // Stops the test on failure, since a fault left behind would also hit the requests of the
        // following cases.
        ASSERT_TRUE(http.control(standin(), "faults/clear", {{"id", id}}).value("ok").toBool());
        // The service is whole again for the next request.
        EXPECT_EQ(graphGet("me").body, normal);
    }
}

TEST_F(FaultTest, PatternListenerMethodAndCountChooseWhatIsHit)
{
    QString pictures = standin().value("pictures");
    // Matched against path and query as received.
    addFault({{"pattern", "limit=12"}, {"kind", "status"}, {"status", 500}});
    EXPECT_EQ(graphGet("me/photos", "limit=12").status, 500);
    EXPECT_EQ(graphGet("me/photos", "limit=13").status, 200);
    ASSERT_TRUE(http.control(standin(), "faults/clear").value("ok").toBool());

    addFault({{"pattern", "silhouette"}, {"kind", "status"}, {"status", 404}, {"listener", "pictures"}});
    addFault({{"pattern", "^/dialog/oauth"}, {"kind", "status"}, {"status", 500}, {"method", "POST"}});
    EXPECT_EQ(http.get(pictures + "static/silhouette.gif").status, 404);
    // Passes although a fault matches the dialog's path, because that fault is limited to POST.
    EXPECT_EQ(http.get(standin().value("dialog") + "?client_id=1&redirect_uri=" + standin().value("success")).status, 200);
    EXPECT_EQ(http.post(standin().value("dialog"), "client_id=1").status, 500);
    // Without an id both faults go; the listing at the end, which holds one entry, depends on it.
    ASSERT_TRUE(http.control(standin(), "faults/clear").value("ok").toBool());

    // Only the first two answers: "the second page fails once".
    addFault({{"pattern", "^/me"}, {"kind", "status"}, {"status", 502}, {"count", 2}});
    EXPECT_EQ(graphGet("me").status, 502);
    EXPECT_EQ(graphGet("me").status, 502);
    EXPECT_EQ(graphGet("me").status, 200);
    QJsonArray listed = http.controlGet(standin(), "faults").value("faults").toArray();
    // A used-up fault stays in the list: after two answers its hits are 2 and its remaining count
    // is 0.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].toObject().value("hits").toInt(), 2);
    EXPECT_EQ(listed[0].toObject().value("count").toInt(), 0);
}

TEST_F(FaultTest, ControlsAreNeverFaultedAndFaultsAreLogged)
{
    // The pattern fits any path, so this would cut off the controls as well if faults applied to
    // them.
    addFault({{"pattern", ".*"}, {"kind", "drop"}});
    HttpResult dropped = graphGet("me");
    EXPECT_EQ(dropped.status, 0);
    // Still reachable, so the fault can be cleared.
    QJsonArray requests = http.controlGet(standin(), "log").value("requests").toArray();
    ASSERT_FALSE(requests.isEmpty());
    QJsonObject last = requests.last().toObject();
    EXPECT_EQ(last.value("fault").toString(), "drop");
    // The log has 0 because no status was ever sent, which matches what the client saw.
    EXPECT_EQ(last.value("status").toInt(), 0);
    ASSERT_TRUE(http.control(standin(), "faults/clear").value("ok").toBool());
    EXPECT_EQ(graphGet("me").status, 200);
}

TEST_F(FaultTest, DefaultSizesAndDelays)
{
    // The three patterns are placeholders: no graph request follows, and only the listing, in the
    // order of adding, is read.
    addFault({{"pattern", "a"}, {"kind", "large"}});
    addFault({{"pattern", "b"}, {"kind", "delay"}});
    addFault({{"pattern", "c"}, {"kind", "garbage"}});
    QJsonArray listed = http.controlGet(standin(), "faults").value("faults").toArray();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0].toObject().value("size").toDouble(), 50.0 * 1024 * 1024);
    EXPECT_EQ(listed[1].toObject().value("delayMs").toInt(), 2000);
    EXPECT_EQ(listed[2].toObject().value("size").toInt(), 2048);
}

} // namespace
