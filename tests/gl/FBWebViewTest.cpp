// The login web view: the remembered login filled in, the token handed over, every way a login fails.
#include "CCEngine.h"
#include "CCFBWebView.h"
#include "CCGLView.h"
#include "CCMainWindow.h"
#include "FixtureServer.h"
#include "TestSupport.h"
#include "WebPageDriver.h"
#include "Tools/CCDeviceCredentialStore.h"
#include "Tools/CCDeviceURLManager.h"
#include "Tools/CCURLManager.h"
#include "Tools/CCFBApi.h"
#include "Tools/CCFileManager.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Used both as what a test types or stores and as what the login handler accepts, so a login
// succeeds only with this exact address.
const QByteArray demoEmail = "ann@example.com";
// An apostrophe, double quotes, a backslash and spaces: characters that would break a script
// literal put together by hand, or a form body decoded wrongly. A test that gets this password
// through the page has shown that both the quoting and the decoding hold.
const QByteArray demoPassword = "it's a \\ \"secret\"";

// The service's login pages, as small as they can be while behaving like the real ones.
class LoginSite
{
public:
    // The lambda only keeps the pointer to this site. password, brokenImage and extra are read
    // when a request is answered, so a test may change them after the server has started, and the
    // next page shows the change.
    LoginSite() : server([this](const FixtureRequest &request) { return answer(request); }) {}

    FixtureResponse answer(const FixtureRequest &request)
    {
        // The query is cut off before the comparisons, so parameters added to the dialog address
        // don't change which page is served.
        const QByteArray path = request.target.split('?').first();
        if (path == "/dialog/oauth")
        {
            return form("");
        }
        if (path == "/login")
        {
            // The body is form-encoded, where a space arrives as a plus and a real plus as %2B.
            // The pluses must therefore be replaced before the percent escapes are decoded, or a
            // typed plus would turn into a space too. For example, "it%27s+a" becomes "it%27s a"
            // and then "it's a". FullyEncoded keeps the escapes in place, so that the one decoding
            // step is the explicit one on the next lines.
            const QUrlQuery fields(QString::fromUtf8(request.body).replace('+', ' '));
            const QByteArray email = QUrl::fromPercentEncoding(fields.queryItemValue("email", QUrl::FullyEncoded).toUtf8()).toUtf8();
            const QByteArray pass = QUrl::fromPercentEncoding(fields.queryItemValue("pass", QUrl::FullyEncoded).toUtf8()).toUtf8();
            if (email == demoEmail && pass == password)
            {
                // Status 303 makes the browser follow the posted form with a GET. The token sits
                // in the fragment, which a browser keeps to itself and doesn't send to the server,
                // so it can be had only from the address the view is sent to.
                return FixtureResponse::redirect(server.base() + "/connect/login_success.html#access_token=TOKEN42&expires_in=3600",
                                                 303);
            }
            // A refused login is still an ordinary page with status 200: no request has failed, so
            // the view has no reason to close. The element with the id "error" is what the test
            // looks for.
            return form("<p id=error>Wrong e-mail or password</p>");
        }
        if (path == "/deny")
        {
            // The success address again, but with a reason in the query and no token in a
            // fragment: a login that is over without having succeeded.
            return FixtureResponse::redirect(server.base() + "/connect/login_success.html?error_reason=user_denied", 303);
        }
        if (path == "/connect/login_success.html")
        {
            // Served so that a view which did load the success page would get a good answer and
            // leave an entry in the server's log, which is where the tests look for it.
            return FixtureResponse::text("<html><head><title>Success</title></head><body>Success</body></html>", "text/html");
        }
        if (path == "/logo.png")
        {
            // The page around the picture still loads with status 200, so the picture is the one
            // thing that fails.
            if (brokenImage)
            {
                FixtureResponse missing = FixtureResponse::text("no such picture", "text/plain");
                missing.status = 404;
                missing.reason = "Not Found";
                return missing;
            }
            QImage logo(16, 16, QImage::Format_RGB32);
            logo.fill(Qt::blue);
            // The buffer writes straight into png, which holds the whole encoded picture once save
            // returns.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            logo.save(&buffer, "PNG");
            return FixtureResponse::text(png, "image/png");
        }
        if (path == "/frame-broken-image")
        {
            // The picture's path matches none of the branches here and gets the 404 at the end.
            // The frame's own document loads well.
            return FixtureResponse::text("<html><body><img src=/missing.png></body></html>", "text/html");
        }
        if (path == "/frame-login")
        {
            // A different token from that of the login form, so that a test can tell that it was
            // the frame which delivered it.
            return FixtureResponse::redirect(server.base() + "/connect/login_success.html#access_token=FRAMED7&expires_in=3600", 303);
        }
        if (path == "/ok.json")
        {
            return FixtureResponse::text("{}");
        }
        if (path == "/slow")
        {
            // Three seconds leave the request unanswered at the moment the page's script aborts
            // it.
            FixtureResponse slow = FixtureResponse::text("{}");
            slow.delayMs = 3000;
            return slow;
        }
        if (path == "/help")
        {
            // A page of the login host with neither an e-mail nor a password field, but with
            // something to type into.
            return FixtureResponse::text("<html><head><title>Help</title></head><body><textarea id=note></textarea></body></html>",
                                         "text/html");
        }
        if (path == "/recover")
        {
            // Has the e-mail field but no password field, so the two values can be seen to be
            // treated separately.
            return FixtureResponse::text("<html><head><title>Recover</title></head><body><input id=email value=''></body></html>",
                                         "text/html");
        }
        if (path == "/elsewhere")
        {
            // Both fields carry the ids of the login form. A view that went by the ids alone,
            // without looking at the host, would fill them in and read them.
            return FixtureResponse::text("<html><head><title>Elsewhere</title></head><body>"
                                         "<input id=email value=''><input id=pass value=''></body></html>",
                                         "text/html");
        }
        // Tests ask for paths such as "/missing.json" or "/missing.woff" on purpose to land here.
        // A new branch above must not start to answer them.
        FixtureResponse missing = FixtureResponse::text("not here", "text/plain");
        missing.status = 404;
        missing.reason = "Not Found";
        return missing;
    }

