// The Graph client against the stand-in: paging forms, request pacing, picture redirects, cache fallbacks.
#include "NetTestSupport.h"
#include "StandinHarness.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace
{
// Collects the photo answers in the order they arrive. The id and file are copied into strings, so
// they can be read after the callback has returned; neither may be null, because a std::string
// cannot be built from a null pointer.
struct Receiver : CCFBApiInterface
{
    void FBApiPhoto(int state, const char *, const char *id, const char *file) override
    {
        answers.push_back({state, id, file});
    }
    struct Answer
    {
        int state;
        std::string id;
        std::string file;
    };
    std::vector<Answer> answers;
};

// The Graph client against the stand-in service, over loopback.
class StandinClientTest : public NetTest
{
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // The fixed seed keeps the generated people the same from run to run. The paging test
        // needs this, as it relies on somebody having more than a page of photos and albums.
        standin = std::make_unique<StandinProcess>(
            QStringList{"--friends", "8", "--seed", "7", "--write-settings", scratch.path() + "/settings.ini"});
        ASSERT_TRUE(standin->ok()) << standin->error().toStdString();
        CCFBApi::LoadSettings();
        ASSERT_EQ(standin->graph().toStdString(), CCFBApi::Settings().graphURL.get());
        token = http.control(*standin, "token/issue").value("access_token").toString();
        ASSERT_FALSE(token.isEmpty());
        CCFBApi::SetAccessToken(token.toUtf8().constData());
        // As after a login: the service is paced.
        urls()->setDomainTimeout(CCFBApi::Settings().serviceDomain.get(), 1.0f);
    }

    QJsonObject control(const QString &name, const QJsonObject &parameters = {})
    {
        return http.control(*standin, name, parameters);
    }

    QJsonArray requests()
    {
        return http.controlGet(*standin, "log").value("requests").toArray();
    }

    // One Graph request by path, waited for.
    RecordingURLCallback::Result request(const char *path, int limit = -1, bool forceRefresh = true)
    {
        // The results pile up over a whole test, so the wait is for the list to grow past its
        // present length, which singles out the answer to this request.
        const size_t before = results.size();
        CCFBRequest graph;
        graph.path = path;
        graph.priority = 1;
        // Set by default so that a copy in the cache does not answer in place of the service. The
        // offline check passes false.
        graph.forceRefresh = forceRefresh;
        graph.limit = limit;
        CCFBApi::Request(new RecordingURLCallback(results, path), graph);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
        // return one. After a time-out the caller gets an empty Result instead of the answer to an
        // earlier request.
        EXPECT_TRUE(framesUntil([&] { return results.size() > before; }, 30000)) << path;
        return results.size() > before ? results.back() : RecordingURLCallback::Result();
    }

    // Like request(), but for a complete link such as the "next" of a page, which already carries
    // its path, limit and position.
    RecordingURLCallback::Result follow(const std::string &next)
    {
        const size_t before = results.size();
        CCFBApi::RequestURL(new RecordingURLCallback(results, "next"), next.c_str(), 1, true, 0.0f);
        EXPECT_TRUE(framesUntil([&] { return results.size() > before; }, 30000));
        return results.size() > before ? results.back() : RecordingURLCallback::Result();
    }

    // Text that is not valid JSON gives an empty object, so lookups in it yield empty values and
    // the test fails on its expectations rather than crashing.
    static QJsonObject json(const RecordingURLCallback::Result &result)
    {
        return QJsonDocument::fromJson(QByteArray(result.data.c_str())).object();
    }

    std::unique_ptr<StandinProcess> standin;
    HttpClient http;
    QString token;
};
} // namespace

