// Photo tiles with real GL: pictures fitted by aspect, late full-size replies, failed thumbnails.
// OpenGL first, so that its extension prototypes are declared before Qt includes the headers.
#include "Rendering/CCOpenGL.h"

#include "FixtureServer.h"
#include "Rendering/CCModelBase.h"
#include "Rendering/CCPrimitives.h"
#include "Rendering/CCTextureManager.h"
#include "SceneDriver.h"
#include "TilePhoto.h"
#include "Tools/CCFBApi.h"
#include "Tools/CCURLManager.h"

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <vector>

namespace
{
QImage solid(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

bool near(QRgb colour, QRgb expected, int tolerance = 40)
{
    return std::abs(qRed(colour) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(colour) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(colour) - qBlue(expected)) <= tolerance;
}

// A photo tile that notes the addresses of the replies it is given.
struct WatchedPhoto : TilePhoto
{
    using TilePhoto::TilePhoto;
    void FBApiPhoto(int state, const char *url, const char *id, const char *file) override
    {
        replies.push_back(QByteArray(url != nullptr ? url : ""));
        TilePhoto::FBApiPhoto(state, url, id, file);
    }
    std::vector<QByteArray> replies;
};

// Photo tiles on a plain scene whose camera shows 100 units across, looking at the origin.
class TilePhotoTest : public SceneDriver<CountingScene>
{
protected:
    void TearDown() override
    {
        CCFBApi::SetAccessToken("");
        SceneDriver<CountingScene>::TearDown();
    }

    TilePhoto *newTile(const char *id, const char *thumbnail = nullptr, const char *source = nullptr)
    {
        gView->makeCurrent();
        TilePhoto *tile = new TilePhoto(scene, 25.0f, id, thumbnail, source);
        gView->doneCurrent();
        // Made outside a frame, as the program never does: the engine is told.
        engine->requestFrame(CCEngine::FrameForHost);
        return tile;
    }
    WatchedPhoto *newWatchedTile(const char *id, const char *thumbnail, const char *source)
    {
        gView->makeCurrent();
        WatchedPhoto *tile = new WatchedPhoto(scene, 25.0f, id, thumbnail, source);
        gView->doneCurrent();
        // Made outside a frame, as the program never does: the engine is told.
        engine->requestFrame(CCEngine::FrameForHost);
        return tile;
    }
    // The name of the picture the tile square shows, or "" without one.
    std::string picture(const TilePhoto *tile) const
    {
        if (!tile->hasTexture())
        {
            return "";
        }
        return engine->textureManager->getHandle(tile->tileSquare->textureInfo->primaryIndex)->filename.get();
    }
    // The tile square's extent as it is drawn.
    static void squareSize(const TilePhoto *tile, float &width, float &height)
    {
        const float *vertices = tile->tileSquare->vertices;
        width = vertices[3] - vertices[0];
        height = vertices[7] - vertices[1];
    }
    // Settled: turned in, grown to full size and faded in.
    bool settled(const TilePhoto *tile) const
    {
        return tile->rotationInterpolator.finished() && tile->getTileColour()->alpha == 1.0f &&
               engine->lifetimeNow() > shownAt + 1.5f;
    }

    // On the engine clock: a still engine runs no frames, but its time goes on.
    float shownAt = 0.0f;
};
} // namespace

TEST_F(TilePhotoTest, APictureIsFittedIntoTheTileByItsAspect)
{
    struct Case
    {
        const char *id;
        int width, height;
        float squareWidth, squareHeight;
    };
    // The tile is 25 with a border of 1 all round; a square picture covers the whole tile.
    const Case cases[] = {
        {"landscape", 200, 100, 23.0f, 10.5f},
        {"portrait", 100, 200, 10.5f, 23.0f},
        {"square", 64, 64, 25.0f, 25.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.id);
        writePicture(QString(c.id) + ".jpg", solid(c.width, c.height, qRgb(220, 30, 30)), "JPEG");
        // No addresses: the picture of its id, from the cache at once.
        TilePhoto *tile = newTile(c.id);
        EXPECT_EQ(std::string("cache/photos/") + c.id + ".jpg", picture(tile));
        gView->makeCurrent();
        tile->setTileSize(25.0f, 25.0f);
        gView->doneCurrent();
        shownAt = static_cast<float>(engine->lifetimeNow());
        // The image loads when the tile is first drawn; the fit follows.
        ASSERT_TRUE(waitFor([&] { return tile->pictureLoaded() && settled(tile); }, 20000));
        EXPECT_FLOAT_EQ(c.squareWidth, tile->squareWidth);
        EXPECT_FLOAT_EQ(c.squareHeight, tile->squareHeight);
        float width = 0.0f, height = 0.0f;
        squareSize(tile, width, height);
        EXPECT_NEAR(c.squareWidth, width, 1e-4f);
        EXPECT_NEAR(c.squareHeight, height, 1e-4f);

        nextFrames(3);
        const QImage frame = grab();
        frame.save(QString(GLIMMERBOX_BUILD_DIR) + "/tile-photo-" + c.id + ".png");
        const QRgb red = qRgb(220, 30, 30);
        EXPECT_TRUE(near(pixelAt(frame, toView(0, 0)), red)) << "the picture in the middle";
        // Just inside the picture's edge, and just outside it (still inside the tile).
        EXPECT_TRUE(near(pixelAt(frame, toView(c.squareWidth / 2 - 1, c.squareHeight / 2 - 1)), red));
        if (c.squareHeight < 23.0f)
        {
            EXPECT_FALSE(near(pixelAt(frame, toView(0, c.squareHeight / 2 + 1.5f)), red)) << "a band above";
        }
        if (c.squareWidth < 23.0f)
        {
            EXPECT_FALSE(near(pixelAt(frame, toView(c.squareWidth / 2 + 1.5f, 0)), red)) << "a band beside";
        }
        gView->makeCurrent();
        tile->destruct();
        delete tile;
        gView->doneCurrent();
    }
}

TEST_F(TilePhotoTest, AFullSizeReplyArrivingAfterTheTileWentBackToItsThumbnailIsIgnored)
{
    struct Case
    {
        const char *id;
        FixtureResponse full;
    };
    FixtureResponse image = FixtureResponse::text(jpeg(solid(200, 100, qRgb(30, 30, 220))), "image/jpeg");
    FixtureResponse fault = FixtureResponse::text("Injected fault", "text/plain");
    fault.status = 500;
    // The thumbnail comes well after the full-size reply.
    FixtureResponse thumbnail = FixtureResponse::text(jpeg(solid(100, 200, qRgb(30, 200, 30))), "image/jpeg");
    thumbnail.delayMs = 1500;
    CCFBApi::SetAccessToken("TOKEN");
    for (const Case &c : {Case{"late-picture", image}, Case{"late-failure", fault}})
    {
        SCOPED_TRACE(c.id);
        FixtureResponse full = c.full;
        full.delayMs = 300;
        FixtureServer server([&](const FixtureRequest &request)
                             { return request.target.endsWith("_n.jpg") ? full : thumbnail; });
        const QByteArray base = server.base() + "/" + c.id;
        WatchedPhoto *tile =
            newWatchedTile(c.id, (base + "_s.jpg").constData(), (base + "_n.jpg").constData());
        EXPECT_EQ(TilePhoto::AwaitingNothing, tile->photoState) << "a photo waits for its scene to choose";

        // Selected, and let go again before its full-size picture has arrived.
        tile->requestFullPhoto();
        EXPECT_EQ(TilePhoto::AwaitingFullPhoto, tile->photoState);
        tile->requestThumbnail(2);
        ASSERT_TRUE(waitFor([&] { return tile->replies.size() == 1; }, 20000));
        EXPECT_EQ(base + "_n.jpg", tile->replies[0]);
        EXPECT_EQ(TilePhoto::AwaitingThumbnail, tile->photoState);
        EXPECT_EQ("", picture(tile));
        EXPECT_EQ(0.5f, tile->colourInterpolator.target.red) << "neither brightened nor darkened";

        ASSERT_TRUE(waitFor([&] { return tile->replies.size() == 2; }, 20000));
        EXPECT_EQ("cache/photos/" + std::string(c.id) + "_thumb.jpg", picture(tile));
        EXPECT_EQ(TilePhoto::AwaitingNothing, tile->photoState);
        EXPECT_EQ(1.0f, tile->colourInterpolator.target.red);
        gView->makeCurrent();
        tile->destruct();
        delete tile;
        gView->doneCurrent();
    }
}

TEST_F(TilePhotoTest, AFailedThumbnailDarkensTheTileAndALaterFullSizePictureBrightensIt)
{
    // Not logged in and nothing cached: the thumbnail fails at once.
    TilePhoto *tile = newTile("dark", "https://pictures.test/dark_s.jpg", "https://pictures.test/dark_n.jpg");
    tile->requestThumbnail(2);
    const CCColour black = tile->colourInterpolator.target;
    EXPECT_EQ(0.0f, black.red);
    EXPECT_EQ(0.0f, black.green);
    EXPECT_EQ(0.0f, black.blue);
    EXPECT_EQ(1.0f, black.alpha) << "black shows: a tile still waiting for a picture is all but transparent";
    shownAt = static_cast<float>(engine->lifetimeNow());
    ASSERT_TRUE(waitFor([&] { return settled(tile) && tile->getTileColour()->red == 0.0f; }, 20000));
    EXPECT_TRUE(near(pixelAt(grab(), toView(0, 0)), qRgb(0, 0, 0), 10)) << "a black tile";

    // The full-size picture is there after all (say the user selects the photo once it is cached).
    writePicture("dark.jpg", solid(100, 100, qRgb(30, 200, 30)), "JPEG");
    tile->requestFullPhoto();
    ASSERT_TRUE(waitFor(
        [&] { return tile->pictureLoaded() && settled(tile) && tile->getTileColour()->red == 1.0f; }, 20000));
    EXPECT_EQ("cache/photos/dark.jpg", picture(tile));
    nextFrames(3);
    EXPECT_TRUE(near(pixelAt(grab(), toView(0, 0)), qRgb(30, 200, 30)));

    // Hidden, it fades to almost nothing and rests; shown again, it comes back.
    tile->rotationFadeOut(nullptr);
    ASSERT_TRUE(
        waitFor([&] { return !tile->shouldRender && tile->getTileColour()->alpha == TilePhoto::HiddenAlpha; },
                20000));
    EXPECT_FALSE(tile->update(engine->time)) << "a hidden tile rests";
    tile->rotationFadeIn();
    ASSERT_TRUE(
        waitFor([&] { return tile->getTileColour()->alpha == 1.0f && tile->rotationInterpolator.finished(); },
                20000));
}
