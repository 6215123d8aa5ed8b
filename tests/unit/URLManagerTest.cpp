// The URL manager: priorities, shared requests, parallel downloads, cache, fallbacks, pacing, redirects.
#include "FixtureServer.h"
#include "NetTestSupport.h"
#include "StandinHarness.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCDeviceURLManager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <sys/time.h>
#include <utime.h>

// A download kept in (and answered from, after a failure) a cache file.
static CCURLRequestDesc cachedIn(const char *url, const char *cacheFile, int priority)
{
    // A cacheLife of -1 means the file never expires. checkCache is not set here, so the callers
    // below see the file used only when the download fails, not in place of it.
    CCURLRequestDesc request;
    request.url = url;
    request.cacheFile = cacheFile;
    request.cacheLife = -1;
    request.priority = priority;
    return request;
}

namespace
{
class URLManagerTest : public NetTest
{
protected:
    // Writes a cache file whose modification time lies the given number of seconds back.
    void writeAgedCache(const QString &name, const QByteArray &bytes, int ageSeconds)
    {
        // A failed ASSERT in a helper returns from the helper alone, so the calling test carries
        // on after it. The write has to come before utime, because writing would set the
        // modification time back to now.
        ASSERT_TRUE(scratch.write(name, bytes));
        struct utimbuf times;
        times.actime = times.modtime = time(nullptr) - ageSeconds;
        ASSERT_EQ(0, utime(qPrintable(scratch.path() + "/" + name), &times));
    }

    // Lists the waiting requests in the order the manager keeps them. The addresses are copied
    // into strings, so a list already taken does not change when the queue does.
    std::vector<std::string> queuedURLs()
    {
        std::vector<std::string> list;
        for (CCURLRequest *request : urls()->requestQueue)
        {
            list.push_back(request->url.get());
        }
        return list;
    }
};

// Puts the request's target into the body, so a test can tell from the data which request was
// answered. The target includes the query: "/long?q" gives "body of /long?q".
FixtureResponse echoPath(const FixtureRequest &request)
{
    return FixtureResponse::text("body of " + request.target);
}
} // namespace

// No frame runs in this test, so nothing leaves the queue and its order can be compared directly.
// The addresses need no server, and the null callbacks show that a request may be made without
// one.
TEST_F(URLManagerTest, TheQueueServesHigherPrioritiesFirstAndFirstComeFirstServedWithinOne)
{
    urls()->requestURL("http://127.0.0.1:1/a", nullptr, 0);
    urls()->requestURL("http://127.0.0.1:1/b", nullptr, 0);
    urls()->requestURL("http://127.0.0.1:1/c", nullptr, 0);
    urls()->requestURL("http://127.0.0.1:1/urgent", nullptr, 3);
    urls()->requestURL("http://127.0.0.1:1/later", nullptr, 0);
    urls()->requestURL("http://127.0.0.1:1/middle", nullptr, 2);
    // "urgent" (3) passes the three requests of priority 0, "later" joins behind them, and
    // "middle" (2) stops behind "urgent" but ahead of "a".
    EXPECT_EQ((std::vector<std::string>{"http://127.0.0.1:1/urgent", "http://127.0.0.1:1/middle", "http://127.0.0.1:1/a",
                                        "http://127.0.0.1:1/b", "http://127.0.0.1:1/c", "http://127.0.0.1:1/later"}),
              queuedURLs());
    EXPECT_TRUE(urls()->priorityRequestPending);
    EXPECT_EQ(6, urls()->queuedCount());

    // Asking again with another priority moves the one request; it is never duplicated.
    urls()->requestURL("http://127.0.0.1:1/c", nullptr, 4);
    urls()->requestURL("http://127.0.0.1:1/urgent", nullptr, 0);
    // "c" rises to 4 and goes to the very front. "urgent" falls to 0 and lands behind "later",
    // although it was first asked for before it: a moved request counts as the newest of its new
    // priority.
    EXPECT_EQ((std::vector<std::string>{"http://127.0.0.1:1/c", "http://127.0.0.1:1/middle", "http://127.0.0.1:1/a",
                                        "http://127.0.0.1:1/b", "http://127.0.0.1:1/later", "http://127.0.0.1:1/urgent"}),
              queuedURLs());
}