TEST_F(StandinClientTest, PagesAreFollowedInAllThreeFormsWithTheCurrentTokenAndCachedWithoutIt)
{
    // The user's tagged photos page by "until", album photos by "after_id" or a cursor.
    const QJsonObject config =
        control("config", {{"paging", QJsonObject{{"tagged", "until"}, {"albumPhotos", "cursor"}, {"albums", "after_id"}}}});
    ASSERT_TRUE(config.value("ok").toBool());

    const auto me = request("me");
    ASSERT_EQ(CCURLRequest::Succeeded, me.state);
    // A path asked for without a limit is stored under its own name alone, here me.txt.
    const QByteArray stored = cacheFile("cache/api/me.txt");
    EXPECT_TRUE(stored.contains(json(me).value("name").toString().toUtf8()));

    struct Case
    {
        std::string path;
        const char *form;
        int limit;
    };
    // The person with the most tagged photos and the largest album need more than one page.
    const QJsonObject people = http.controlGet(*standin, "people");
    QString tagged, album, collector;
    int mostTagged = 0, largest = 0, mostAlbums = 0;
    // One walk finds three maxima. The comparisons are strict, so the first of several equals is
    // kept, and the largest album is sought over all the friends together.
    for (const QJsonValue &value : people.value("friends").toArray())
    {
        const QJsonObject person = value.toObject();
        if (person.value("tagged").toInt() > mostTagged)
        {
            mostTagged = person.value("tagged").toInt();
            tagged = person.value("id").toString();
        }
        if (person.value("albums").toArray().size() > mostAlbums)
        {
            mostAlbums = static_cast<int>(person.value("albums").toArray().size());
            collector = person.value("id").toString();
        }
        for (const QJsonValue &a : person.value("albums").toArray())
        {
            if (a.toObject().value("count").toInt() > largest)
            {
                largest = a.toObject().value("count").toInt();
                album = a.toObject().value("id").toString();
            }
        }
    }
    // With a limit of 12, a thirteenth photo is what makes a second page. Without one there would
    // be no "next" link to follow, so these checks stop the test early with a clear reason.
    ASSERT_GT(mostTagged, 12) << "the seed gives someone two pages of tagged photos";
    ASSERT_GT(largest, 12);
    ASSERT_GT(mostAlbums, 2) << "someone's albums fill more than one page of two";
    const Case cases[] = {
        {(tagged + "/photos").toStdString(), "until=", 12},
        {(album + "/photos").toStdString(), "after=", 12},
        {(collector + "/albums").toStdString(), "after_id=", 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.path);
        const auto first = request(c.path.c_str(), c.limit);
        ASSERT_EQ(CCURLRequest::Succeeded, first.state);
        CCText firstFile;
        // Asks the client for the file name rather than spelling it out, with the same path and
        // limit as the request, since the limit is part of what names a stored page.
        CCFBApi::APICacheFile(firstFile, c.path.c_str(), c.limit, -1);
        const QByteArray firstStored = cacheFile(firstFile.get());
        ASSERT_FALSE(firstStored.isEmpty());
        EXPECT_FALSE(firstStored.contains(token.toUtf8())) << "the token is never written";

        const std::string next = json(first).value("paging").toObject().value("next").toString().toStdString();
        ASSERT_NE(std::string::npos, next.find(c.form)) << next;
        // The token is dropped and set again between the two pages, so the link is followed with
        // what the client holds at that moment and not with anything remembered from the first
        // page.
        CCFBApi::SetAccessToken("");
        CCFBApi::SetAccessToken(token.toUtf8().constData());
        const auto second = follow(next);
        ASSERT_EQ(CCURLRequest::Succeeded, second.state);
        // Different first entries show that the position in the link was honoured; had it been
        // lost, the first page would have come back again.
        EXPECT_NE(json(first).value("data").toArray().first(), json(second).value("data").toArray().first());
        CCText nextFile;
        CCFBApi::URLCacheFile(nextFile, next.c_str());
        // find() returning 0 means the name starts with this text. A path 123/photos with limit 12
        // must give cache/api/123.photos.limit.12. and then the rest: slashes turn into dots, so
        // the pages lie side by side in one folder.
        EXPECT_EQ(0u, std::string(nextFile.get()).find("cache/api/" + QString::fromStdString(c.path).replace('/', '.').toStdString() +
                                                         ".limit." + std::to_string(c.limit) + "."));
        const QByteArray nextStored = cacheFile(nextFile.get());
        ASSERT_FALSE(nextStored.isEmpty());
        EXPECT_FALSE(nextStored.contains(token.toUtf8()));

        // The stored "next" link, token blanked, is followed with the current token again.
        const QJsonArray log = requests();
        const QString query = log.last().toObject().value("query").toString();
        EXPECT_TRUE(query.endsWith("&access_token=" + token)) << query.toStdString();
        // A blank access_token left in the link beside the new one would make this count 2.
        EXPECT_EQ(1, query.count("access_token=")) << query.toStdString();
    }
}

