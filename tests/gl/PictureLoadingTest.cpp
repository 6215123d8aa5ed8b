// Pictures of any size through the real frame loop: decoded off the drawing thread at the size
// they are shown, uploaded a little each frame, and kept while they are drawn.
// OpenGL first, so that its extension prototypes are declared before Qt includes the headers.
#include "Rendering/CCOpenGL.h"

#include "EngineWindow.h"
#include "Rendering/CCModelBase.h"
#include "Rendering/CCPrimitives.h"
#include "Rendering/CCTextureManager.h"
#include "SceneDriver.h"
#include "TilePhoto.h"

#include <QImage>
#include <QRandomGenerator>

#include <cmath>
#include <functional>
#include <set>

namespace
{
// Squares drawn each frame by a camera 100 units wide, with a hook before each drawing.
struct SquaresScene : CCSceneAppUI
{
    bool render(CCCameraBase *drawing, int pass, bool alpha) override
    {
        if (drawing == camera && pass == 0 && !alpha)
        {
            if (beforeDrawing)
            {
                beforeDrawing();
            }
            for (CCModelBase *model : squares)
            {
                model->render(false);
            }
            drawn++;
        }
        return CCSceneAppUI::render(drawing, pass, alpha);
    }
    bool updateScene(const CCTime &time) override
    {
        frames++;
        CCSceneAppUI::updateScene(time);
        // Always something to draw: this scene stands for one that moves.
        return true;
    }
    void destruct() override
    {
        CCDestructList(squares);
        CCSceneAppUI::destruct();
    }
    CCModelBase *add(float x, float y, float size)
    {
        CCModelBase *model = new CCModelBase();
        CCPrimitiveSquare *primitive = new CCPrimitiveSquare();
        primitive->setup(size, size);
        model->addPrimitive(primitive);
        model->setColour(CCColour(1, 1, 1, 1));
        model->setPosition(x, y, 0);
        squares.add(model);
        return model;
    }
    static CCPrimitiveBase *primitiveOf(CCModelBase *model)
    {
        return static_cast<CCPrimitiveBase *>(model->primitives.items[0]);
    }

    int frames = 0;
    int drawn = 0;
    std::function<void()> beforeDrawing;
    CCList<CCModelBase *> squares;
};

class PictureLoadingTest : public SceneDriver<SquaresScene>
{
protected:
    CCTextureManager *textures() const { return engine->textureManager; }
    int indexOf(CCModelBase *model) const { return SquaresScene::primitiveOf(model)->textureInfo->primaryIndex; }
    CCTextureHandle *handleOf(CCModelBase *model) const { return textures()->getHandle(indexOf(model)); }
    void setPicture(CCModelBase *model, const QString &file)
    {
        gView->makeCurrent();
        SquaresScene::primitiveOf(model)->setTexture(qPrintable(file), Resource_Cached, false, false, false);
        gView->doneCurrent();
    }
};

// A photo as a camera takes it: 6000 x 4000, with detail enough to take its time decoding.
QImage cameraPhoto(QRgb colour)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    image.fill(colour);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); y += 2)
    {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); x += 2)
        {
            const int noise = static_cast<int>(random.bounded(24));
            line[x] = qRgb(qRed(colour) ^ noise, qGreen(colour) ^ noise, qBlue(colour) ^ noise);
        }
    }
    return image;
}

bool near(QRgb colour, QRgb expected, int tolerance = 40)
{
    return std::abs(qRed(colour) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(colour) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(colour) - qBlue(expected)) <= tolerance;
}
} // namespace

TEST_F(PictureLoadingTest, APictureLargerThanTheBudgetStaysLoadedAndDrawnWhileOtherTexturesLoadEveryFrame)
{
    // 96 MiB as it is: three times the whole budget.
    const QRgb colour = qRgb(40, 200, 90);
    const QString big = writePicture("camera.jpg", cameraPhoto(colour), "JPEG");
    std::vector<QString> small;
    for (int i = 0; i < 120; ++i)
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(qRgb(i * 2, 0, 255 - i * 2));
        small.push_back(writePicture(QString("small%1.png").arg(i), image));
    }

    gView->makeCurrent();
    CCModelBase *photo = scene->add(0, 0, 60);
    CCModelBase *other = scene->add(40, 40, 10);
    gView->doneCurrent();
    setPicture(photo, big);
    ASSERT_TRUE(waitFor([&] { return handleOf(photo)->texture != nullptr; }, 60000)) << "the photo comes";
    const CCTextureBase *shown = handleOf(photo)->texture;

    // From now on every frame draws a picture that was never drawn before.
    int next = 0, reloaded = 0, overBudget = 0;
    std::set<int> smallIndices, smallLoaded;
    unsigned largest = 0;
    scene->beforeDrawing = [&]
    {
        if (handleOf(photo)->texture != shown)
        {
            reloaded++;
        }
        largest = std::max(largest, textures()->totalUsedTextureSize);
        overBudget += textures()->totalUsedTextureSize > CCTextureManager::EvictAbove;
        for (int index : smallIndices)
        {
            if (textures()->getHandle(index)->texture != nullptr)
            {
                smallLoaded.insert(index);
            }
        }
        if (next < static_cast<int>(small.size()))
        {
            SquaresScene::primitiveOf(other)->setTexture(qPrintable(small[next++]), Resource_Cached, false, false,
                                                         false);
            smallIndices.insert(indexOf(other));
        }
    };
    const int start = scene->drawn;
    // Loading the photo again and again, a frame takes a second.
    EXPECT_TRUE(waitFor([&] { return scene->drawn >= start + 100; }, 60000)) << "the frames stalled";
    scene->beforeDrawing = nullptr;

    EXPECT_EQ(0, reloaded) << "the photo was evicted and loaded again";
    EXPECT_EQ(shown, handleOf(photo)->texture);
    EXPECT_EQ(0, overBudget) << "largest total " << largest;
    EXPECT_GT(smallLoaded.size(), 20u) << "the other pictures keep coming";
    nextFrames(3);
    EXPECT_TRUE(near(pixelAt(grab(), toView(-10, -10)), colour)) << "the photo is drawn";
}

