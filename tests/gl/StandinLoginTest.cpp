// The login web view against the stand-in service: a remembered, a typed and a refused login.
#include "CCFBWebView.h"
#include "StandinHarness.h"
#include "TestSupport.h"
#include "Tools/CCFBApi.h"
#include "Tools/CCFileManager.h"
#include "WebPageDriver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace WebPageDriver;

namespace
{
// The login page of the stand-in service in a real embedded browser.
class StandinLoginTest : public ::testing::Test
{
public:
    // The root override has to come first, since the cache folders, cache/fb.login and the
    // service's settings.ini all belong in the scratch folder. The service must be up and have
    // written its settings before LoadSettings takes them over.
    void SetUp() override
    {
        CCFileManager::SetRootOverride(qPrintable(scratch.path()));
        CCFileManager::EnsureCacheFolders();
        standin = std::make_unique<StandinProcess>(
            QStringList{"--friends", "4", "--https", "--write-settings", scratch.path() + "/settings.ini"});
        ASSERT_TRUE(standin->ok()) << standin->error().toStdString();
        CCFBApi::LoadSettings();
        // Shows that the settings now in force are the ones this service wrote, so a later failure
        // is about the login and not about a page opened elsewhere.
        ASSERT_EQ(standin->value("dialog").toStdString(), CCFBApi::Settings().oauthDialogURL.get());
        email = standin->value("email");
        password = standin->value("password");
        // With the token emptied, HasAccessToken after a login speaks of that login alone.
        CCFBApi::SetAccessToken("");
        window.setWindowTitle("Glimmerbox");
        window.resize(480, 720);
        window.show();
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT can leave its view open. When there is none,
        // deleting a null pointer does nothing.
        delete CCFBWebView::Current();
        CCFBApi::SetAccessToken("");
        CCFBApi::ResetSettings();
        CCFileManager::SetRootOverride(nullptr);
    }

    // The QPointer turns null when the view is deleted, which is how finishes() notices the end; a
    // plain pointer would dangle there.
    QPointer<CCFBWebView> open()
    {
        CCFBWebView *view = new CCFBWebView(&window);
        view->resizeChild(0, 0, window.width(), window.height());
        return view;
    }

    // ASSERT needs a function returning void, so a failure here is only recorded and the test goes
    // on. Callers therefore check the pointer again before using it.
    QPointer<CCFBWebView> openAndWait()
    {
        QPointer<CCFBWebView> view = open();
        EXPECT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
        EXPECT_TRUE(view != nullptr && !view->closed);
        return view;
    }

    // Waits for the deletion and not just for the closed flag, so the checks that follow see the
    // title, token and login file as the view leaves them.
    void finishes(const QPointer<CCFBWebView> &view)
    {
        ASSERT_TRUE(waitFor([&] { return view == nullptr; }, 30000)) << "the view closes itself and is deleted";
    }

    // Members are destroyed in reverse order: the folder, declared first, outlives the window and
    // the service that use it.
    ScratchFolder scratch;
    std::unique_ptr<StandinProcess> standin;
    HttpClient http;
    QString email;
    QString password;
    QWidget window;
};
} // namespace

TEST_F(StandinLoginTest, TheRememberedLoginIsFilledInAndClickingLogInHandsTheTokenOver)
{
    // An older run's file of two lines: the password moves out of it (there is no credential
    // store in this test, so it is only kept for this login).
    ASSERT_TRUE(scratch.write("cache/fb.login", (email + "\n" + password).toUtf8()));
    QPointer<CCFBWebView> view = openAndWait();
    ASSERT_TRUE(view != nullptr);
    EXPECT_EQ(email.toUtf8(), scratch.read("cache/fb.login"));
    // The fields are filled separately from the page becoming ready, so the password is waited
    // for.
    ASSERT_TRUE(waitFor([&] { return fieldValue(view, "pass") == password; }, 10000));
    EXPECT_EQ(email, fieldValue(view, "email"));
    EXPECT_EQ("Log in | Stand-in Social", window.windowTitle());
    // For a person to look at: the page as it appears, remembered login filled in.
    window.grab().save(QString(GLIMMERBOX_BUILD_DIR) + "/login-page.png");

    // Progress fed by hand shows the suffix without depending on how fast a real page loads.
    view->setProgress(42);
    EXPECT_EQ("Log in | Stand-in Social (42%)", window.windowTitle());
    view->setProgress(100);

    click(view, "loginbutton");
    finishes(view);
    ASSERT_TRUE(CCFBApi::HasAccessToken());
    EXPECT_EQ(44, CCFBApi::accessToken.length);
    EXPECT_EQ("Glimmerbox", window.windowTitle());
    EXPECT_EQ(email.toUtf8(), scratch.read("cache/fb.login"));

    // The token works against the service's Graph API.
    const QJsonObject me = http.get(standin->graph() + "me?access_token=" + QString::fromUtf8(CCFBApi::accessToken.get())).json();
    EXPECT_FALSE(me.value("name").toString().isEmpty());
}