TEST_F(StandinClientTest, RequestsToTheServiceStartAtLeastOneSecondApart)
{
    // All three are queued before any frame runs, so they are ready together and only the pacing
    // set in SetUp() can hold them apart.
    for (const char *path : {"me", "me/albums", "me/photos"})
    {
        CCFBRequest graph;
        graph.path = path;
        graph.priority = 1;
        graph.forceRefresh = true;
        graph.limit = 12;
        CCFBApi::Request(new RecordingURLCallback(results, path), graph);
    }
    // Frames on the real clock here, so that the service sees the pacing in its own time too.
    struct RealClock : CCEngineClock
    {
        // Carries on from the fake clock's last value, so engine time never jumps backwards when
        // the clocks are exchanged.
        double now() override { return base + static_cast<double>(timer.nsecsElapsed()) * 1e-9; }
        // The cast cuts off fractions of a microsecond; the added one keeps the sleep from being
        // shorter than asked, or zero.
        void sleep(double seconds) override { QThread::usleep(static_cast<unsigned long>(seconds * 1e6) + 1); }
        double base = 0.0;
        QElapsedTimer timer;
    } real;
    real.base = clock.seconds;
    real.timer.start();
    CCEngine::SetClock(&real);
    // Puts the fixture's clock back on every way out, including the early return of a failed
    // ASSERT. It is declared after the real clock and therefore runs before that clock is
    // destroyed, so the engine is not left pointing at a dead object.
    ScopeExit back([this] { CCEngine::SetClock(&clock); });
    // Bounded by real time, because the fake clock stands still during this loop.
    while (results.size() < 3 && real.timer.elapsed() < 30000)
    {
        // The engine's threads are stepped by hand in turn, and the Qt events are handled
        // afterwards because network replies arrive through them.
        engine->updateNativeThread();
        engine->updateJobsThread();
        engine->updateEngineThread();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // An ASSERT, since the start times are indexed below and fewer than three would be read past
    // the end.
    ASSERT_EQ(3u, results.size());
    std::vector<float> starts;
    for (const auto &result : results)
    {
        EXPECT_EQ(CCURLRequest::Succeeded, result.state) << result.name;
        starts.push_back(result.timeStarted);
    }
    // Results are listed as they finish, which need not be the order in which they started.
    std::sort(starts.begin(), starts.end());
    // The pacing counts on the clock at the moment each request leaves; the start times are
    // those of their frames, which may lie a frame's length nearer together.
    EXPECT_GE(starts[1] - starts[0], 0.95f);
    EXPECT_GE(starts[2] - starts[1], 0.95f);

    // The same spacing as seen from the service. The margin is wider, 900 ms for a second, because
    // an arrival time also contains the way there, which may differ between requests.
    std::vector<int> elapsed;
    for (const QJsonValue &entry : requests())
    {
        elapsed.push_back(entry.toObject().value("elapsedMs").toInt());
    }
    ASSERT_EQ(3u, elapsed.size());
    EXPECT_GE(elapsed[1] - elapsed[0], 900);
    EXPECT_GE(elapsed[2] - elapsed[1], 900);
}

TEST_F(StandinClientTest, ProfilePicturesFollowTheRedirectAndThePlaceholderIsNeverStored)
{
    const QJsonObject people = http.controlGet(*standin, "people");
    QString with, without;
    for (const QJsonValue &value : people.value("friends").toArray())
    {
        // The conditional picks which of the two strings is assigned, so each ends up with the
        // last friend of its kind; the checks below make sure that both kinds exist.
        const QJsonObject person = value.toObject();
        (person.value("hasPicture").toBool() ? with : without) = person.value("id").toString();
    }
    ASSERT_FALSE(with.isEmpty());
    ASSERT_FALSE(without.isEmpty());

    Receiver receiver;
    CCFBApi::RequestProfilePhoto(&receiver, with.toUtf8().constData(), 2);
    CCFBApi::RequestProfilePhoto(&receiver, without.toUtf8().constData(), 2);
    // Both requests are under way together and may be answered in either order, so the answers are
    // told apart by id and not by position.
    ASSERT_TRUE(framesUntil([&] { return receiver.answers.size() == 2; }, 30000));
    for (const auto &answer : receiver.answers)
    {
        const bool hasPicture = answer.id == with.toStdString();
        EXPECT_EQ(hasPicture ? CCURLRequest::Succeeded : CCURLRequest::Rejected, answer.state) << answer.id;
        // The file must exist exactly when the person has a picture. For the other one the answer
        // is Rejected and nothing is left on disk, so a later look into the cache cannot take the
        // placeholder for a portrait.
        EXPECT_EQ(hasPicture, QFileInfo::exists(scratch.path() + "/" + QString::fromStdString(answer.file))) << answer.file;
    }
    const QByteArray jpeg = cacheFile(QString("cache/photos/%1.jpg").arg(with));
    // These two bytes open every JPEG file, so neither an error page nor a redirect's body was
    // stored under the name.
    EXPECT_TRUE(jpeg.startsWith("\xff\xd8")) << "the picture itself, as received";

    bool redirectedToPictures = false;
    for (const QJsonValue &entry : requests())
    {
        // One request logged by the picture listener is enough to show that the redirect was
        // followed to the other host.
        redirectedToPictures |= entry.toObject().value("listener").toString() == "pictures";
    }
    EXPECT_TRUE(redirectedToPictures);
}

TEST_F(StandinClientTest, AnExpiredTokenNeverWipesWhatTheCacheShowsOffline)
{
    // Fills the cache while the token is still good; the steps below compare against this copy.
    ASSERT_EQ(CCURLRequest::Succeeded, request("me/friends").state);
    const QByteArray good = cacheFile("cache/api/me.friends.txt");
    ASSERT_FALSE(good.isEmpty());

    control("token/expire");
    // As the service answers with HTTP 400: a failure, and the cached list comes instead.
    const auto failed = request("me/friends");
    EXPECT_EQ(CCURLRequest::CachedAfterFailure, failed.state);
    // The fallback hands over the stored bytes unchanged, so the receiver can read them just as it
    // would a fresh answer.
    EXPECT_EQ(std::string(good.constData(), static_cast<size_t>(good.size())), failed.data);

    // As the service answers with status 200: screened and rejected, the cache untouched.
    control("config", {{"oauthErrorStatus", 200}});
    const auto rejected = request("me/friends");
    EXPECT_EQ(CCURLRequest::Rejected, rejected.state);
    EXPECT_EQ(good, cacheFile("cache/api/me.friends.txt"));

    // And without a token, the cache answers and nothing reaches the service.
    CCFBApi::SetAccessToken("");
    // Emptied after the earlier requests, so that any entry found below could only come from the
    // offline one.
    control("log/clear");
    const auto offline = request("me/friends", -1, false);
    EXPECT_EQ(CCURLRequest::Cached, offline.state);
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(StandinClientTest, BrokenAnswersFallBackToTheCacheAndBadPicturesAreRejected)
{
    ASSERT_EQ(CCURLRequest::Succeeded, request("me/albums", 12).state);
    // The limit is part of the name, so this list is kept apart from one fetched without a limit.
    const QByteArray good = cacheFile("cache/api/me.albums.12.txt");
    struct Case
    {
        const char *kind;
        // Settings that only some faults need, such as the status code; the pattern and the kind
        // are added to a copy in the loop.
        QJsonObject extra;
    };
    const Case cases[] = {
        {"truncate", {}},
        {"drop", {}},
        {"status", {{"status", 503}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.kind);
        QJsonObject fault = c.extra;
        fault.insert("pattern", "^/me/albums");
        fault.insert("kind", c.kind);
        // Without a count: the network manager may well resend a request whose connection dropped.
        ASSERT_TRUE(control("faults", fault).value("ok").toBool());
        const auto result = request("me/albums", 12);
        // In each case the caller still gets a list, marked as coming from the cache after a
        // failure, and the broken answer has not replaced the good file.
        EXPECT_EQ(CCURLRequest::CachedAfterFailure, result.state);
        EXPECT_EQ(good, cacheFile("cache/api/me.albums.12.txt"));
        // A fault without a count stays in force until cleared, and would otherwise still be there
        // in the next case.
        control("faults/clear");
    }

    // A stalled answer gives up after the inactivity time-out.
    urls()->setInactivityTimeout(500);
    ASSERT_TRUE(control("faults", {{"pattern", "^/me/albums"}, {"kind", "stall"}}).value("ok").toBool());
    EXPECT_EQ(CCURLRequest::CachedAfterFailure, request("me/albums", 12).state);
    control("faults/clear");

    // A captive portal answering for the picture host.
    ASSERT_TRUE(control("faults", {{"pattern", "^/"},
                                   {"kind", "status"},
                                   {"status", 200},
                                   {"contentType", "text/html"},
                                   {"body", "<html>Log in to the Wi-Fi</html>"},
                                   {"listener", "pictures"}})
                    .value("ok")
                    .toBool());
    Receiver receiver;
    // The status is 200, so the status alone would pass for success; only the answer itself shows
    // that it is no picture.
    CCFBApi::RequestProfilePhoto(&receiver, "me", 2);
    ASSERT_TRUE(framesUntil([&] { return !receiver.answers.empty(); }, 30000));
    EXPECT_EQ(CCURLRequest::Rejected, receiver.answers[0].state);
    // Had the page been stored, it would be found later as the picture of this person.
    EXPECT_FALSE(QFileInfo::exists(scratch.path() + "/cache/photos/me.jpg"));
}
