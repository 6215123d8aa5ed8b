// The application's scenes in the real window: first start, background, A to Z strip, the list after login.
// OpenGL first, so that its extension prototypes are declared before Qt includes the headers.
#include "Rendering/CCOpenGL.h"

#include "CCHostServices.h"
#include "EngineWindow.h"
#include "Objects/CCTile3DButton.h"
#include "Rendering/CCModelText.h"
#include "Rendering/CCTextureFontPage.h"
#include "Rendering/CCTextureManager.h"
#include "SceneAlphabetMenu.h"
#include "SceneBackground.h"
#include "SceneFriends.h"
#include "SceneLogin.h"
#include "SceneMainMenu.h"
#include "StandinHarness.h"
#include "TileProfile.h"
#include "Tools/CCCameraAppUI.h"
#include "Tools/CCFBApi.h"
#include "Tools/CCURLManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Counts the frames the engine runs.
struct FrameCounter : CCSceneBase
{
    bool updateScene(const CCTime &time) override
    {
        frames++;
        return CCSceneBase::updateScene(time);
    }
    int frames = 0;
};

template <typename T> T *findScene()
{
    for (CCSceneBase *scene : gEngine->scenes)
    {
        if (T *found = dynamic_cast<T *>(scene))
        {
            if (!found->deleteMe)
            {
                return found;
            }
        }
    }
    return nullptr;
}

bool near(QRgb colour, int red, int green, int blue, int tolerance)
{
    return std::abs(qRed(colour) - red) <= tolerance && std::abs(qGreen(colour) - green) <= tolerance &&
           std::abs(qBlue(colour) - blue) <= tolerance;
}

// The application as the program runs it.
class AppScenesTest : public EngineWindow
{
protected:
    CCDeviceAppManager::EngineFactory engineFactory() override { return nullptr; }

    // The view in device pixels, the way a person sees it.
    QImage grab() const { return gView->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
    // A world point of a camera 100 units wide looking at the origin of the whole view.
    QPoint toPixel(const QImage &frame, float x, float y) const
    {
        const double perUnit = frame.width() / 100.0;
        return QPoint(static_cast<int>(frame.width() / 2.0 + x * perUnit),
                      static_cast<int>(frame.height() / 2.0 - y * perUnit));
    }
};
} // namespace

