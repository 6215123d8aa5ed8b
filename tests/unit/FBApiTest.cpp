// The Graph client: cache names, tokens kept out of files and output, requests, paging, rejected replies.
#include "FixtureServer.h"
#include "NetTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QFileInfo>

#include <memory>

// A Graph request for a page of twelve entries.
static CCFBRequest pageOfTwelve(const char *path, int priority, bool forceRefresh)
{
    // The offset is left unset here. The limit shows up twice in what the tests expect: as
    // limit=12 in the address sent, and as the 12 in the cache name cache/api/1234.photos.12.txt.
    CCFBRequest request;
    request.path = path;
    request.priority = priority;
    request.forceRefresh = forceRefresh;
    request.limit = 12;
    return request;
}

// A Graph request that asks the service even when the cache holds the reply.
static CCFBRequest forced(const char *path, int priority)
{
    // Limit and offset are left alone, so a test that needs the matching cache name asks
    // APICacheFile for it with -1 and -1.
    CCFBRequest request;
    request.path = path;
    request.priority = priority;
    request.forceRefresh = true;
    return request;
}

namespace
{
// A picture receiver that notes every answer and can be deleted mid-download.
struct Receiver : CCFBApiInterface
{
    // The strings are copied, because the pointers handed to FBApiPhoto need not outlive the call,
    // while the tests look at the answers many frames later.
    struct Answer
    {
        int state;
        std::string url;
        std::string id;
        std::string file;
    };
    void FBApiPhoto(int state, const char *url, const char *id, const char *file) override
    {
        // A std::string cannot be built from a null pointer, so a missing address is noted as
        // "(null)". The id and the file have no such check: a null in either would break the test.
        answers.push_back({state, url != nullptr ? url : "(null)", id, file});
    }
    std::vector<Answer> answers;
};

// Runs two servers on different loopback hosts, so each test can tell from the two logs which host
// was asked and with what address. A test puts exact answers into replies or pictureReplies;
// whatever it leaves out gets a well-formed default.
class FBApiTest : public NetTest
{
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // The service lives on loopback for these tests: Graph on 127.0.0.1, pictures elsewhere.
        graph = std::make_unique<FixtureServer>([this](const FixtureRequest &request) { return answer(request); });
        // Both handlers capture the fixture and look into the reply maps when a request arrives,
        // so a test can still add replies after the set-up. The second address makes this a
        // different host from Graph, which the redirect test and the foreign link test depend on.
        pictures = std::make_unique<FixtureServer>([this](const FixtureRequest &request) { return picture(request); },
                                                   QHostAddress("127.0.0.2"));
        // The closing slash is required: the settings tests show that a graphURL without it counts
        // as malformed and keeps the default.
        useService(graph->base() + "/");
    }

    // Points the client at a local server through the same settings.ini that the program reads. A
    // failed ASSERT returns only from this helper, but Google Test then skips the test body,
    // because the fatal failure happened during SetUp.
    void useService(const QByteArray &graphURL)
    {
        // The domain with its port, as the stand-in service has it: cache names stay short.
        const QByteArray domain = graphURL.mid(7).chopped(1);
        ASSERT_TRUE(scratch.write("settings.ini", "[service]\ngraphURL=" + graphURL + "\noauthDialogURL=http://" + domain +
                                                      "/dialog/oauth\nloginSuccessURL=http://" + domain +
                                                      "/connect/login_success.html\nserviceDomain=" + domain + "\n"));
        CCFBApi::LoadSettings();
        // A refused value keeps its default without an error, so the settings are read back here.
        // Otherwise a test could go on with the default Graph address instead of the local server.
        ASSERT_EQ(graphURL.toStdString(), CCFBApi::Settings().graphURL.get());
        ASSERT_EQ(domain.toStdString(), CCFBApi::Settings().serviceDomain.get());
    }

    FixtureResponse answer(const FixtureRequest &request)
    {
        // Replies are keyed by the path alone, so a test need not spell out token and paging:
        // "/1234/photos?access_token=SECRET&limit=12" is looked up as "/1234/photos".
        const QByteArray path = request.target.split('?').first();
        if (replies.contains(path))
        {
            return replies.value(path);
        }
        // A map entry wins over this rule, which is how a test sends a profile picture somewhere
        // else.
        if (path.endsWith("/picture"))
        {
            // Cutting the 8 characters of "/picture" turns "/42/picture" into "/42", so the
            // redirect goes to "/pictures/42.jpg" on the picture server.
            return FixtureResponse::redirect(pictures->base() + "/pictures" + path.chopped(8) + ".jpg");
        }
        // The default is a JSON object with an empty data list, which the client accepts as a good
        // reply and caches. The path in it shows which request it answered.
        return FixtureResponse::text("{\"data\":[],\"path\":\"" + path + "\"}");
    }

    FixtureResponse picture(const FixtureRequest &request)
    {
        // Unlike the Graph handler, this one compares the whole target, so a key must match the
        // request exactly, including any query.
        if (pictureReplies.contains(request.target))
        {
            return pictureReplies.value(request.target);
        }
        return FixtureResponse::text(jpeg(), "image/jpeg");
    }

    // The picture is encoded on each call instead of being kept as bytes. Tests compare a saved
    // file with a fresh call, so they rely on the encoder giving the same bytes for the same
    // image.
    static QByteArray jpeg()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    }

    std::unique_ptr<FixtureServer> graph;
    std::unique_ptr<FixtureServer> pictures;
    QHash<QByteArray, FixtureResponse> replies;
    QHash<QByteArray, FixtureResponse> pictureReplies;
};
} // namespace