// Both attempts run in one view: the refusal must leave it open and usable, and only the second
// attempt ends in finishes().
TEST_F(StandinLoginTest, TypingTheLoginIsRememberedAndAWrongPasswordKeepsThePage)
{
    QPointer<CCFBWebView> view = openAndWait();
    ASSERT_TRUE(view != nullptr);
    click(view, "email");
    type(view, email);
    click(view, "pass");
    type(view, "not it");
    // Keystrokes reach the page asynchronously. Clicking before the view has taken over the whole
    // password could submit or remember only part of it.
    ASSERT_TRUE(waitFor([&] { return view->password == "not it"; }, 10000));
    click(view, "loginbutton");
    // The script yields 'shown' only once the page has an element with the id error; an empty or
    // missing result keeps the wait going.
    ASSERT_TRUE(waitFor([&] { return !evaluate(view, "document.getElementById('error') ? 'shown' : ''").toString().isEmpty(); }, 30000));
    ASSERT_FALSE(view->closed);
    EXPECT_FALSE(CCFBApi::HasAccessToken());

    // The page came back with what was typed filled in again; the user replaces the password.
    EXPECT_TRUE(waitFor([&] { return fieldValue(view, "pass") == "not it"; }, 10000));
    // Typing adds to what the field holds, so without clearing it the page would get "not it"
    // followed by the real password.
    evaluate(view, "document.getElementById('pass').value = ''");
    click(view, "pass");
    type(view, password);
    ASSERT_TRUE(waitFor([&] { return view->password == password; }, 10000));
    EXPECT_EQ(email, view->email);
    click(view, "loginbutton");
    finishes(view);
    EXPECT_TRUE(CCFBApi::HasAccessToken());
    EXPECT_EQ(email.toUtf8(), scratch.read("cache/fb.login"));
}

TEST_F(StandinLoginTest, LoginsWithoutATokenSayFailedToLogin)
{
    struct Case
    {
        // For each case prepare runs before the view opens and act after it, on a view that still
        // exists.
        const char *name;
        std::function<void(StandinLoginTest &)> prepare;
        std::function<void(CCFBWebView *)> act;
    };
    const Case cases[] = {
        {"don't allow", [](StandinLoginTest &) {}, [](CCFBWebView *view) { click(view, "cancelbutton"); }},
        {"failed image",
         [](StandinLoginTest &test) {
             test.http.control(*test.standin, "faults",
                               QJsonObject{{"pattern", "^/dialog/static/logo.png"}, {"kind", "status"}, {"status", 404}});
         },
         [](CCFBWebView *) {}},
        {"certificate error",
         [](StandinLoginTest &test) {
             // sync() puts the changed address on disk before LoadSettings reads the file again.
             // The change stays for the rest of the test, so a case added after this one would
             // open the https address too.
             QSettings ini(test.scratch.path() + "/settings.ini", QSettings::IniFormat);
             const QString https = test.standin->value("https");
             ini.setValue("service/oauthDialogURL", https + "dialog/oauth");
             ini.sync();
             CCFBApi::LoadSettings();
         },
         [](CCFBWebView *) {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this reset the "Failed to Login.." of the case before would satisfy the title
        // check of the next.
        window.setWindowTitle("Glimmerbox");
        c.prepare(*this);
        QPointer<CCFBWebView> view = open();
        // Only this case needs a finished page to click on. The others fail while loading and may
        // delete the view before it is ever ready, so waiting for readiness could time out.
        if (std::string(c.name) == "don't allow")
        {
            ASSERT_TRUE(waitFor([&] { return pageReady(view); }, 30000));
            ASSERT_TRUE(view != nullptr && !view->closed);
        }
        if (view != nullptr)
        {
            c.act(view);
        }
        finishes(view);
        EXPECT_EQ("Failed to Login..", window.windowTitle());
        EXPECT_FALSE(CCFBApi::HasAccessToken());
    }
}