TEST_F(AppScenesTest, TheFirstStartShowsTheBackgroundTheOwnTileWithItsFaceAndLogin)
{
    ASSERT_TRUE(waitFor([] { return findScene<SceneLogin>() != nullptr; }, 10000));
    ASSERT_EQ(2, engine->scenes.length);
    EXPECT_NE(nullptr, dynamic_cast<SceneBackground *>(engine->scenes.items[0]))
        << "the background is drawn first";
    SceneLogin *login = findScene<SceneLogin>();
    // The tiles have turned in and the background has grown to full size.
    ASSERT_TRUE(waitFor([&] { return engine->time.lifetime > 2.0f; }, 20000));

    const QImage frame = grab();
    frame.save(QString(GLIMMERBOX_BUILD_DIR) + "/login-screen.png");
    // Nobody could be looked up: the tile has turned dark grey, and the placeholder face stays
    // over it, so that the first screen shows a face rather than a blank grey square.
    EXPECT_EQ(CCColour(0.25f, 0.25f, 0.25f, 1.0f), login->profileTile->colourInterpolator.target);
    int grey = 0, all = 0;
    for (int x = -10; x <= 10; ++x)
    {
        for (int y = 3; y <= 22; ++y)
        {
            all++;
            grey += near(frame.pixel(toPixel(frame, static_cast<float>(x), static_cast<float>(y))), 64, 64, 64, 12) ? 1 : 0;
        }
    }
    EXPECT_LT(grey, all / 10) << "a face, not a plain grey square";
    // The blue "Login" button, its lettering white.
    int blue = 0, white = 0;
    for (int x = -35; x <= 35; ++x)
    {
        for (int y = -20; y <= -4; ++y)
        {
            const QRgb pixel = frame.pixel(toPixel(frame, static_cast<float>(x), static_cast<float>(y)));
            blue += qBlue(pixel) > qRed(pixel) + 60 ? 1 : 0;
            white += qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 71 * 17 / 2);
    EXPECT_GT(white, 20) << "the word Login";
    // Nowhere is the view left black: the picture covers it all.
    for (const QPoint &corner : {QPoint(1, 1), QPoint(frame.width() - 2, 1), QPoint(1, frame.height() - 2),
                                 QPoint(frame.width() - 2, frame.height() - 2)})
    {
        EXPECT_GT(qGray(frame.pixel(corner)), 20) << corner.x() << " " << corner.y();
    }
    EXPECT_STREQ("Login", login->loginButton->textModel->getText());
}

namespace
{
// The built resources without the background picture.
class AppWithoutBackgroundTest : public AppScenesTest
{
protected:
    void prepareRoot() override
    {
        QDir root(scratch.path());
        ASSERT_TRUE(root.mkdir("Resources"));
        const QDir built(QString(GLIMMERBOX_BUILD_DIR) + "/Resources");
        for (const QString &entry : built.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        {
            if (entry != "background.png")
            {
                QFile::link(built.filePath(entry), root.filePath("Resources/" + entry));
            }
        }
    }
};
} // namespace

TEST_F(AppWithoutBackgroundTest, AMissingBackgroundPictureStillCoversTheView)
{
    ASSERT_TRUE(waitFor([] { return findScene<SceneLogin>() != nullptr; }, 10000));
    ASSERT_TRUE(waitFor([&] { return engine->time.lifetime > 2.0f; }, 20000));
    const QImage frame = grab();
    for (const QPoint &corner : {QPoint(1, 1), QPoint(frame.width() - 2, 1), QPoint(1, frame.height() - 2),
                                 QPoint(frame.width() - 2, frame.height() - 2)})
    {
        EXPECT_GT(qGray(frame.pixel(corner)), 200) << "white at " << corner.x() << " " << corner.y();
    }
}

namespace
{
struct LetterRecorder : AlphabetCallback
{
    void alphabetPressed(int index) override { letters.push_back(index); }
    std::vector<int> letters;
};

class AlphabetStripTest : public EngineWindow
{
protected:
    void SetUp() override
    {
        EngineWindow::SetUp();
        gView->makeCurrent();
        counter = new FrameCounter();
        engine->addScene(counter);
        strip = new SceneAlphabetMenu(&recorder, 0.9f, 0.05f, 0.1f, 0.85f);
        engine->addScene(strip);
        gView->doneCurrent();
        nextFrames(20);
        ASSERT_TRUE(
            waitFor([this] { return !strip->cameraNeedsRefresh && !strip->camera->updating; }, 20000));
    }

    void nextFrames(int count)
    {
        ASSERT_TRUE(waitForFrames([this] { return counter->frames; }, count));
    }
    void mouse(QEvent::Type type, const QPoint &at)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), gView->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(gView, &event);
        position = at;
    }
    // The middle of a letter's band in the view's logical pixels: 27 bands, "#" after "Z".
    QPoint letter(int index) const
    {
        const double x = gView->width() * 0.95;
        const double y = gView->height() * (0.05 + 0.85 * (index + 0.5) / 27.0);
        return QPoint(static_cast<int>(x), static_cast<int>(y));
    }
    bool bold(int index) const
    {
        return strip->letterTiles.items[index]->textModel->primitive->font ==
               engine->textureManager->getFont("HelveticaNeueBold");
    }
    std::vector<int> boldLetters() const
    {
        std::vector<int> list;
        for (int i = 0; i < strip->letterTiles.length; ++i)
        {
            if (bold(i))
            {
                list.push_back(i);
            }
        }
        return list;
    }

    FrameCounter *counter = nullptr;
    SceneAlphabetMenu *strip = nullptr;
    LetterRecorder recorder;
    QPoint position;
};
} // namespace