    FixtureResponse form(const QByteArray &message)
    {
        // The message and the test's extra markup stand before the form. The logo is part of every
        // login page, so one switch, brokenImage, is enough to give the page a failing request.
        // The ids of the fields, the button and the link are what the tests click and read.
        return FixtureResponse::text("<html><head><title>Log In</title></head><body>" + message + extra +
                                         "<img src=/logo.png>"
                                         "<form method=post action=/login>"
                                         "<input id=email name=email type=text>"
                                         "<input id=pass name=pass type=password>"
                                         "<button id=login type=submit>Log In</button></form>"
                                         "<a id=deny href=/deny>Don't allow</a></body></html>",
                                     "text/html");
    }

    QByteArray settingsFor(const QByteArray &dialogBase) const
    {
        // The dialog's base address is a parameter while the success address stays on this site's
        // own server. A test can so send the view to a dead port or a TLS server and leave the
        // rest of the settings as they are.
        const QByteArray domain = "127.0.0.1";
        return "[service]\noauthDialogURL=" + dialogBase + "/dialog/oauth\nloginSuccessURL=" + server.base() +
               "/connect/login_success.html\ngraphURL=" + server.base() + "/graph/\nserviceDomain=" + domain + "\n";
    }

    FixtureServer server;
    QByteArray password = demoPassword;
    bool brokenImage = false;
    // More of the login page: scripts, frames, styles.
    QByteArray extra;
};

// Gives each test a scratch root, a running login site and a plain window, without the engine.
// Members are destroyed in reverse order, so the window goes before the server and the folder. A
// view closes and deletes itself when the login ends, which is why tests hold it in a QPointer and
// take null to mean "over".
class FBWebViewTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The root has to be replaced first: the cache folders and settings.ini below belong in
        // the scratch folder, not in the user's own.
        CCFileManager::SetRootOverride(qPrintable(scratch.path()));
        CCFileManager::EnsureCacheFolders();
        useDialog(site.server.base());
        CCFBApi::SetAccessToken("");
        window.setWindowTitle("Glimmerbox");
        window.resize(480, 720);
        window.show();
    }
    void TearDown() override
    {
        // A view is left over when a test ends before the login does, or when an assertion fails.
        // It goes while the scratch root is still in force, so what it saves on closing stays
        // there. Deleting null does nothing.
        delete CCFBWebView::Current();
        CCFBApi::SetAccessToken("");
        CCFBApi::ResetSettings();
        CCFileManager::SetRootOverride(nullptr);
    }

    void useDialog(const QByteArray &dialogBase)
    {
        // A failed ASSERT returns from this helper only, not from the test that called it, and the
        // settings are then not loaded again.
        ASSERT_TRUE(scratch.write("settings.ini", site.settingsFor(dialogBase)));
        CCFBApi::LoadSettings();
    }

    CCFBWebView *open()
    {
        // The caller doesn't own the view for good: it may delete itself while events are
        // processed. Keep the result in a QPointer and check it after each wait.
        CCFBWebView *view = new CCFBWebView(&window);
        view->resizeChild(0, 0, window.width(), window.height());
        return view;
    }

    // These wrappers are static and public so that the hand-over test at the end, which has no
    // such fixture, can use them too.
    static QVariant evaluate(CCFBWebView *view, const QString &script) { return WebPageDriver::evaluate(view, script); }
    static bool pageReady(const QPointer<CCFBWebView> &view) { return WebPageDriver::pageReady(view); }
    static QString fieldValue(CCFBWebView *view, const char *id) { return WebPageDriver::fieldValue(view, id); }
    static void click(CCFBWebView *view, const char *id) { WebPageDriver::click(view, id); }
    static void type(CCFBWebView *view, const QString &text) { WebPageDriver::type(view, text); }

    ScratchFolder scratch;
    LoginSite site;
    QWidget window;
};
} // namespace