TEST(FBApiNames, CacheNamesFollowTheKeyRulesAndNeverLeaveTheirFolder)
{
    // Settings are shared by the whole process, and the fixture tests load a loopback service into
    // them. The addresses below are on the default Graph host, so the defaults have to be back
    // first.
    CCFBApi::ResetSettings();
    struct Case
    {
        const char *path;
        int limit;
        int offset;
        const char *file;
    };
    // A slash becomes a dot, and a limit or offset of -1 is left out: "1234/albums" with 12 and 24
    // gives 1234.albums.12.24.txt. In "../../../etc/passwd" each "../" turns into three dots,
    // hence the nine in front of etc. A backslash, a space and a percent sign become percent
    // escapes.
    const Case apiCases[] = {
        {"me", -1, -1, "cache/api/me.txt"},
        {"1234/photos", 12, -1, "cache/api/1234.photos.12.txt"},
        {"me/friends", -1, -1, "cache/api/me.friends.txt"},
        {"1234/albums", 12, 24, "cache/api/1234.albums.12.24.txt"},
        {"../../../etc/passwd", -1, -1, "cache/api/.........etc.passwd.txt"},
        {"a\\b c%", -1, -1, "cache/api/a%5Cb%20c%25.txt"},
    };
    for (const Case &c : apiCases)
    {
        CCText file;
        CCFBApi::APICacheFile(file, c.path, c.limit, c.offset);
        EXPECT_STREQ(c.file, file.get()) << c.path;
    }

    struct URLCase
    {
        const char *url;
        const char *file;
    };
    // Host and token are left out, so SECRET and OTHER lead to the same file, and "?", "=" and "&"
    // become dots. With the token at the end, the "&" before it remains, which gives the two dots
    // in "after_id.5..txt". A percent sign already in the address is escaped again: %3D becomes
    // %253D.
    const URLCase urlCases[] = {
        {"https://graph.facebook.com/1234/photos?access_token=SECRET&limit=12&until=99",
         "cache/api/1234.photos.limit.12.until.99.txt"},
        {"https://graph.facebook.com/1234/photos?access_token=OTHER&limit=12&until=99",
         "cache/api/1234.photos.limit.12.until.99.txt"},
        {"https://graph.facebook.com/1234/photos?limit=12&after_id=5&access_token=LAST",
         "cache/api/1234.photos.limit.12.after_id.5..txt"},
        {"https://graph.facebook.com/1234/photos?limit=12&after=QVFI%3D%3D", "cache/api/1234.photos.limit.12.after.QVFI%253D%253D.txt"},
    };
    for (const URLCase &c : urlCases)
    {
        CCText file;
        CCFBApi::URLCacheFile(file, c.url);
        EXPECT_STREQ(c.file, file.get()) << c.url;
    }

    struct PhotoCase
    {
        const char *id;
        bool thumbnail;
        const char *file;
    };
    // Here a slash becomes %2F and not a dot as in the reply names, so the whole id stays one file
    // name inside cache/photos.
    const PhotoCase photoCases[] = {
        {"10150146071791729", false, "cache/photos/10150146071791729.jpg"},
        {"10150146071791729", true, "cache/photos/10150146071791729_thumb.jpg"},
        {"../../.bashrc", false, "cache/photos/..%2F..%2F.bashrc.jpg"},
        {"/etc/x", true, "cache/photos/%2Fetc%2Fx_thumb.jpg"},
    };
    for (const PhotoCase &c : photoCases)
    {
        CCText file;
        CCFBApi::PhotoCacheFile(file, c.id, c.thumbnail);
        EXPECT_STREQ(c.file, file.get()) << c.id;
        // The name must also get past the file manager's own check. The ".." left in "..%2F" is
        // only part of a longer segment, so it does not count as a step to the parent folder.
        EXPECT_TRUE(CCFileManager::IsSafeName(file.get()));
    }
}

TEST(FBApiNames, LongCursorKeysAreShortenedWithAStableHash)
{
    CCFBApi::ResetSettings();
    // 600 characters are far beyond the 255 bytes that common file systems allow for a name. The
    // two keys differ in their last character only, so simply cutting them would give both pages
    // the same file.
    const std::string cursor(600, 'Q');
    const std::string first = "https://graph.facebook.com/1234/photos?limit=12&after=" + cursor + "A";
    const std::string second = "https://graph.facebook.com/1234/photos?limit=12&after=" + cursor + "B";
    CCText a, again, b;
    CCFBApi::URLCacheFile(a, first.c_str());
    // The same key is named twice because a name that changed from call to call would make a saved
    // reply impossible to find again.
    CCFBApi::URLCacheFile(again, first.c_str());
    CCFBApi::URLCacheFile(b, second.c_str());
    EXPECT_STREQ(a.get(), again.get());
    EXPECT_STRNE(a.get(), b.get()) << "keys that differ only past the cut still get their own files";
    // The 255 limit holds for a single path segment, so the folder part is taken off before
    // measuring.
    const std::string name = std::string(a.get()).substr(strlen("cache/api/"));
    EXPECT_LE(name.size(), 255u);
    // Shortening must keep the readable start of the key and the .txt ending; only the far end of
    // the cursor gives way to the hash.
    EXPECT_EQ(0u, name.find("1234.photos.limit.12.after.QQQ"));
    EXPECT_EQ(".txt", name.substr(name.size() - 4));
}