TEST_F(AlphabetStripTest, ThePressedLetterIsReportedOnceAndShownBoldWhileHeld)
{
    mouse(QEvent::MouseButtonPress, letter(2));
    nextFrames(5);
    EXPECT_EQ((std::vector<int>{2}), recorder.letters);
    EXPECT_EQ((std::vector<int>{2}), boldLetters());
    mouse(QEvent::MouseButtonRelease, letter(2));
    // Light again once the letter's press has played out.
    nextFrames(20);
    EXPECT_EQ((std::vector<int>{2}), recorder.letters);
    EXPECT_TRUE(boldLetters().empty());

    // The last band is "#", for names that start with no letter of A to Z.
    ASSERT_EQ(27, strip->letterTiles.length);
    EXPECT_STREQ("#", strip->letterTiles.items[26]->textModel->getText());
    mouse(QEvent::MouseButtonPress, letter(26));
    nextFrames(5);
    mouse(QEvent::MouseButtonRelease, letter(26));
    nextFrames(5);
    EXPECT_EQ((std::vector<int>{2, 26}), recorder.letters);
}

TEST_F(AlphabetStripTest, SlidingReportsEveryLetterEnteredInOrderUntilTheFingerLeavesTheStrip)
{
    mouse(QEvent::MouseButtonPress, letter(0));
    nextFrames(2);
    // Down to "D" in small steps, a frame each.
    const QPoint end = letter(3);
    while (position.y() < end.y())
    {
        mouse(QEvent::MouseMove, QPoint(position.x(), std::min(position.y() + 4, end.y())));
        nextFrames(1);
        EXPECT_LE(boldLetters().size(), 1u) << "only the letter under the finger";
    }
    nextFrames(3);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), recorder.letters);
    EXPECT_EQ((std::vector<int>{3}), boldLetters());

    // Off the strip sideways: "D" lets go, and nothing more is reported.
    for (int step = 1; step <= 6; ++step)
    {
        mouse(QEvent::MouseMove, QPoint(end.x() - 10 * step, end.y() + 3 * step));
        nextFrames(1);
    }
    nextFrames(3);
    EXPECT_TRUE(boldLetters().empty());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), recorder.letters);
    mouse(QEvent::MouseButtonRelease, position);
    nextFrames(3);
}

TEST_F(AlphabetStripTest, AHiddenStripTakesNoTouches)
{
    strip->setAlphabetVisible(false);
    nextFrames(30);
    mouse(QEvent::MouseButtonPress, letter(5));
    nextFrames(3);
    mouse(QEvent::MouseButtonRelease, letter(5));
    nextFrames(3);
    EXPECT_TRUE(recorder.letters.empty());
    EXPECT_TRUE(boldLetters().empty());

    strip->setAlphabetVisible(true);
    nextFrames(30);
    mouse(QEvent::MouseButtonPress, letter(5));
    nextFrames(3);
    mouse(QEvent::MouseButtonRelease, letter(5));
    nextFrames(3);
    EXPECT_EQ((std::vector<int>{5}), recorder.letters);
}

namespace
{
// The application logged in to the stand-in service.
class StandinFriendsTest : public AppScenesTest
{
protected:
    void SetUp() override
    {
        standin = std::make_unique<StandinProcess>(
            QStringList{"--friends", QString::number(friendCount()), "--write-settings", scratch.path() + "/settings.ini"});
        ASSERT_TRUE(standin->ok()) << standin->error().toStdString();
        AppScenesTest::SetUp();
    }
    void TearDown() override
    {
        AppScenesTest::TearDown();
        CCFBApi::SetAccessToken("");
        CCFBApi::ResetSettings();
    }

    virtual int friendCount() const { return 12; }