TEST(FBWebViewScript, ValuesBecomeStringLiteralsThatNothingCanEnd)
{
    EXPECT_EQ("\"ann\"", CCFBWebView::ScriptLiteral("ann"));
    // One of each character that could end the literal, the line or the script element around it:
    // both quotes, a backslash, a newline, a closing script tag and the line separator U+2028,
    // which older JavaScript takes for a line end.
    const QString literal = CCFBWebView::ScriptLiteral("a'b\"c\\d\ne</script>\u2028");
    // The first and last character are the literal's own quotes and are cut off before the search.
    // The backslash isn't in the list, since the escapes themselves are made with it.
    for (const QChar c : QString("'\"\n</>\u2028"))
    {
        EXPECT_FALSE(literal.mid(1, literal.size() - 2).contains(c)) << literal.toStdString();
    }
}

TEST_F(FBWebViewTest, TheRememberedLoginIsFilledInAndALegacyFileLosesItsPassword)
{
    // The legacy form has two lines, the address and then the password. The current form is the
    // address alone.
    ASSERT_TRUE(scratch.write("cache/fb.login", demoEmail + "\n" + demoPassword));
    site.password = demoPassword;
    QPointer<CCFBWebView> view = open();
    EXPECT_EQ(demoEmail, scratch.read("cache/fb.login")) << "the password leaves the file at once";
    ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
    ASSERT_TRUE(view != nullptr && !view->closed);
    EXPECT_EQ("Log In", window.windowTitle());
    // The file has already lost the password by now, so the value that reaches the field is the
    // one the view took from the file when it opened.
    ASSERT_TRUE(waitFor([&] { return fieldValue(view, "pass") == QString::fromUtf8(demoPassword); }, 10000));
    EXPECT_EQ(QString::fromUtf8(demoEmail), fieldValue(view, "email"));

    // The progress shows in the title while a page loads.
    view->setProgress(42);
    EXPECT_EQ("Log In (42%)", window.windowTitle());
    view->setProgress(0);
    EXPECT_EQ("Log In", window.windowTitle());
}

TEST_F(FBWebViewTest, ClickingTheLoginButtonHandsTheTokenOverAndRestoresTheTitle)
{
    QPointer<CCFBWebView> view = open();
    ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
    ASSERT_TRUE(view != nullptr && !view->closed);

    // Typed into the page: read back from it, and remembered when the view closes.
    click(view, "email");
    type(view, QString::fromUtf8(demoEmail));
    click(view, "pass");
    type(view, QString::fromUtf8(demoPassword));
    // Both values must have been read back before the button is clicked, because the page and its
    // fields go away with the login.
    ASSERT_TRUE(waitFor([&] { return view->email == QString::fromUtf8(demoEmail); }, 10000));
    ASSERT_TRUE(waitFor([&] { return view->password == QString::fromUtf8(demoPassword); }, 10000));

    QPointer<CCFBWebView> watched = view;
    click(view, "login");
    ASSERT_TRUE(waitFor([&] { return watched == nullptr; }, 30000)) << "the view closes itself and is deleted";
    EXPECT_STREQ("TOKEN42", CCFBApi::accessToken.get());
    EXPECT_EQ("Glimmerbox", window.windowTitle());
    EXPECT_EQ(demoEmail, scratch.read("cache/fb.login"));
    // Qt reports the current user's rights a second time as ReadUser and WriteUser, so these are
    // masked out. What remains must be exactly reading and writing for the owner; a right for the
    // group or for others would make the comparison fail.
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
              QFile::permissions(scratch.path() + "/cache/fb.login") & ~(QFileDevice::ReadUser | QFileDevice::WriteUser));
    // The success path is 27 characters long, so left(27) compares the path and ignores a query
    // behind it.
    for (const FixtureRequest &request : site.server.log)
    {
        EXPECT_NE("/connect/login_success.html", request.target.left(27)) << "the success page is recognised, not loaded";
    }
}

TEST_F(FBWebViewTest, WrongCredentialsKeepThePageOpen)
{
    QPointer<CCFBWebView> view = open();
    ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
    ASSERT_TRUE(view != nullptr && !view->closed);
    // The values are set by script, so this test doesn't depend on focus or key events.
    evaluate(view, "document.getElementById('email').value='ann@example.com';"
                   "document.getElementById('pass').value='wrong';");
    click(view, "login");
    // The second login page carries the error element, so finding it also shows that the form was
    // sent and answered. Until then the script gives false and the wait goes on.
    ASSERT_TRUE(waitFor([&] { return evaluate(view, "!!document.getElementById('error')").toBool(); }, 30000));
    EXPECT_FALSE(view->closed);
    EXPECT_FALSE(CCFBApi::HasAccessToken());
}