TEST_F(URLManagerTest, TwoCallsForOneAddressShareTheRequestAndBothRunInCallOrder)
{
    FixtureServer server(echoPath);
    const QByteArray url = server.base() + "/shared";
    urls()->requestURL(url.constData(), new RecordingURLCallback(results, "first"), 0);
    urls()->requestURL(url.constData(), new RecordingURLCallback(results, "second"), 0);
    // The calls are merged as soon as the second is made, before any frame has run. The server's
    // log at the end confirms that one request went out for the two callbacks.
    EXPECT_EQ(1, urls()->queuedCount());

    ASSERT_TRUE(framesUntil([&] { return results.size() == 2; }));
    EXPECT_EQ("first", results[0].name);
    EXPECT_EQ("second", results[1].name);
    EXPECT_EQ(results[0].reply, results[1].reply);
    EXPECT_EQ(CCURLRequest::Succeeded, results[1].state);
    EXPECT_EQ("body of /shared", results[1].data);
    EXPECT_EQ(1, server.log.size());
}

TEST_F(URLManagerTest, ASecondDownloadRunsBesideTheFirstOnlyAbovePriorityZero)
{
    // Every answer is held back until the test has looked.
    FixtureServer server([](const FixtureRequest &request) {
        FixtureResponse response = echoPath(request);
        // The delay keeps "/first" running while the test checks that "/normal" stays back and
        // then adds "/urgent". With quick answers the slot would be free again and the order would
        // prove nothing.
        response.delayMs = 1500;
        return response;
    });
    urls()->requestURL((server.base() + "/first").constData(), new RecordingURLCallback(results, "first"), 0);
    urls()->requestURL((server.base() + "/normal").constData(), new RecordingURLCallback(results, "normal"), 0);
    ASSERT_TRUE(framesUntil([&] { return server.log.size() == 1; }));
    // Seeing one request in the log is not enough, as a second might leave a moment later. These
    // extra frames give "/normal" the chance to go out wrongly, well within the 1500 ms for which
    // "/first" is held.
    framesFor(200);
    EXPECT_EQ(QStringList{"/first"}, server.targets()) << "a normal request waits for the running one";

    urls()->requestURL((server.base() + "/urgent").constData(), new RecordingURLCallback(results, "urgent"), 2);
    ASSERT_TRUE(framesUntil([&] { return server.log.size() == 2; }));
    EXPECT_EQ((QStringList{"/first", "/urgent"}), server.targets());
    EXPECT_EQ(2, urls()->currentRequests.length);

    ASSERT_TRUE(framesUntil([&] { return results.size() == 3; }));
    // "/normal" was asked for before "/urgent" but reaches the server last, because at priority 0
    // it has to wait while another download is running.
    EXPECT_EQ((QStringList{"/first", "/urgent", "/normal"}), server.targets());
    EXPECT_FALSE(urls()->priorityRequestPending);
}