TEST(FBApiTexts, TokensAreBlankedInBodiesAndRedactedInPrintedAddresses)
{
    struct Case
    {
        const char *text;
        const char *blanked;
        const char *redacted;
    };
    const Case cases[] = {
        {"https://h/x?access_token=ABC&limit=1", "https://h/x?access_token=&limit=1", "https://h/x?access_token=<redacted>&limit=1"},
        {"{\"next\":\"https:\\/\\/h\\/1?access_token=ABC\\u0026until=5\"}", "{\"next\":\"https:\\/\\/h\\/1?access_token=\\u0026until=5\"}",
         "{\"next\":\"https:\\/\\/h\\/1?access_token=<redacted>\\u0026until=5\"}"},
        {"{\"access_token\" : \"XYZ\\\"Q\", \"b\":1}", "{\"access_token\" : \"\", \"b\":1}", "{\"access_token\" : \"<redacted>\", \"b\":1}"},
        {"a=1&access_token=T1&access_token=T2", "a=1&access_token=&access_token=", "a=1&access_token=<redacted>&access_token=<redacted>"},
        {"no token here", "no token here", "no token here"},
    };
    for (const Case &c : cases)
    {
        CCText blanked, redacted;
        CCFBApi::BlankAccessTokens(blanked, c.text);
        CCFBApi::Redacted(redacted, c.text);
        EXPECT_STREQ(c.blanked, blanked.get()) << c.text;
        EXPECT_STREQ(c.redacted, redacted.get()) << c.text;
    }
}

TEST(FBApiLogin, TheLoginAddressAndTheSuccessRedirect)
{
    // The address below is compared in full against the default settings, so a service loaded by
    // an earlier test must be gone.
    CCFBApi::ResetSettings();
    EXPECT_STREQ("https://www.facebook.com/dialog/oauth?client_id=000000000000000&redirect_uri="
                 "https://www.facebook.com/connect/login_success.html&type=user_agent&display=popup"
                 "&scope=user_photos,friends_photos,",
                 CCFBApi::GetLoginURL().get());

    const std::string success = CCFBApi::Settings().loginSuccessURL.get();
    struct Case
    {
        std::string url;
        bool isSuccess;
        const char *token; // the token afterwards
    };
    // The rows run in order and share one token, so each expected token depends on the rows before
    // it. The bare success address counts as a success but leaves BBB in place. The dialog row
    // carries the success address only in its query, so finding it somewhere in the text is not
    // enough. The last row has an empty token, and that one is taken over.
    const Case cases[] = {
        {success + "#access_token=AAA&expires_in=0", true, "AAA"},
        {success + "#access_token=BBB", true, "BBB"},
        {success, true, "BBB"},
        {"https://www.facebook.com/dialog/oauth?next=" + success + "#access_token=EVIL", false, "BBB"},
        {"https://www.facebook.com/login.php", false, "BBB"},
        {success + "#access_token=&expires_in=0", true, ""},
    };
    CCFBApi::SetAccessToken("");
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.isSuccess, CCFBApi::ProcessLoginURL(c.url.c_str())) << c.url;
        EXPECT_STREQ(c.token, CCFBApi::accessToken.get()) << c.url;
    }
    // The token is static and would otherwise stay set for whichever test runs next.
    CCFBApi::SetAccessToken("");
}