TEST_F(FBWebViewTest, LoginsThatEndWithoutATokenSayFailedToLogin)
{
    struct Case
    {
        const char *name;
        std::function<void(FBWebViewTest &, QPointer<CCFBWebView>)> act;
    };
    // Only the first case has to do something on the page. In the other two, loading it is enough
    // to end the login, and the loop below prepares them by name, so a renamed case must be
    // renamed there too.
    const Case cases[] = {
        {"don't allow", [](FBWebViewTest &test, QPointer<CCFBWebView> view) {
             ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
             ASSERT_TRUE(view != nullptr && !view->closed);
             test.click(view, "deny");
         }},
        {"failed image", [](FBWebViewTest &, QPointer<CCFBWebView>) {}},
        {"unreachable page", [](FBWebViewTest &, QPointer<CCFBWebView>) {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each round starts from a working site, the plain title and no token, or the result of
        // one case could pass for that of the next.
        site.brokenImage = false;
        window.setWindowTitle("Glimmerbox");
        CCFBApi::SetAccessToken("");
        if (std::string(c.name) == "unreachable page")
        {
            // A port where nothing listens.
            QTcpServer probe;
            // Port 0 lets the system choose a free port. Its number is read before the socket is
            // closed, as a closed one has none.
            probe.listen(QHostAddress::LocalHost, 0);
            const quint16 closed = probe.serverPort();
            probe.close();
            useDialog("http://127.0.0.1:" + QByteArray::number(closed));
        }
        else
        {
            useDialog(site.server.base());
        }
        if (std::string(c.name) == "failed image")
        {
            site.brokenImage = true;
        }
        QPointer<CCFBWebView> view = open();
        QPointer<CCFBWebView> watched = view;
        // An ASSERT that fails inside the lambda leaves only the lambda. The wait below still runs
        // and then shows whether the view has gone.
        c.act(*this, view);
        ASSERT_TRUE(waitFor([&] { return watched == nullptr; }, 30000));
        EXPECT_EQ("Failed to Login..", window.windowTitle());
        EXPECT_FALSE(CCFBApi::HasAccessToken());
    }
}

TEST_F(FBWebViewTest, AFailedRequestOfAnyFrameOrKindEndsTheLoginButOneThePageAbandonsDoesNot)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QByteArray nowhere = "http://127.0.0.1:" + QByteArray::number(probe.serverPort());
    probe.close();
    struct Case
    {
        const char *name;
        QByteArray extra;
        bool ends;
    };
    // Handling the error in the page changes nothing: the fetch without an answer has a catch and
    // still ends the login. The font case needs a paragraph that uses the font, because browsers
    // don't fetch one that nothing uses. The last case mixes two aborted requests with two good
    // ones and must leave the login open.
    const Case cases[] = {
        {"a failed XMLHttpRequest", "<script>var r = new XMLHttpRequest(); r.open('GET', '/missing.json'); r.send();</script>", true},
        {"a fetch without an answer", "<script>fetch('" + nowhere + "/x').catch(function () {});</script>", true},
        {"a fetch answered with an error", "<script>fetch('/missing.json');</script>", true},
        {"a failed image in a frame", "<iframe src=/frame-broken-image></iframe>", true},
        {"a font of the style sheet that cannot be had",
         "<style>@font-face { font-family: Gone; src: url(/missing.woff); } p { font-family: Gone; }</style><p>Hello</p>", true},
        {"requests abandoned by the page, and good ones",
         "<script>var r = new XMLHttpRequest(); r.open('GET', '/slow'); r.send(); r.abort();"
         "var c = new AbortController(); fetch('/slow', {signal: c.signal}).catch(function () {}); c.abort();"
         "fetch('/ok.json'); var g = new XMLHttpRequest(); g.open('GET', '/ok.json'); g.send();</script>",
         false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        window.setWindowTitle("Glimmerbox");
        site.extra = c.extra;
        QPointer<CCFBWebView> view = open();
        if (c.ends)
        {
            // EXPECT rather than ASSERT, so that the remaining cases still run. If the view did
            // stay open, the delete below removes it before the next round opens its own;
            // otherwise it deletes null.
            EXPECT_TRUE(waitFor([&] { return view == nullptr; }, 15000));
            EXPECT_EQ("Failed to Login..", window.windowTitle());
            delete view.data();
        }
        else
        {
            ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
            // The condition is never true, so this is a plain pause of 1.5 seconds in which events
            // go on. A failure reported late would close the view here.
            waitFor([] { return false; }, 1500);
            ASSERT_TRUE(view != nullptr);
            EXPECT_FALSE(view->closed);
            EXPECT_EQ("Log In", window.windowTitle());
            delete view.data();
        }
        EXPECT_FALSE(CCFBApi::HasAccessToken());
    }
}

TEST_F(FBWebViewTest, TheSuccessPageInsideAFrameHandsTheTokenOver)
{
    // The outer login page stays as it is and nobody clicks anything: the redirect happens inside
    // the frame, and the whole view must close for it.
    site.extra = "<iframe src=/frame-login></iframe>";
    QPointer<CCFBWebView> view = open();
    ASSERT_TRUE(waitFor([&] { return view == nullptr; }, 30000));
    EXPECT_STREQ("FRAMED7", CCFBApi::accessToken.get());
    EXPECT_EQ("Glimmerbox", window.windowTitle());
    for (const FixtureRequest &request : site.server.log)
    {
        EXPECT_NE("/connect/login_success.html", request.target.left(27)) << "the success page is recognised, not loaded";
    }
}

TEST_F(FBWebViewTest, ACertificateErrorIsNeverAcceptedAndEndsTheLogin)
{
    QProcess openssl;
    ScratchFolder keys;
    // A self-signed certificate that no authority vouches for, good for one day. The option -nodes
    // leaves the key without a passphrase, so the server can read it unattended.
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-keyout",
                              keys.file("key.pem"), "-out", keys.file("cert.pem")});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(0, openssl.exitCode()) << openssl.readAllStandardError().constData();
    // The TLS server gives the same pages as the plain site, so the certificate is the only thing
    // that can end this login.
    FixtureServer tls([this](const FixtureRequest &request) { return site.answer(request); }, keys.read("cert.pem"),
                      keys.read("key.pem"));
    useDialog(tls.base("https"));

    QPointer<CCFBWebView> view = open();
    QPointer<CCFBWebView> watched = view;
    ASSERT_TRUE(waitFor([&] { return watched == nullptr; }, 30000));
    EXPECT_EQ("Failed to Login..", window.windowTitle());
    EXPECT_TRUE(tls.log.isEmpty()) << "no request went over the refused connection";
}