TEST_F(PictureLoadingTest, ATileDeletedWhileItsPictureDecodesGetsNothingAndLeavesNothingBehind)
{
    writePicture("leaving.jpg", cameraPhoto(qRgb(200, 60, 60)), "JPEG");
    // No addresses: the picture of its id, from the cache, decoded once the tile is drawn.
    gView->makeCurrent();
    TilePhoto *tile = new TilePhoto(scene, 25.0f, "leaving", nullptr, nullptr);
    tile->setTileSize(25.0f, 25.0f);
    gView->doneCurrent();
    ASSERT_TRUE(tile->hasTexture());
    const int index = tile->tileSquare->textureInfo->primaryIndex;
    CCTextureHandle *handle = textures()->getHandle(index);
    ASSERT_TRUE(waitFor([&] { return handle->decodeTicket != 0; }, 20000));
    // Frames upload, and none runs until this test lets events through again: the picture is
    // still on its way when the tile goes.
    ASSERT_EQ(nullptr, handle->texture);
    ASSERT_FALSE(handle->onLoad.length == 0) << "the tile waits to fit the picture";
    gView->makeCurrent();
    tile->destruct();
    delete tile;
    gView->doneCurrent();

    // The decode ends; what the tile left in the texture's callbacks finds it gone, and the
    // picture is either uploaded into the manager's accounts or dropped.
    ASSERT_TRUE(waitFor([&] { return handle->decodeTicket == 0; }, 60000));
    nextFrames(3);
    EXPECT_EQ(0, handle->onLoad.length);
    EXPECT_EQ(0, textures()->decodesPending());
    unsigned total = 0;
    int loaded = 0;
    for (int i = 0; i < textures()->textureHandles.length; ++i)
    {
        const CCTextureBase *texture = textures()->getHandle(i)->texture;
        if (texture != nullptr)
        {
            total += static_cast<unsigned>(texture->allocatedBytes);
            loaded++;
        }
    }
    EXPECT_EQ(total, textures()->totalUsedTextureSize);
    EXPECT_EQ(loaded, textures()->texturesLoaded);
}

TEST_F(PictureLoadingTest, TheEngineShutsDownSafelyWhileAPictureIsDecoding)
{
    writePicture("unfinished.jpg", cameraPhoto(qRgb(60, 60, 200)), "JPEG");
    gView->makeCurrent();
    CCModelBase *photo = scene->add(0, 0, 60);
    gView->doneCurrent();
    setPicture(photo, "cache/photos/unfinished.jpg");
    ASSERT_TRUE(waitFor([&] { return handleOf(photo)->decodeTicket != 0; }, 20000));
    EXPECT_EQ(nullptr, handleOf(photo)->texture);
    // The window closes now (TearDown): the engine goes, and the texture manager with it, while
    // the worker still decodes. It waits for it and drops what it made.
}

TEST_F(PictureLoadingTest, AFullSizePictureReplacesTheThumbnailOnlyOnceItIsUploaded)
{
    QImage thumbnail(130, 87, QImage::Format_RGB32);
    thumbnail.fill(qRgb(230, 200, 20));
    const QString small = writePicture("photo_thumb.png", thumbnail);
    const QString full = writePicture("photo.jpg", cameraPhoto(qRgb(20, 60, 220)), "JPEG");
    gView->makeCurrent();
    CCModelBase *photo = scene->add(0, 0, 60);
    gView->doneCurrent();
    setPicture(photo, small);
    ASSERT_TRUE(waitFor([&] { return handleOf(photo)->texture != nullptr; }, 20000));
    nextFrames(2);
    EXPECT_TRUE(near(pixelAt(grab(), toView(-10, -10)), qRgb(230, 200, 20)));

    // The full-size picture is asked for: until it is uploaded, the thumbnail stays, never a
    // white square.
    setPicture(photo, full);
    int white = 0, thumbnails = 0;
    scene->beforeDrawing = [&]
    {
        if (handleOf(photo)->texture == nullptr)
        {
            thumbnails++;
        }
    };
    ASSERT_TRUE(waitFor(
        [&]
        {
            const QRgb centre = pixelAt(grab(), toView(-10, -10));
            white += near(centre, qRgb(255, 255, 255), 10);
            return handleOf(photo)->texture != nullptr && near(centre, qRgb(20, 60, 220));
        },
        60000));
    scene->beforeDrawing = nullptr;
    EXPECT_GT(thumbnails, 0) << "the decode took some frames";
    EXPECT_EQ(0, white);
    // Nobody said how large it is drawn: decoded within a quarter of the budget, not at 96 MiB.
    EXPECT_LE(handleOf(photo)->texture->allocatedBytes, static_cast<int>(CCTextureManager::MaxPictureBytes));
}