    // Logs in with a token the service issued, as the login page would, and waits for the
    // friends list and its first answer; null when it does not come.
    SceneFriends *logInToFriends()
    {
        if (!waitFor([] { return findScene<SceneLogin>() != nullptr; }, 10000))
        {
            return nullptr;
        }
        const QString token = http.control(*standin, "token/issue").value("access_token").toString();
        if (token.isEmpty())
        {
            return nullptr;
        }
        CCFBApi::SetAccessToken(token.toUtf8().constData());
        gView->makeCurrent();
        findScene<SceneLogin>()->logIn();
        gView->doneCurrent();
        if (!waitFor([] { return findScene<SceneFriends>() != nullptr; }, 10000))
        {
            return nullptr;
        }
        return findScene<SceneFriends>();
    }

    std::unique_ptr<StandinProcess> standin;
    HttpClient http;
};
} // namespace

TEST_F(StandinFriendsTest, AfterLoginTheFriendsFillTheListWithTheirPictures)
{
    SceneFriends *friends = logInToFriends();
    ASSERT_NE(nullptr, friends);
    ASSERT_TRUE(waitFor(
        [&] {
            return !friends->refreshing && friends->nextFriendTile == -1 && friends->profiles.length == 13;
        },
        60000));
    EXPECT_TRUE(QFile::exists(scratch.path() + "/cache/api/me.friends.txt"));

    // Names in order under their banners, and the pictures of those in view arrive and replace
    // their faces.
    for (int i = 2; i < friends->profiles.length; ++i)
    {
        const ProfileModel *before = friends->profiles.items[i - 1], *after = friends->profiles.items[i];
        EXPECT_LE(before->banner, after->banner);
        std::vector<int> ranks;
        CCTextCollator::Rank({before->lastName.get(), after->lastName.get()}, ranks);
        EXPECT_TRUE(before->banner < after->banner || ranks[0] <= ranks[1])
            << before->name.get() << " before " << after->name.get();
    }
    TileProfile *own = friends->ownTile;
    ASSERT_TRUE(waitFor([&] { return !own->profile->name.isEmpty() && own->profile->photoPriority == -2; }, 60000));
    ASSERT_TRUE(waitFor(
        [&]
        {
            return own->placeholderModel->colour->alpha == 0.0f &&
                   QDir(scratch.path() + "/cache/photos").count() > 6;
        },
        60000));
    waitFor([] { return false; }, 1500);
    grab().save(QString(GLIMMERBOX_BUILD_DIR) + "/friends-screen.png");
}

namespace
{
// Few friends, so that their albums and photos are all fetched soon.
class ViewAtRestTest : public StandinFriendsTest
{
protected:
    int friendCount() const override { return 2; }
};
} // namespace

TEST_F(ViewAtRestTest, OnceTheListHasSettledNoFramesRunUntilSomethingHappens)
{
    SceneFriends *friends = logInToFriends();
    ASSERT_NE(nullptr, friends);
    ASSERT_TRUE(waitFor([&] { return !friends->refreshing && friends->nextFriendTile == -1; }, 60000));

    // Pictures arrive, tiles fade in, the photo priorities' countdown runs out; then nothing is due.
    const bool settled = waitFor(
        [&]
        {
            return engine->nextFrameIn() >= CCEngine::Never && engine->urlManager->currentRequests.length == 0 &&
                   engine->urlManager->queuedCount() == 0 && engine->engineJobs.length == 0;
        },
        120000);
    ASSERT_TRUE(settled) << engine->nextFrameIn() << " current " << engine->urlManager->currentRequests.length
                         << " queued " << engine->urlManager->queuedCount() << " jobs " << engine->engineJobs.length
                         << " scenes " << engine->scenes.length << " updaters " << engine->updaters.length;
    const int frames = engine->framesRun;
    waitFor([] { return false; }, 1500);
    EXPECT_EQ(frames, engine->framesRun) << "a still list runs no frames";
    EXPECT_GE(engine->nextFrameIn(), CCEngine::Never);

    // A press on the list wakes it.
    const QPoint own(gView->width() / 4, gView->height() / 4);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(own), gView->mapToGlobal(QPointF(own)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(gView, &press);
    EXPECT_TRUE(waitFor([&] { return engine->framesRun > frames; }, 5000));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(own), gView->mapToGlobal(QPointF(own)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(gView, &release);
}