TEST_F(FBWebViewTest, PagesOfOtherHostsAreNeitherFilledNorRead)
{
    ASSERT_TRUE(scratch.write("cache/fb.login", demoEmail));
    // The same pages on a second loopback address, so that nothing but the host differs from the
    // login site.
    FixtureServer other([this](const FixtureRequest &request) { return site.answer(request); }, QHostAddress("127.0.0.2"));
    QPointer<CCFBWebView> view = open();
    ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
    ASSERT_TRUE(view != nullptr && !view->closed);
    ASSERT_TRUE(waitFor([&] { return fieldValue(view, "email") == QString::fromUtf8(demoEmail); }, 10000));

    view->webView->load(QUrl(QString::fromUtf8(other.base() + "/elsewhere")));
    ASSERT_TRUE(waitFor([&] { return view->webView->title() == "Elsewhere" && pageReady(view); }, 30000));
    // Time for a wrong fill to happen. Checked at once, the empty field would prove little.
    waitFor([] { return false; }, 500);
    EXPECT_EQ("", fieldValue(view, "email")) << "the remembered e-mail stays on the login host";
    click(view, "email");
    type(view, "mallory");
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(QString::fromUtf8(demoEmail), view->email) << "what is typed elsewhere is not remembered";
}

TEST_F(FBWebViewTest, LoginHostPagesWithoutTheFieldsKeepWhatIsRemembered)
{
    struct Case
    {
        const char *path, *title, *typeInto;
        bool takesTypedEmail;
    };
    const Case cases[] = {
        {"/help", "Help", "note", false},
        {"/recover", "Recover", "email", true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(scratch.write("cache/fb.login", demoEmail));
        QPointer<CCFBWebView> view = open();
        ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
        ASSERT_TRUE(waitFor([&] { return view != nullptr && fieldValue(view, "email") == QString::fromUtf8(demoEmail); }, 10000));
        // Set on the view directly, as neither page has a field it could be typed into. It must
        // still be there at the end.
        view->password = "remembered";

        view->webView->load(QUrl(QString::fromUtf8(site.server.base() + c.path)));
        ASSERT_TRUE(waitFor([&] { return view->webView->title() == c.title && pageReady(view); }, 30000));
        click(view, c.typeInto);
        type(view, "bob");
        waitFor([] { return false; }, 1000);
        const QString shown = fieldValue(view, "email");
        // With an e-mail field, the view must hold whatever the field shows, wherever the typed
        // letters ended up in it. Without one, it must keep the remembered address, and "bob" goes
        // into the note instead.
        EXPECT_EQ(c.takesTypedEmail ? shown : QString::fromUtf8(demoEmail), view->email);
        EXPECT_EQ(c.takesTypedEmail, shown.contains("bob"));
        EXPECT_EQ("remembered", view->password) << "a page without a password field never empties it";
        delete view;
    }
}

TEST_F(FBWebViewTest, TheLoginPageGoesThroughTheSameProxyAsTheDownloads)
{
    // A proxy on loopback, the only way to a service whose host nobody can resolve.
    const QByteArray login = "http://login.glimmerbox.test", graph = "http://graph.glimmerbox.test";
    QList<QByteArray> proxied;
    FixtureServer proxy(
        [&](const FixtureRequest &request)
        {
            proxied.append(request.target);
            FixtureRequest local = request;
            // A request to a proxy names the full address. For the login host the front part is
            // cut off, so that its "/logo.png" reaches the site as "/logo.png". Any other host
            // gets "/elsewhere/", whose closing slash matches no page, and so a 404.
            local.target = request.target.startsWith(login + "/") ? request.target.mid(login.size()) : "/elsewhere/";
            return request.target.startsWith(graph + "/") ? FixtureResponse::text("{\"id\":\"5\"}") : site.answer(local);
        });
    // Both spellings are cleared, and no_proxy as well, since an exception left over from the
    // caller's environment could lead requests past the proxy.
    const QByteArrayList variables = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"};
    QList<QPair<QByteArray, QByteArray>> saved;
    for (const QByteArray &name : variables)
    {
        // Only variables that were set are saved, so one that was set but empty comes back empty
        // and one that was unset stays unset.
        if (qEnvironmentVariableIsSet(name.constData()))
        {
            saved.append({name, qgetenv(name.constData())});
        }
        qunsetenv(name.constData());
    }
    // Set up before the first change, so that the environment is put back even when an ASSERT
    // leaves the test early. The lists are captured by value.
    ScopeExit restore(
        [variables, saved]
        {
            for (const QByteArray &name : variables)
            {
                qunsetenv(name.constData());
            }
            for (const auto &variable : saved)
            {
                qputenv(variable.first.constData(), variable.second);
            }
        });
    // Has to come before the view and the download manager are made, so that both find the proxy
    // in the environment.
    qputenv("http_proxy", proxy.base());
    ASSERT_TRUE(scratch.write("settings.ini", "[service]\noauthDialogURL=" + login + "/dialog/oauth\nloginSuccessURL=" + login +
                                                  "/connect/login_success.html\ngraphURL=" + graph +
                                                  "/\nserviceDomain=glimmerbox.test\n"));
    CCFBApi::LoadSettings();

    QPointer<CCFBWebView> view = open();
    ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
    ASSERT_TRUE(view != nullptr && !view->closed) << "the page and its picture came through the proxy";
    EXPECT_EQ("Log In", window.windowTitle());
    EXPECT_TRUE(proxied.contains(login + "/logo.png"));
    delete view.data();

    CCDeviceURLManager downloads;
    CCURLRequest request;
    request.url = (graph + "/5").constData();
    downloads.processRequest(&request);
    // Any state beyond InFlight is an end, good or bad. Waiting for success alone would turn a
    // failed download into a timeout.
    ASSERT_TRUE(waitFor([&] { return request.state > CCURLRequest::InFlight; }, 30000));
    EXPECT_EQ(CCURLRequest::Succeeded, request.state);
    EXPECT_TRUE(proxied.contains(graph + "/5"));
}

TEST_F(FBWebViewTest, AClearedAddressIsForgottenAndAChangedOneTakesItsPlace)
{
    struct Case
    {
        const char *name;
        QString typed;
    };
    const Case cases[] = {{"cleared", ""}, {"changed", "bob@example.com"}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(scratch.write("cache/fb.login", demoEmail));
        QPointer<CCFBWebView> view = open();
        ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
        ASSERT_TRUE(waitFor([&] { return view != nullptr && fieldValue(view, "email") == QString::fromUtf8(demoEmail); }, 10000));

        WebPageDriver::clearField(view, "email");
        // In the "cleared" case this types nothing, and the empty field itself is the change the
        // view has to notice.
        type(view, c.typed);
        ASSERT_TRUE(waitFor([&] { return view->email == c.typed; }, 10000)) << view->email.toStdString();
        // The login goes on (here to the success page without a token).
        click(view, "deny");
        ASSERT_TRUE(waitFor([&] { return view == nullptr; }, 30000));
        // The login ended without a token in both cases, yet the change to the address is kept: an
        // empty one removes the file, a new one replaces its content.
        if (c.typed.isEmpty())
        {
            EXPECT_FALSE(QFile::exists(scratch.path() + "/cache/fb.login")) << "the old address does not come back";
        }
        else
        {
            EXPECT_EQ(c.typed.toUtf8(), scratch.read("cache/fb.login"));
        }
    }
}

namespace
{
// Waits for the credential store's answer to a read.
std::pair<bool, QString> storedPassword(const QString &email)
{
    bool answered = false;
    // Starts as not found with an empty password, so a store that doesn't answer in time looks the
    // same to the caller as one without the entry.
    std::pair<bool, QString> result;
    QObject context;
    CCDeviceCredentialStore::ReadPassword(email, &context, [&](bool found, const QString &password) {
        result = {found, password};
        answered = true;
    });
    waitFor([&] { return answered; }, 30000);
    return result;
}

// Writes a password into the credential store; the keyring may take a moment to appear on a
// new bus.
bool storePassword(const QString &email, const QString &password)
{
    bool written = false;
    // A refused write is tried again after 250 ms, up to 20 times, so the pauses add up to five
    // seconds at most. A write that gets no answer at all ends the attempts at once.
    for (int attempt = 0; attempt < 20 && !written; ++attempt)
    {
        bool answered = false;
        CCDeviceCredentialStore::WritePassword(email, password, [&](bool ok) {
            written = ok;
            answered = true;
        });
        if (!waitFor([&] { return answered; }, 30000))
        {
            return false;
        }
        if (!written)
        {
            waitFor([] { return false; }, 250);
        }
    }
    return written;
}
} // namespace

TEST_F(FBWebViewTest, WithoutACredentialStoreTheLoginStillWorksAndSaysSoOnce)
{
    // These tests run without any D-Bus session: no store can be reached.
    ASSERT_TRUE(scratch.write("cache/fb.login", demoEmail));
    // Starts as true, so the check below passes only if the callback really reported false.
    bool written = true;
    bool answered = false;
    CCDeviceCredentialStore::WritePassword("someone@example.com", "pw", [&](bool ok) {
        written = ok;
        answered = true;
    });
    ASSERT_TRUE(waitFor([&] { return answered; }, 30000));
    EXPECT_FALSE(written);
    EXPECT_TRUE(CCDeviceCredentialStore::unavailableReported);

    QPointer<CCFBWebView> view = open();
    ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
    ASSERT_TRUE(view != nullptr && !view->closed);
    ASSERT_TRUE(waitFor([&] { return fieldValue(view, "email") == QString::fromUtf8(demoEmail); }, 10000));
    // The file holds the address alone and there is no store to ask, so the password must be typed
    // by hand.
    EXPECT_EQ("", fieldValue(view, "pass"));
    click(view, "pass");
    type(view, QString::fromUtf8(demoPassword));
    click(view, "login");
    ASSERT_TRUE(waitFor([&] { return view == nullptr; }, 30000));
    EXPECT_STREQ("TOKEN42", CCFBApi::accessToken.get());
    EXPECT_EQ(demoEmail, scratch.read("cache/fb.login"));
}

// Runs inside a private D-Bus session with a Secret Service of its own (see the next test).
TEST_F(FBWebViewTest, KeyringSessionPasswordsLiveInTheSecretService)
{
    // The variable is set by the test that starts the private session. In an ordinary run there is
    // no keyring to talk to, and this test is skipped.
    if (qEnvironmentVariable("GLIMMERBOX_KEYRING_SESSION") != "1")
    {
        GTEST_SKIP() << "runs only inside the private keyring session";
    }
    const QString email = QString::fromUtf8(demoEmail);
    ASSERT_TRUE(storePassword(email, QString::fromUtf8(demoPassword)));
    EXPECT_EQ(std::make_pair(true, QString::fromUtf8(demoPassword)), storedPassword(email));

    // The remembered e-mail brings its password from the store into the page.
    ASSERT_TRUE(scratch.write("cache/fb.login", demoEmail));
    QPointer<CCFBWebView> view = open();
    ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
    ASSERT_TRUE(view != nullptr && !view->closed);
    ASSERT_TRUE(waitFor([&] { return fieldValue(view, "pass") == QString::fromUtf8(demoPassword); }, 15000));
    EXPECT_EQ(email, fieldValue(view, "email"));
    delete view.data();

    // A legacy file's password moves into the store, and the file keeps the e-mail alone.
    ASSERT_TRUE(scratch.write("cache/fb.login", "bob@example.com\nbobs password"));
    view = open();
    EXPECT_EQ("bob@example.com", scratch.read("cache/fb.login"));
    // The password moves into the store in the background, so the store is asked again until it
    // has the entry.
    ASSERT_TRUE(waitFor([&] { return storedPassword("bob@example.com").first; }, 15000));
    EXPECT_EQ("bobs password", storedPassword("bob@example.com").second);
    delete view.data();

    // Logging out forgets the password with the e-mail.
    CCFBApi::Logout();
    EXPECT_FALSE(QFile::exists(scratch.path() + "/cache/fb.login"));
    ASSERT_TRUE(waitFor([&] { return !storedPassword("bob@example.com").first; }, 15000));
    EXPECT_EQ(std::make_pair(true, QString::fromUtf8(demoPassword)), storedPassword(email)) << "other logins stay";
    EXPECT_FALSE(CCDeviceCredentialStore::unavailableReported);
}

// Also inside the private keyring session.
TEST_F(FBWebViewTest, KeyringSessionAClearedAddressTakesItsStoredPasswordAlong)
{
    if (qEnvironmentVariable("GLIMMERBOX_KEYRING_SESSION") != "1")
    {
        GTEST_SKIP() << "runs only inside the private keyring session";
    }
    const QString email = QString::fromUtf8(demoEmail);
    ASSERT_TRUE(storePassword(email, QString::fromUtf8(demoPassword)));
    // A second entry that nobody touches, to show that the removal goes by address and doesn't
    // empty the store.
    ASSERT_TRUE(storePassword("carol@example.com", "carols password"));
    ASSERT_TRUE(scratch.write("cache/fb.login", demoEmail));
    QPointer<CCFBWebView> view = open();
    ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
    ASSERT_TRUE(waitFor([&] { return view != nullptr && fieldValue(view, "pass") == QString::fromUtf8(demoPassword); }, 15000));

    WebPageDriver::clearField(view, "email");
    // Wait until the view has seen the empty field. If the page were left sooner, the old address
    // would still be the one to remember.
    ASSERT_TRUE(waitFor([&] { return view->email.isEmpty(); }, 10000));
    click(view, "deny");
    ASSERT_TRUE(waitFor([&] { return view == nullptr; }, 30000));
    EXPECT_FALSE(QFile::exists(scratch.path() + "/cache/fb.login"));
    EXPECT_TRUE(waitFor([&] { return !storedPassword(email).first; }, 15000)) << "the cleared address's password is gone";
    EXPECT_EQ(std::make_pair(true, QString("carols password")), storedPassword("carol@example.com")) << "other logins stay";
}

TEST(CredentialStore, TheRememberedPasswordIsKeptByARealSecretService)
{
    // A private session bus with gnome-keyring of its own; this test binary runs the test above
    // inside it. The keyring is stopped by its process id when the inner run is over.
    const QString script = "export XDG_RUNTIME_DIR=\"$(mktemp -d)\" HOME=\"$(mktemp -d)\"\n"
                           "printf 'keyring password' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &\n"
                           "keyring=$!\n"
                           "GLIMMERBOX_KEYRING_SESSION=1 \"$0\" --gtest_filter=FBWebViewTest.KeyringSession*\n"
                           "status=$?\n"
                           "kill \"$keyring\" 2>/dev/null; wait \"$keyring\" 2>/dev/null\n"
                           "rm -rf \"$XDG_RUNTIME_DIR\" \"$HOME\"\n"
                           "exit $status\n";
    QProcess inner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The caller's bus is taken out of the environment, so the inner run can't end up using the
    // user's own keyring in place of the private one.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    inner.setProcessEnvironment(environment);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    // The argument after the script becomes $0 in the shell, which is how the script starts this
    // same test binary again.
    inner.start("dbus-run-session", {"--", "sh", "-c", script, QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(inner.waitForStarted(10000));
    ASSERT_TRUE(inner.waitForFinished(240000));
    const QByteArray output = inner.readAll();
    EXPECT_EQ(0, inner.exitCode()) << output.constData();
    // A skipped test doesn't make the inner run fail, so the exit code alone isn't enough. The
    // count must match the tests whose names begin with KeyringSession: a third one means changing
    // the 2 here.
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.constData();
    EXPECT_FALSE(output.contains("SKIPPED")) << output.constData();
}

TEST(LoginHandOver, TheLoginPageCoversTheWindowAndHandsBackToTheEngine)
{
    ScratchFolder scratch;
    QFile::link(QString(GLIMMERBOX_BUILD_DIR) + "/Resources", scratch.path() + "/Resources");
    CCFileManager::SetRootOverride(qPrintable(scratch.path()));
    LoginSite site;
    ASSERT_TRUE(scratch.write("settings.ini", site.settingsFor(site.server.base())));
    // Declared after the folder and the site and so run before they are destroyed, also when an
    // ASSERT ends the test early.
    ScopeExit reset([] {
        CCFBApi::SetAccessToken("");
        CCFBApi::ResetSettings();
        CCFileManager::SetRootOverride(nullptr);
    });

    CCMainWindow *window = new CCMainWindow(nullptr);
    window->setGeometry(CCMainWindow::InitialGeometry(QSize(1920, 1080), true));
    window->show();
    ASSERT_TRUE(waitFor([] { return gEngine != nullptr && gEngine->engineThreadRunning; }, 10000));
    CCEngine *engine = gEngine;

    // Lives on the test's stack and counts its calls. The engine may use it until the login is
    // over, so it has to outlast the view.
    struct LoginCallback : CCLambdaCallback
    {
        void run() override { runs++; }
        int runs = 0;
    } callback;
    CCFBApi::LaunchBrowser(&callback);
    // Checked without waiting: drawing stops within the call itself, while the view may take a
    // moment longer to appear.
    EXPECT_TRUE(engine->skipRender);
    ASSERT_TRUE(waitFor([] { return CCFBWebView::Current() != nullptr; }, 10000));
    QPointer<CCFBWebView> view = CCFBWebView::Current();
    EXPECT_EQ(2, window->children.length);
    EXPECT_EQ(static_cast<MainWindowChild *>(view.data()), window->children.items[1]) << "on top of the GL view";
    EXPECT_FALSE(gView->isVisible());
    EXPECT_EQ(QSize(480, 720), view->webView->size());

    ASSERT_TRUE(waitFor([&] { return FBWebViewTest::pageReady(view); }, 30000));
    ASSERT_TRUE(view != nullptr && !view->closed);
    // The password has quotes and a backslash of its own and must go through ScriptLiteral to
    // arrive in the field unchanged.
    FBWebViewTest::evaluate(view, "document.getElementById('email').value='ann@example.com';"
                                  "document.getElementById('pass').value=" +
                                      CCFBWebView::ScriptLiteral(QString::fromUtf8(demoPassword)) + ";");
    FBWebViewTest::click(view, "login");

    // The callback is the last step awaited here, so the checks below need no waits of their own:
    // the view is gone, the GL view is back and the token is set.
    ASSERT_TRUE(waitFor([&] { return callback.runs == 1; }, 30000)) << "the login scene's callback runs in a later frame";
    EXPECT_EQ(nullptr, view.data());
    EXPECT_EQ(1, window->children.length);
    EXPECT_TRUE(gView->isVisible());
    EXPECT_FALSE(engine->skipRender);
    EXPECT_EQ("Glimmerbox", window->windowTitle());
    EXPECT_STREQ("TOKEN42", CCFBApi::accessToken.get());
    ASSERT_EQ(1, engine->urlManager->domainTimeouts.length) << "the service is paced from the login on";

    window->close();
    delete window;
}