TEST_F(URLManagerTest, AFreshCacheFileAnswersAtOnceAndAStaleOneIsDownloadedAgain)
{
    FixtureServer server(echoPath);
    struct Case
    {
        const char *name;
        int age;
        // A file is used while its age is below this life: 10 against 60 is fresh, while 30
        // against 30 has already expired. The boundary case is steady, since time passing during
        // the test can only make the file older. With -1 even 100000 seconds are accepted.
        int cacheLife;
        bool fromCache;
    };
    const Case cases[] = {
        {"fresh", 10, 60, true},
        {"stale", 10, 5, false},
        {"never expires", 100000, -1, true},
        {"exactly as old as its life", 30, 30, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one results list, and each waits for exactly one entry, so the entry of
        // the case before has to go first.
        results.clear();
        const QString file = QString("cache/api/%1.txt").arg(QString(c.name).replace(' ', '_'));
        writeAgedCache(file, "cached body", c.age);
        const QByteArray url = server.base() + "/" + QByteArray(c.name).replace(' ', '_');
        const QByteArray cacheName = file.toLocal8Bit();
        CCURLRequestDesc request;
        request.url = url.constData();
        request.cacheFile = cacheName.constData();
        // Makes the manager look at the cache file before it downloads. The fallback after a
        // failure, tested further down, works without this being set.
        request.checkCache = true;
        request.cacheLife = c.cacheLife;
        urls()->requestURL(request, new RecordingURLCallback(results, c.name));
        if (c.fromCache)
        {
            ASSERT_EQ(1u, results.size()) << "answered inside the call";
            EXPECT_EQ(CCURLRequest::Cached, results[0].state);
            // This file was written without a closing zero byte, and all 11 bytes must come back.
            // Cached data is handed over as stored, so nothing may be cut off the end on the
            // assumption that a zero is there.
            EXPECT_EQ(std::string("cached body", 11), results[0].data);
            EXPECT_EQ(0, urls()->queuedCount());
        }
        else
        {
            // A stale file must not be delivered first and then replaced by the download: the
            // callback runs once, with the new body.
            EXPECT_TRUE(results.empty());
            ASSERT_TRUE(framesUntil([&] { return results.size() == 1; }));
            EXPECT_EQ(CCURLRequest::Succeeded, results[0].state);
            // Saved as the body followed by one zero byte, readable by its owner only.
            EXPECT_EQ(QByteArray("body of /") + QByteArray(c.name).replace(' ', '_') + QByteArray(1, '\0'), cacheFile(file));
            // Qt also reports flags for the current user and for execution, so the mask keeps just
            // the read and write bits of owner, group and others. The file existed before the
            // download, so the restriction has to hold for a replaced file as well as for a new
            // one.
            EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                      QFile::permissions(scratch.path() + "/" + file) &
                          (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                           QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
        }
    }
}

TEST_F(URLManagerTest, AFailedDownloadFallsBackToACacheFileOfAnyAge)
{
    FixtureServer server([](const FixtureRequest &request) {
        FixtureResponse response;
        if (request.target.startsWith("/drop"))
        {
            response.drop = true;
        }
        else
        {
            // The error answer has a body of its own. "broken" must neither reach the callback nor
            // replace the saved file.
            response.status = 500;
            response.reason = "Internal Server Error";
            response.body = "broken";
        }
        return response;
    });
    writeAgedCache("cache/api/old.txt", QByteArray("old contents") + QByteArray(1, '\0'), 86400 * 30);
    urls()->requestURL(cachedIn((server.base() + "/error").constData(), "cache/api/old.txt", 0),
                       new RecordingURLCallback(results, "error"));
    // At priority 1 this request may run beside "/error", so two failing downloads can share one
    // cache file at the same time. The results may then arrive in either order, which is why the
    // loop below goes by name.
    urls()->requestURL(cachedIn((server.base() + "/drop").constData(), "cache/api/old.txt", 1),
                       new RecordingURLCallback(results, "drop"));
    urls()->requestURL(cachedIn((server.base() + "/nothing").constData(), "cache/api/none.txt", 0),
                       new RecordingURLCallback(results, "nothing"));
    ASSERT_TRUE(framesUntil([&] { return results.size() == 3; }));
    for (const auto &result : results)
    {
        SCOPED_TRACE(result.name);
        if (result.name == "nothing")
        {
            EXPECT_EQ(CCURLRequest::Failed, result.state);
            // A failure without a fallback must not leave an empty file behind, which a later
            // request could take for a saved answer.
            EXPECT_FALSE(QFileInfo::exists(scratch.path() + "/cache/api/none.txt"));
        }
        else
        {
            EXPECT_EQ(CCURLRequest::CachedAfterFailure, result.state);
            // The explicit length is needed because a string built from the literal alone would
            // end at the zero byte. The 12 characters and the stored zero make 13: data from the
            // cache keeps that byte, whereas downloaded data arrives without it.
            EXPECT_EQ(std::string("old contents\0", 13), result.data);
        }
    }
    EXPECT_EQ(QByteArray("old contents") + QByteArray(1, '\0'), cacheFile("cache/api/old.txt")) << "a failure never writes";
}

TEST_F(URLManagerTest, RequestsToAPacedDomainLeaveAtLeastOneSecondApartCountedFromWhenTheyLeave)
{
    // When each request reached the service, on the engine's clock.
    std::vector<double> arrivals;
    FixtureServer server(
        [&](const FixtureRequest &request)
        {
            // Taken from the engine's clock and not the machine's, because the test sets the
            // length of its frames itself and the gaps are compared in that time.
            arrivals.push_back(clock.seconds);
            return echoPath(request);
        });
    // The second address counts as another domain, for which no pace is registered. Its request
    // goes through the same manager alongside the paced ones.
    FixtureServer other(echoPath, QHostAddress("127.0.0.2"));
    urls()->setDomainTimeout("127.0.0.1", 1.0f);
    urls()->setDomainTimeout("127.0.0.1", 5.0f); // a second registration keeps the first
    for (const char *path : {"/one", "/two", "/three"})
    {
        // Above priority 0 a request may use the second slot, so a running download alone does not
        // hold these back and the domain's pace is what spaces them.
        urls()->requestURL((server.base() + path).constData(), new RecordingURLCallback(results, path), 1);
    }
    urls()->requestURL((other.base() + "/elsewhere").constData(), new RecordingURLCallback(results, "elsewhere"), 1);
    // A long frame (the machine was busy) sends the first request half a second after the frame
    // before it; short frames follow.
    frame(0.5);
    ASSERT_TRUE(framesUntil([&] { return results.size() == 4; }, 20000, 0.005));

    for (const auto &result : results)
    {
        EXPECT_EQ(CCURLRequest::Succeeded, result.state) << result.name;
    }
    ASSERT_EQ(3u, arrivals.size());
    // A request may arrive a few frames (of 0.02 s, with the frame floor) after it left; timed
    // from the start of its frame, the second would leave half a second early.
    EXPECT_GE(arrivals[1] - arrivals[0], 0.9);
    EXPECT_GE(arrivals[2] - arrivals[1], 0.9);
    // Three requests have two gaps between them: about 2 seconds at a pace of one second, about 10
    // at a pace of five. The limit of 4 lies clearly between the two.
    EXPECT_LT(arrivals[2] - arrivals[0], 4.0) << "paced by one second, not by five";
}

TEST_F(URLManagerTest, CancelAllDropsQueuedAndRunningRequestsWithoutRunningThem)
{
    FixtureServer server([](const FixtureRequest &request) {
        FixtureResponse response = echoPath(request);
        // The delay keeps the first two downloads unanswered until cancelAll is called. "/after"
        // is answered at once, as it only has to show that requests work again.
        response.delayMs = request.target == "/after" ? 0 : 800;
        return response;
    });
    urls()->requestURL((server.base() + "/running").constData(), new RecordingURLCallback(results, "running"), 0);
    ASSERT_TRUE(framesUntil([&] { return server.log.size() == 1; }));
    urls()->requestURL((server.base() + "/queued").constData(), new RecordingURLCallback(results, "queued"), 0);
    // Priority 1 takes the second slot while "/queued" stays behind at priority 0. When cancelAll
    // is called there are thus two requests running and one waiting, so both kinds are covered.
    urls()->requestURL((server.base() + "/second").constData(), new RecordingURLCallback(results, "second"), 1);
    ASSERT_TRUE(framesUntil([&] { return server.log.size() == 2; }));
    urls()->cancelAll();
    EXPECT_EQ(0, urls()->queuedCount());
    EXPECT_EQ(0, urls()->currentRequests.length);
    EXPECT_FALSE(urls()->priorityRequestPending);

    // The frames must go on for longer than the 800 ms the server holds its answers; otherwise a
    // late reply could not turn up while the test is looking.
    framesFor(1500);
    EXPECT_TRUE(results.empty()) << "cancelled callbacks never run, late replies are dropped: " << (results.empty() ? "" : results[0].name + " " + results[0].data);

    // Both download slots are free again.
    urls()->requestURL((server.base() + "/after").constData(), new RecordingURLCallback(results, "after"), 0);
    ASSERT_TRUE(framesUntil([&] { return results.size() == 1; }));
    EXPECT_EQ("body of /after", results[0].data);
}

TEST_F(URLManagerTest, RedirectsAreFollowedUnlessTheRequestReadsTheLocationItself)
{
    // The landing address is on another host, so the redirect leaves the server that was asked,
    // and each server's log shows separately what reached it.
    FixtureServer target(echoPath, QHostAddress("127.0.0.2"));
    FixtureServer server([&](const FixtureRequest &request) {
        if (request.target.startsWith("/moved"))
        {
            return FixtureResponse::redirect(target.base() + "/landed");
        }
        return echoPath(request);
    });
    const QByteArray moved = server.base() + "/moved";
    urls()->requestURL(moved.constData(), new RecordingURLCallback(results, "followed"), 0);
    ASSERT_TRUE(framesUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(CCURLRequest::Succeeded, results[0].state);
    EXPECT_EQ("body of /landed", results[0].data);
    EXPECT_EQ(0, urls()->currentRequests.length) << "the slot is free although no request has the landing address";

    struct LocationCallback : CCURLCallback
    {
        // Copies what the test needs while the reply is at hand. The references lead to the test's
        // own variables, so the test reads the values without going back to the callback or the
        // reply.
        void run() override
        {
            status = reply->httpStatus;
            state = reply->state;
            const char *header = reply->findHeader("location");
            // A missing header gives a null pointer, from which a std::string must not be built.
            // An empty string then makes the comparison fail in the ordinary way.
            location = header != nullptr ? header : "";
        }
        int &status;
        int &state;
        std::string &location;
        LocationCallback(int &status, int &state, std::string &location) : status(status), state(state), location(location) {}
    };
    // The -1 stands for "not run yet" and is what the wait below looks for. It works as long as no
    // request state has that value.
    int status = 0, state = -1;
    std::string location;
    CCURLRequestDesc unfollowed;
    unfollowed.url = moved.constData();
    unfollowed.followRedirects = false;
    urls()->requestURL(unfollowed, new LocationCallback(status, state, location));
    ASSERT_TRUE(framesUntil([&] { return state != -1; }));
    // An unfollowed redirect counts as a success: the 302 is itself the answer, and the caller
    // reads the new address from its header.
    EXPECT_EQ(CCURLRequest::Succeeded, state);
    EXPECT_EQ(302, status);
    EXPECT_EQ((target.base() + "/landed").toStdString(), location);
    // The one entry comes from the followed request. A second would mean that the unfollowed one
    // had gone on to the landing address too.
    EXPECT_EQ(1, target.log.size());
}

TEST_F(URLManagerTest, AStalledTransferFailsAfterTheInactivityTimeOutAndFreesItsSlot)
{
    FixtureServer server([](const FixtureRequest &request) {
        FixtureResponse response = echoPath(request);
        // The two ways to stall: "/silent" gets no answer, while "/halfway" stops within its 4000
        // bytes. The time limit has to catch a transfer that began well and then went quiet.
        response.stall = request.target == "/silent";
        response.stallMidBody = request.target == "/halfway";
        response.body = QByteArray(4000, 'x');
        return response;
    });
    urls()->setInactivityTimeout(400);
    writeAgedCache("cache/api/halfway.txt", QByteArray("kept") + QByteArray(1, '\0'), 100);
    urls()->requestURL((server.base() + "/silent").constData(), new RecordingURLCallback(results, "silent"), 0);
    // Priority 1 lets this run beside "/silent", so both slots are taken by stalled transfers at
    // once.
    urls()->requestURL(cachedIn((server.base() + "/halfway").constData(), "cache/api/halfway.txt", 1),
                       new RecordingURLCallback(results, "halfway"));
    ASSERT_TRUE(framesUntil([&] { return results.size() == 2; }, 20000));
    for (const auto &result : results)
    {
        EXPECT_EQ(result.name == "silent" ? CCURLRequest::Failed : CCURLRequest::CachedAfterFailure, result.state)
            << result.name;
    }
    // Part of a body had arrived by the time the transfer failed, and it must not have overwritten
    // the saved file.
    EXPECT_EQ(QByteArray("kept") + QByteArray(1, '\0'), cacheFile("cache/api/halfway.txt"));

    // At priority 0 a request waits for running ones, so this one gets through only if the
    // timed-out transfers have given up their slots.
    urls()->requestURL((server.base() + "/fine").constData(), new RecordingURLCallback(results, "fine"), 0);
    ASSERT_TRUE(framesUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(CCURLRequest::Succeeded, results[2].state);
}

TEST_F(URLManagerTest, AddressesOfAThousandCharactersAndMoreWork)
{
    FixtureServer server(echoPath);
    const QByteArray query(3000, 'q');
    const QByteArray url = server.base() + "/long?" + query;
    ASSERT_GE(url.size(), 3000);
    urls()->requestURL(url.constData(), new RecordingURLCallback(results, "long"), 0);
    // The second call must find the first request by its whole address. The one log entry at the
    // end shows that long addresses are shared just like short ones.
    urls()->requestURL(url.constData(), new RecordingURLCallback(results, "again"), 0);
    ASSERT_TRUE(framesUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(CCURLRequest::Succeeded, results[0].state);
    EXPECT_EQ("body of /long?" + query.toStdString(), results[0].data);
    EXPECT_EQ(url.toStdString(), results[1].url);
    EXPECT_EQ(1, server.log.size());
}

TEST_F(URLManagerTest, ResponseHeadersAreKeptInTheOrderReceived)
{
    FixtureServer server([](const FixtureRequest &) {
        FixtureResponse response = FixtureResponse::text("x", "text/plain");
        response.header("X-Second", "2").header("X-Third", "3");
        return response;
    });
    std::vector<std::string> names;
    struct HeaderCallback : CCURLCallback
    {
        explicit HeaderCallback(std::vector<std::string> &names) : names(names) {}
        void run() override
        {
            for (int i = 0; i < reply->headerNames.length; ++i)
            {
                // Names and values are two lists with matching indexes, so entry i of one belongs
                // to entry i of the other.
                names.push_back(std::string(reply->headerNames.items[i]->get()) + "=" + reply->headerValues.items[i]->get());
            }
        }
        std::vector<std::string> &names;
    };
    urls()->requestURL((server.base() + "/h").constData(), new HeaderCallback(names), 0);
    // A single run fills the whole list, so one entry is enough to know that the callback has run.
    ASSERT_TRUE(framesUntil([&] { return !names.empty(); }));
    ASSERT_GE(names.size(), 3u);
    // Only the first three are compared, as the server may send further headers after those the
    // test sets.
    EXPECT_EQ((std::vector<std::string>{"Content-Type=text/plain", "X-Second=2", "X-Third=3"}),
              std::vector<std::string>(names.begin(), names.begin() + 3));
}

TEST_F(URLManagerTest, OnlyWebAddressesAreFetched)
{
    // The file exists and can be read, so the failure below comes from the kind of address and not
    // from a missing file.
    ASSERT_TRUE(scratch.write("secret.txt", "private"));
    const QByteArray local = "file://" + scratch.path().toUtf8() + "/secret.txt";
    urls()->requestURL(local.constData(), new RecordingURLCallback(results, "file"), 0);
    // A refused address is still reported through its callback. A caller waiting for an answer
    // would otherwise wait for good.
    ASSERT_TRUE(framesUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(CCURLRequest::Failed, results[0].state);
    EXPECT_EQ("", results[0].data);
}

namespace
{
struct DownloadingScene : CCSceneBase
{
    void downloadFinished(CCURLRequest *reply, const char *file) override
    {
        // Appending the buffer as a C string reads up to the first zero byte, so this relies on
        // the reply's data being ended by one.
        finished.push_back(std::string(file) + " " + reply->data.buffer);
    }
    std::vector<std::string> finished;
};
} // namespace

TEST_F(URLManagerTest, ASceneHearsOfItsDownloadsOnlyWhileItExists)
{
    FixtureServer server(echoPath);
    DownloadingScene kept;
    kept.requestDownload((server.base() + "/kept").constData(), "kept.bin");
    // Created on the heap so that it can end before its reply arrives, while "kept" lives until
    // the test is over.
    DownloadingScene *gone = new DownloadingScene();
    gone->requestDownload((server.base() + "/gone").constData(), "gone.bin");
    gone->destruct();
    delete gone;

    // Waiting for "kept" alone could end the test too early. The manager must have nothing running
    // or queued, so that the reply for the deleted scene has been dealt with as well.
    ASSERT_TRUE(framesUntil([&] { return kept.finished.size() == 1 && urls()->currentRequests.length == 0 && urls()->queuedCount() == 0; }));
    EXPECT_EQ("kept.bin body of /kept", kept.finished[0]);
}

TEST_F(URLManagerTest, AServerWhoseCertificateIsNotTrustedIsNeverAnswered)
{
    StandinProcess standin({"--https", "--https-pictures"});
    ASSERT_TRUE(standin.ok()) << standin.error().toStdString();
    const QString pictures = standin.value("pictures");
    ASSERT_TRUE(pictures.startsWith("https://")) << pictures.toStdString();
    const QByteArray picture = (pictures + "static/silhouette.gif").toUtf8();
    const QByteArray graph = (standin.value("https") + "connect/login_success.html").toUtf8();
    urls()->requestURL(picture.constData(), new RecordingURLCallback(results, "picture"), 0);
    urls()->requestURL(graph.constData(), new RecordingURLCallback(results, "page"), 1);
    ASSERT_TRUE(framesUntil([&] { return results.size() == 2; }));
    for (const auto &result : results)
    {
        EXPECT_EQ(CCURLRequest::Failed, result.state) << result.name;
        // Checks the data as well as the state: a failed handshake must not hand any content to
        // the callback.
        EXPECT_EQ("", result.data) << result.name;
    }
    HttpClient http;
    EXPECT_TRUE(http.controlGet(standin, "log").value("requests").toArray().isEmpty())
        << "no request got through the refused handshake";
}

TEST_F(URLManagerTest, ItSaysWhenAFrameNextHasWorkForIt)
{
    FixtureServer server(
        [](const FixtureRequest &)
        {
            FixtureResponse response;
            // Requests that are never answered stay in flight, so no reply can change the expected
            // times while the test reads them.
            response.stall = true;
            return response;
        });
    EXPECT_GE(urls()->nextWorkIn(), CCEngine::Never) << "nothing asked for";
    urls()->setDomainTimeout("127.0.0.1", 1.0f);

    const QByteArray late = server.base() + "/late";
    CCURLRequestDesc request;
    request.url = late.constData();
    request.priority = 1;
    request.delay = 2.0f;
    urls()->requestURL(request, new RecordingURLCallback(results, "late"));
    // The delay of 2 seconds does not hold the request in the queue. It first moves to a free
    // slot, which is work for the very next frame, and waits there for its start time.
    EXPECT_EQ(0.0, urls()->nextWorkIn()) << "a free slot takes it at once";
    frame();
    // The 2.0 seconds of delay less the 0.05 of the frame that has just run. The frame of 2.0 that
    // follows is longer than the remaining 1.95, so the request is then due.
    EXPECT_NEAR(1.95, urls()->nextWorkIn(), 1e-3) << "then it waits for its start time";
    frame(2.0);
    EXPECT_EQ(0.0, urls()->nextWorkIn()) << "due: the next frame sends it";
    frame();
    ASSERT_EQ(1, urls()->currentRequests.length);
    ASSERT_EQ(CCURLRequest::InFlight, urls()->currentRequests.items[0]->state);
    EXPECT_GE(urls()->nextWorkIn(), CCEngine::Never) << "in flight: its reply wakes the engine";

    const QByteArray paced = server.base() + "/paced";
    urls()->requestURL(paced.constData(), new RecordingURLCallback(results, "paced"), 1);
    EXPECT_EQ(0.0, urls()->nextWorkIn());
    frame();
    // The first request has just left for the same domain, so this one waits out the pace of 1.0
    // second, of which one frame of 0.05 has passed. Its priority of 1 gives it the second slot,
    // so the pace is all that holds it.
    EXPECT_NEAR(0.95, urls()->nextWorkIn(), 1e-3) << "the domain's pace";

    // A finished request is delivered by the next frame.
    urls()->currentRequests.items[0]->state = CCURLRequest::Failed;
    // Setting the state by hand stands in for a reply. The finished request needs the next frame,
    // which takes precedence over the 0.95 seconds "paced" still has to wait: the soonest work
    // decides.
    EXPECT_EQ(0.0, urls()->nextWorkIn());
}