TEST_F(FBApiTest, ARequestBuildsItsAddressCachesTheReplyWithoutTheTokenAndTheCacheAnswersNextTime)
{
    // The reply carries the token in its own paging link, as a way for it to reach the disk. The
    // checks on the stored file below look for exactly that.
    replies.insert("/1234/photos",
                   FixtureResponse::text("{\"data\":[{\"id\":\"1\"}],\"paging\":{\"next\":\"" + graph->base() +
                                         "/1234/photos?access_token=SECRET&limit=12&until=99\"}}"));
    CCFBApi::SetAccessToken("SECRET");
    CCFBApi::Request(new RecordingURLCallback(results, "page"), pageOfTwelve("1234/photos", 2, false));
    // The answer arrives on a later frame, so the test runs frames until the callback has noted
    // it.
    ASSERT_TRUE(framesUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(CCURLRequest::Succeeded, results[0].state);
    // Comparing the whole list checks the address and also that exactly one request was sent.
    EXPECT_EQ(QStringList{"/1234/photos?access_token=SECRET&limit=12"}, graph->targets());

    // The file is named after the request's path and limit, not after the paging link inside the
    // reply.
    const QByteArray stored = cacheFile("cache/api/1234.photos.12.txt");
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains("SECRET")) << stored.constData();
    EXPECT_TRUE(stored.contains("access_token=&limit=12&until=99"));
    // A zero byte is stored after the reply. Tests that put a reply into the cache by hand add the
    // same byte to match.
    EXPECT_TRUE(stored.endsWith(QByteArray(1, '\0')));

    // From now on the cache answers, on a later frame, without the network.
    results.clear();
    CCFBApi::Request(new RecordingURLCallback(results, "again"), pageOfTwelve("1234/photos", 0, false));
    // Even a cached reply must not come from inside the call, so the caller has returned from
    // Request before its callback runs.
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(framesUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(CCURLRequest::Cached, results[0].state);
    // The one entry is the first request of this test; the cached answer has added none.
    EXPECT_EQ(1, graph->log.size());

    // A forced refresh goes to the network all the same.
    CCFBApi::Request(new RecordingURLCallback(results, "forced"), pageOfTwelve("1234/photos", 0, true));
    // The results are not cleared this time, so the forced answer is the second one, at index 1,
    // and the server log grows to two.
    ASSERT_TRUE(framesUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(CCURLRequest::Succeeded, results[1].state);
    EXPECT_EQ(2, graph->log.size());
}

TEST_F(FBApiTest, APagingLinkIsFetchedWithTheCurrentTokenAndCachedUnderItsOwnName)
{
    CCFBApi::SetAccessToken("NEW");
    // The link still carries the token of an earlier session. The client has to take OLD out and
    // append NEW at the end, which is why the order of the parameters in the expected target
    // differs from the link.
    const QByteArray next = graph->base() + "/1234/photos?access_token=OLD&limit=12&until=99";
    CCFBApi::RequestURL(new RecordingURLCallback(results, "next"), next.constData(), 0, false, 0.0f);
    ASSERT_TRUE(framesUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(CCURLRequest::Succeeded, results[0].state);
    EXPECT_EQ(QStringList{"/1234/photos?limit=12&until=99&access_token=NEW"}, graph->targets());
    // The name holds no token, so the same page is found again after a new login.
    EXPECT_FALSE(cacheFile("cache/api/1234.photos.limit.12.until.99.txt").isEmpty());

    // A link to anywhere but the Graph host never gets the token.
    const QByteArray foreign = pictures->base() + "/1234/photos?limit=12&until=5";
    CCFBApi::RequestURL(new RecordingURLCallback(results, "foreign"), foreign.constData(), 0, false, 0.0f);
    ASSERT_EQ(2u, results.size()) << "answered at once";
    EXPECT_EQ(CCURLRequest::Failed, results[1].state);
    // Frames go on for a while so that a request sent with a delay would still show up in the log.
    framesFor(300);
    EXPECT_TRUE(pictures->log.isEmpty());
}

TEST_F(FBApiTest, WithoutATokenOnlyTheCacheAnswersAndNothingReachesTheNetwork)
{
    ASSERT_TRUE(scratch.write("cache/api/me.txt", QByteArray("{\"id\":\"1\",\"name\":\"Ann\"}") + QByteArray(1, '\0')));
    // Only "me" is in the cache. Although it is asked first, its answer comes second: a hit waits
    // for a later frame, while a miss without a token fails inside the call.
    CCFBApi::Request(new RecordingURLCallback(results, "me"), "me", 2);
    CCFBApi::Request(new RecordingURLCallback(results, "friends"), "me/friends", 0);
    ASSERT_EQ(1u, results.size()) << "the offline answer comes at once";
    EXPECT_EQ("friends", results[0].name);
    EXPECT_EQ(CCURLRequest::Failed, results[0].state);

    ASSERT_TRUE(framesUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(CCURLRequest::Cached, results[1].state);
    // The JSON has 23 characters and the stored zero byte makes 24. The length must be given,
    // since a std::string built from the literal alone would stop at the zero.
    EXPECT_EQ(std::string("{\"id\":\"1\",\"name\":\"Ann\"}\0", 24), results[1].data);

    Receiver receiver;
    CCFBApi::RequestProfilePhoto(&receiver, "1", 0);
    CCFBApi::RequestPhotoURL(&receiver, "2", (pictures->base() + "/p.jpg").constData(), true, 0, false);
    // Neither picture has a file in the cache, so without a token both requests are answered
    // inside the call.
    ASSERT_EQ(2u, receiver.answers.size());
    EXPECT_EQ(CCURLRequest::Failed, receiver.answers[0].state);
    EXPECT_EQ(CCURLRequest::Failed, receiver.answers[1].state);
    framesFor(200);
    EXPECT_TRUE(graph->log.isEmpty());
    EXPECT_TRUE(pictures->log.isEmpty());
    // The reply in cache/api/me.txt is the only cache file this test wrote, and it is enough to
    // count as a remembered login.
    EXPECT_TRUE(CCFBApi::HasCachedLogin());
}

TEST_F(FBApiTest, ServiceErrorsAndGarbledBodiesAreRejectedAndNeverReplaceAGoodCacheFile)
{
    // This file is put in place before each bad reply and must be there byte for byte afterwards.
    const QByteArray good = QByteArray("{\"data\":[{\"id\":\"good\"}]}") + QByteArray(1, '\0');
    struct Case
    {
        const char *path;
        QByteArray body;
        int status;
    };
    // What is wrong in each row is the body, so it has to be read to be turned down. The last one
    // is well-formed JSON, but its top level is a list where the client wants an object.
    const Case cases[] = {
        {"/expired/photos", "{\"error\":{\"type\":\"OAuthException\",\"message\":\"expired\"}}", 200},
        {"/false/photos", "false", 200},
        {"/portal/photos", "<html>Sign in to the Wi-Fi</html>", 200},
        {"/empty/photos", "", 200},
        {"/cut/photos", "{\"data\":[{\"id\":\"1\",\"pic", 200},
        {"/list/photos", "[{\"id\":\"1\"}]", 200},
    };
    CCFBApi::SetAccessToken("T");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.path);
        results.clear();
        // The server's keys start with a slash and request paths do not: "/expired/photos" is
        // requested as "expired/photos" and cached as cache/api/expired.photos.txt.
        const QByteArray path = QByteArray(c.path).mid(1);
        CCText file;
        CCFBApi::APICacheFile(file, path.constData(), -1, -1);
        ASSERT_TRUE(scratch.write(file.get(), good));
        replies.insert(c.path, FixtureResponse::text(c.body));
        // Without the forced refresh the good file would answer, and the bad reply would never be
        // fetched.
        CCFBApi::Request(new RecordingURLCallback(results, "forced"), forced(path.constData(), 1));
        ASSERT_TRUE(framesUntil([&] { return results.size() == 1; }));
        EXPECT_EQ(CCURLRequest::Rejected, results[0].state);
        EXPECT_EQ(good, cacheFile(file.get()));
    }
}

TEST_F(FBApiTest, ACachedErrorOrADamagedFileIsACacheMiss)
{
    // These files look like ordinary cache entries, closing zero included, so only their content
    // can make them a miss.
    ASSERT_TRUE(scratch.write("cache/api/me.txt", QByteArray("{\"error\":{\"type\":\"OAuthException\"}}") + QByteArray(1, '\0')));
    ASSERT_TRUE(scratch.write("cache/api/me.friends.txt", QByteArray("false") + QByteArray(1, '\0')));
    // A file cut short is no answer either.
    ASSERT_TRUE(scratch.write("cache/api/me.albums.txt", QByteArray("{\"data\":[{\"id\":\"2") + QByteArray(1, '\0')));
    CCFBApi::Request(new RecordingURLCallback(results, "offline"), "me/friends", 0);
    CCFBApi::Request(new RecordingURLCallback(results, "offline"), "me/albums", 0);
    // There is no token yet, so a miss has to fail inside the call. Had either file been accepted,
    // its answer would have come as Cached on a later frame.
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(CCURLRequest::Failed, results[0].state);
    EXPECT_EQ(CCURLRequest::Failed, results[1].state);
    results.clear();

    CCFBApi::SetAccessToken("T");
    CCFBApi::Request(new RecordingURLCallback(results, "online"), "me", 0);
    ASSERT_TRUE(framesUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(CCURLRequest::Succeeded, results[0].state);
    // The request is not forced, so reaching the server shows that the cached error was passed
    // over. With no limit set, the address has none either.
    EXPECT_EQ(QStringList{"/me?access_token=T"}, graph->targets());
    // The server's default reply has taken the place of the cached error.
    EXPECT_TRUE(cacheFile("cache/api/me.txt").startsWith("{\"data\":[]"));
}

TEST_F(FBApiTest, AProfilePictureFollowsTheLocationOfItsRedirectToAnotherHost)
{
    CCFBApi::SetAccessToken("T");
    Receiver receiver;
    CCFBApi::RequestProfilePhoto(&receiver, "42", 1);
    ASSERT_TRUE(framesUntil([&] { return receiver.answers.size() == 1; }));
    EXPECT_EQ(CCURLRequest::Succeeded, receiver.answers[0].state);
    EXPECT_EQ("cache/photos/42.jpg", receiver.answers[0].file);
    EXPECT_EQ(QStringList{"/42/picture?access_token=T"}, graph->targets());
    // The picture comes in two steps, and only the first, to Graph, carries the token. The address
    // on the other host is requested exactly as the redirect gave it.
    EXPECT_EQ(QStringList{"/pictures/42.jpg"}, pictures->targets());
    // Pictures are stored with a zero byte after them too, so the file is one byte longer than the
    // picture.
    EXPECT_EQ(jpeg() + QByteArray(1, '\0'), cacheFile("cache/photos/42.jpg"));

    // Next time the file answers at once.
    CCFBApi::RequestProfilePhoto(&receiver, "42", 1);
    ASSERT_EQ(2u, receiver.answers.size());
    // Cached pictures differ from cached replies here: the answer comes inside the call, with no
    // frame run in between.
    EXPECT_EQ(CCURLRequest::Cached, receiver.answers[1].state);
}

TEST_F(FBApiTest, APictureAddressKeepsItsScheme)
{
    CCFBApi::SetAccessToken("T");
    // No picture is served at this address. The test needs only the request for it, to see that
    // https and the port survive the redirect.
    replies.insert("/7/picture", FixtureResponse::redirect("https://127.0.0.2:1/secure/7.jpg"));
    Receiver receiver;
    CCFBApi::RequestProfilePhoto(&receiver, "7", 1);
    std::string followed;
    // The running requests are searched every time the condition is tried, because a failed one
    // may leave the list soon, and its address is copied for the same reason. An answer to the
    // receiver also ends the wait; if the request was missed, followed stays empty and the last
    // check fails.
    ASSERT_TRUE(framesUntil([&] {
        for (CCURLRequest *request : urls()->currentRequests)
        {
            if (CCText::Contains(request->url.get(), "secure"))
            {
                followed = request->url.get();
            }
        }
        return !followed.empty() || !receiver.answers.empty();
    }));
    EXPECT_EQ("https://127.0.0.2:1/secure/7.jpg", followed);
}

TEST_F(FBApiTest, OnlyARealPictureIsSaved)
{
    CCFBApi::SetAccessToken("T");
    // A GIF is turned down even with a matching picture type, so a type that starts with image/ is
    // not enough.
    FixtureResponse gif = FixtureResponse::text("GIF89a", "image/gif");
    FixtureResponse portal = FixtureResponse::text("<html>Sign in to the Wi-Fi</html>", "text/html");
    FixtureResponse empty = FixtureResponse::text("", "image/jpeg");
    FixtureResponse untyped;
    untyped.body = "bytes";
    // Labelled as a picture, but not one: a garbled body, or one cut before its size.
    FixtureResponse garbled = FixtureResponse::text("JPEG and then some", "image/jpeg");
    FixtureResponse cut = FixtureResponse::text(jpeg().left(12), "image/jpeg");
    // The body is a complete picture, so the 404 status is the only reason left for this one to
    // fail.
    FixtureResponse missing = FixtureResponse::text(jpeg(), "image/jpeg");
    missing.status = 404;
    missing.reason = "Not Found";
    struct Case
    {
        const char *id;
        FixtureResponse response;
        int state;
    };
    // Rejected stands for a reply that arrived but had unusable content, Failed for one whose
    // status was already an error.
    const Case cases[] = {
        {"gif", gif, CCURLRequest::Rejected},         {"portal", portal, CCURLRequest::Rejected},
        {"empty", empty, CCURLRequest::Rejected},     {"untyped", untyped, CCURLRequest::Rejected},
        {"garbled", garbled, CCURLRequest::Rejected}, {"cut", cut, CCURLRequest::Rejected},
        {"missing", missing, CCURLRequest::Failed},
    };
    for (const Case &c : cases)
    {
        pictureReplies.insert(QByteArray("/") + c.id, c.response);
    }
    Receiver receiver;
    for (const Case &c : cases)
    {
        CCFBApi::RequestPhotoURL(&receiver, c.id, (pictures->base() + "/" + c.id).constData(), false, 1, false);
    }
    // The profile picture's redirect leads to the placeholder too.
    replies.insert("/nobody/picture", FixtureResponse::redirect(pictures->base() + "/gif"));
    CCFBApi::RequestProfilePhoto(&receiver, "nobody", 1);
    // Seven pictures from the table and the profile picture make eight. They may finish in any
    // order, so the loop below matches answers to rows by id.
    ASSERT_TRUE(framesUntil([&] { return receiver.answers.size() == 8; }));
    for (const auto &answer : receiver.answers)
    {
        // The id "nobody" is not in the table and keeps this default: its redirect ends at the
        // GIF, which is rejected.
        int expected = CCURLRequest::Rejected;
        for (const Case &c : cases)
        {
            if (answer.id == c.id)
            {
                expected = c.state;
            }
        }
        EXPECT_EQ(expected, answer.state) << answer.id;
        // Each answer names the file the picture would have had; it must not exist after a
        // refusal.
        EXPECT_FALSE(QFileInfo::exists(scratch.path() + "/" + QString::fromStdString(answer.file))) << answer.file;
    }
}

TEST_F(FBApiTest, ADamagedCachedPictureIsRemovedAndFetchedAgain)
{
    // The damage is an empty file, a long one with no picture in it, and the first 12 bytes of a
    // real one. Neither the presence of a file nor its size is therefore enough to accept it.
    const QByteArray damage[] = {QByteArray(), QByteArray(3000, '\x5a'), jpeg().left(12)};
    Receiver receiver;
    int n = 0;
    for (const QByteArray &bytes : damage)
    {
        // The trace must come before n is raised, so that it shows the same number as the id.
        // Every round has its own id, which keeps files and replies of different rounds apart.
        SCOPED_TRACE(n);
        const QByteArray id = "damaged" + QByteArray::number(n++);
        const QString file = "cache/photos/" + QString::fromLatin1(id) + ".jpg";
        pictureReplies.insert("/" + id, FixtureResponse::text(jpeg(), "image/jpeg"));
        const QByteArray url = pictures->base() + "/" + id;

        // Offline the damaged file goes, and the tile hears of a failure.
        ASSERT_TRUE(scratch.write(file, bytes));
        CCFBApi::SetAccessToken("");
        receiver.answers.clear();
        CCFBApi::RequestPhotoURL(&receiver, id.constData(), url.constData(), false, 1, false);
        // The removal must not wait for a replacement: there is no token, so nothing can be
        // fetched.
        ASSERT_EQ(1u, receiver.answers.size());
        EXPECT_EQ(CCURLRequest::Failed, receiver.answers[0].state);
        EXPECT_FALSE(QFileInfo::exists(scratch.path() + "/" + file));

        // Online it is downloaded again.
        ASSERT_TRUE(scratch.write(file, bytes));
        CCFBApi::SetAccessToken("T");
        // Cleared so that the count below refers to this download and not to the failure before
        // it.
        receiver.answers.clear();
        CCFBApi::RequestPhotoURL(&receiver, id.constData(), url.constData(), false, 1, false);
        ASSERT_TRUE(framesUntil([&] { return receiver.answers.size() == 1; }));
        EXPECT_EQ(CCURLRequest::Succeeded, receiver.answers[0].state);
        EXPECT_EQ(jpeg() + QByteArray(1, '\0'), cacheFile(file));
    }
}

TEST_F(FBApiTest, AReceiverThatIsGoneGetsNothing)
{
    CCFBApi::SetAccessToken("T");
    // The lambda is called on the spot, so that the delay can be set before the response goes into
    // the map. The 300 ms leave time to delete the receiver while the reply is still outstanding.
    pictureReplies.insert("/slow", [] {
        FixtureResponse response = FixtureResponse::text("JPEG", "image/jpeg");
        response.delayMs = 300;
        return response;
    }());
    Receiver *receiver = new Receiver();
    CCFBApi::RequestPhotoURL(receiver, "slow", (pictures->base() + "/slow").constData(), false, 0, false);
    // Once the server has logged the request, the download is under way, and deleting the receiver
    // hits the case in question.
    ASSERT_TRUE(framesUntil([&] { return pictures->log.size() == 1; }));
    delete receiver;
    // The download may be dropped or run to its end; either way it has to leave the list without
    // touching the deleted receiver.
    ASSERT_TRUE(framesUntil([&] { return urls()->currentRequests.length == 0; }));
}

TEST_F(FBApiTest, ACachedPictureIsDeliveredAtOnceOrOnALaterFrame)
{
    // Written without the closing zero byte, the file is still accepted. No token is set either: a
    // cached picture needs no login.
    ASSERT_TRUE(scratch.write("cache/photos/9_thumb.jpg", jpeg()));
    Receiver receiver;
    CCFBApi::RequestPhotoURL(&receiver, "9", "http://127.0.0.2/9", true, 0, false);
    ASSERT_EQ(1u, receiver.answers.size());
    EXPECT_EQ(CCURLRequest::Cached, receiver.answers[0].state);

    // The last argument chooses a later frame over an answer inside the call, and the true before
    // the priority selects the _thumb file.
    CCFBApi::RequestPhotoURL(&receiver, "9", "http://127.0.0.2/9", true, 0, true);
    EXPECT_EQ(1u, receiver.answers.size());
    ASSERT_TRUE(framesUntil([&] { return receiver.answers.size() == 2; }));
    EXPECT_EQ(CCURLRequest::Cached, receiver.answers[1].state);
    EXPECT_EQ("cache/photos/9_thumb.jpg", receiver.answers[1].file);

    // A receiver deleted before its turn is skipped.
    Receiver *gone = new Receiver();
    CCFBApi::RequestPhotoURL(gone, "9", "http://127.0.0.2/9", true, 0, true);
    delete gone;
    framesFor(200, 0.4);
    // The waiting job must leave the engine's list even though its receiver is gone, not stay
    // there for good.
    EXPECT_EQ(0, engine->engineJobs.length);
}

TEST_F(FBApiTest, LogoutForgetsTheTokenTheRememberedLoginAndTheOwnProfileAndStopsDownloads)
{
    CCFBApi::SetAccessToken("T");
    // The first three files belong to the user who was logged in and have to go; the other two are
    // checked below as kept.
    for (const char *file : {"cache/fb.login", "cache/api/me.txt", "cache/api/me.friends.txt", "cache/api/1234.photos.12.txt",
                             "cache/photos/1.jpg"})
    {
        ASSERT_TRUE(scratch.write(file, "x"));
    }
    // The delay keeps this request in flight when Logout is called, while the second one is still
    // waiting for its turn. Both stages of a download are covered that way.
    replies.insert("/me/albums", [] {
        FixtureResponse response = FixtureResponse::text("{}");
        response.delayMs = 300;
        return response;
    }());
    CCFBApi::Request(new RecordingURLCallback(results, "albums"), forced("me/albums", 0));
    CCFBApi::Request(new RecordingURLCallback(results, "queued"), forced("me/photos", 0));
    ASSERT_TRUE(framesUntil([&] { return graph->log.size() == 1; }));

    CCFBApi::Logout();
    EXPECT_FALSE(CCFBApi::HasAccessToken());
    EXPECT_EQ(0, urls()->queuedCount());
    for (const char *file : {"cache/fb.login", "cache/api/me.txt", "cache/api/me.friends.txt"})
    {
        EXPECT_FALSE(QFileInfo::exists(scratch.path() + "/" + file)) << file;
    }
    for (const char *file : {"cache/api/1234.photos.12.txt", "cache/photos/1.jpg"})
    {
        EXPECT_TRUE(QFileInfo::exists(scratch.path() + "/" + file)) << file;
    }
    EXPECT_FALSE(CCFBApi::HasCachedLogin());
    // This is well past the 300 ms delay, so a late reply, or the queued request being sent after
    // all, would be noticed.
    framesFor(600);
    // Stopped requests end silently: neither callback runs, not even with a failure.
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(1, graph->log.size());
}

TEST_F(FBApiTest, OneLoginAtATimeAndItsCallbackRunsOnceTheBrowserHasClosed)
{
    // Counts its runs in a variable of the test. The two counters live on the stack, so the code
    // that runs them must not delete them.
    struct Counter : CCLambdaCallback
    {
        explicit Counter(int &runs) : runs(runs) {}
        void run() override { runs++; }
        int &runs;
    };
    int first = 0, second = 0;
    Counter firstCallback(first), secondCallback(second);
    CCFBApi::LaunchBrowser(&firstCallback);
    // The first login is still open, so this call is dropped: one native job remains, and the
    // second counter stays at 0 further down.
    CCFBApi::LaunchBrowser(&secondCallback);
    EXPECT_TRUE(engine->skipRender);
    EXPECT_EQ(1, engine->nativeJobs.length);

    // There is no window in this test: the login ends at once, without a token.
    ASSERT_TRUE(framesUntil([&] { return first == 1; }, 5000));
    // More frames after the first run would reveal a callback that runs twice, or the second one
    // being started late.
    framesFor(100);
    EXPECT_EQ(1, first);
    EXPECT_EQ(0, second);
    EXPECT_FALSE(engine->skipRender);
    // With the pointer cleared, the next LaunchBrowser below is accepted again.
    EXPECT_EQ(nullptr, CCFBApi::browserCallback);
    EXPECT_EQ(0, urls()->domainTimeouts.length) << "no token, no pacing";

    // With a token the service's requests are paced from then on.
    CCFBApi::LaunchBrowser(&secondCallback);
    // Setting the token while the login is open takes the place of what a real browser session
    // would bring; the login then ends with a token present.
    CCFBApi::SetAccessToken("T");
    ASSERT_TRUE(framesUntil([&] { return second == 1; }, 5000));
    ASSERT_EQ(1, urls()->domainTimeouts.length);
    EXPECT_STREQ(CCFBApi::Settings().serviceDomain.get(), urls()->domainTimeouts.items[0]->domain.get());
    EXPECT_FLOAT_EQ(1.0f, urls()->domainTimeouts.items[0]->timeout);

    // The engine's host set-up forgets a login left half-way by an earlier engine.
    CCFBApi::browserCallback = &firstCallback;
    engine->setupNativeThread();
    EXPECT_EQ(nullptr, CCFBApi::browserCallback);
}

TEST(FBApiSettings, TheSettingsFileOverridesDefaultsAndMalformedValuesKeepThem)
{
    ScratchFolder scratch;
    CCFileManager::SetRootOverride(qPrintable(scratch.path()));
    // The guard runs even when an ASSERT leaves the test early. It is declared after the scratch
    // folder and so runs before that folder is removed.
    ScopeExit reset([] {
        CCFBApi::ResetSettings();
        CCFileManager::SetRootOverride(nullptr);
    });

    CCFBApi::LoadSettings();
    EXPECT_STREQ("https://graph.facebook.com/", CCFBApi::Settings().graphURL.get()) << "no file: the defaults";

    ASSERT_TRUE(scratch.write("settings.ini", "[service]\n"
                                              "oauthDialogURL=http://127.0.0.1:8080/dialog/oauth\n"
                                              "loginSuccessURL=http://127.0.0.1:8080/connect/login_success.html\n"
                                              "graphURL=http://127.0.0.1:8081/\n"
                                              "serviceDomain=127.0.0.1\n"
                                              "clientID=123456789012345\n"
                                              "scope=user_photos,friends_photos,\n"));
    CCFBApi::LoadSettings();
    const CCFBSettings &s = CCFBApi::Settings();
    EXPECT_STREQ("http://127.0.0.1:8080/dialog/oauth", s.oauthDialogURL.get());
    EXPECT_STREQ("http://127.0.0.1:8080/connect/login_success.html", s.loginSuccessURL.get());
    EXPECT_STREQ("http://127.0.0.1:8081/", s.graphURL.get());
    EXPECT_STREQ("127.0.0.1", s.serviceDomain.get());
    EXPECT_STREQ("123456789012345", s.clientID.get());
    EXPECT_STREQ("user_photos,friends_photos,", s.scope.get());

    struct Case
    {
        const char *line;
        const char *key;
    };
    const Case malformed[] = {
        {"graphURL=ftp://127.0.0.1/", "graphURL"},
        {"graphURL=http://127.0.0.1:8081", "graphURL"},
        {"oauthDialogURL=/dialog/oauth", "oauthDialogURL"},
        {"loginSuccessURL=javascript:alert(1)", "loginSuccessURL"},
        {"clientID=12345", "clientID"},
        {"clientID=12345678901234x", "clientID"},
        {"scope=user_photos&redirect_uri=http://evil", "scope"},
        {"serviceDomain=example.org", "serviceDomain"},
        {"serviceDomain=https://facebook.com/", "serviceDomain"},
    };
    // Finds a setting by its name in the file. Any name not listed ends up at serviceDomain, so a
    // new key in the table needs its own line here. The text is returned as a copy, because the
    // next load may replace it.
    auto field = [](const std::string &key) -> std::string {
        const CCFBSettings &now = CCFBApi::Settings();
        const CCText &value = key == "graphURL"          ? now.graphURL
                              : key == "oauthDialogURL"  ? now.oauthDialogURL
                              : key == "loginSuccessURL" ? now.loginSuccessURL
                              : key == "clientID"        ? now.clientID
                              : key == "scope"           ? now.scope
                                                         : now.serviceDomain;
        return value.get();
    };
    for (const Case &c : malformed)
    {
        CCFBApi::ResetSettings();
        // The default is noted after the reset and before the load, so the check does not depend
        // on what the row before left behind.
        const std::string expected = field(c.key);
        ASSERT_TRUE(scratch.write("settings.ini", QByteArray("[service]\n") + c.line + "\n"));
        CCFBApi::LoadSettings();
        EXPECT_EQ(expected, field(c.key)) << c.line;
    }
}

TEST(FBApiSettings, TheInactivityTimeOutIsWholeSecondsAndAMalformedValueKeepsTheDefault)
{
    ScratchFolder scratch;
    CCFileManager::SetRootOverride(qPrintable(scratch.path()));
    ScopeExit reset([] {
        CCFBApi::ResetSettings();
        CCFileManager::SetRootOverride(nullptr);
    });
    struct Case
    {
        const char *value;
        int seconds;
    };
    // 5 and 3600 are accepted, while 0 and 3601 fall outside the range and give the default of 60.
    // "2.5" and "5s" are refused as a whole, not read as 2 or 5.
    const Case cases[] = {{"5", 5}, {"3600", 3600}, {"0", 60}, {"3601", 60}, {"-2", 60}, {"2.5", 60}, {"5s", 60}, {"", 60}};
    for (const Case &c : cases)
    {
        ASSERT_TRUE(scratch.write("settings.ini", QByteArray("[network]\ninactivityTimeout=") + c.value + "\n"));
        // There is no reset between the rows: "0" comes after 3600 and still has to give 60, so
        // the load itself must go back to the default.
        CCFBApi::LoadSettings();
        EXPECT_EQ(c.seconds, CCFBApi::Settings().inactivityTimeout) << c.value;
    }
}
