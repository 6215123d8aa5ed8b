// 2D widgets drawn with real GL over and under the scene, with their text, gliding where they are sent.
// OpenGL first, so that its extension prototypes are declared before Qt includes the headers.
#include "Rendering/CCOpenGL.h"

#include "Objects/CCTile3DButton.h"
#include "SceneDriver.h"
#include "Widgets/CCWidgetButton.h"

#include <QImage>

namespace
{
int arrivals = 0;
void arrived(int, int)
{
    arrivals++;
}

class WidgetDrawingTest : public SceneDriver<CountingScene>
{
protected:
    // A rectangle of the view given in fractions, in logical pixels.
    QRect area(float left, float top, float right, float bottom) const
    {
        return QRect(QPoint(static_cast<int>(left * gView->width()), static_cast<int>(top * gView->height())),
                     QPoint(static_cast<int>(right * gView->width()) - 1, static_cast<int>(bottom * gView->height()) - 1));
    }
    QPoint at(float x, float y) const
    {
        return QPoint(static_cast<int>(x * gView->width()), static_cast<int>(y * gView->height()));
    }
    // Pixels of a logical area of the view that are nearly white.
    static int whitePixels(const QImage &image, const QRect &logical)
    {
        const double scale = image.width() / static_cast<double>(gView->width());
        int count = 0;
        for (int y = static_cast<int>(logical.top() * scale); y <= static_cast<int>(logical.bottom() * scale); ++y)
        {
            for (int x = static_cast<int>(logical.left() * scale); x <= static_cast<int>(logical.right() * scale); ++x)
            {
                count += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
            }
        }
        return count;
    }
};

bool near(QRgb actual, QRgb expected, int tolerance = 8)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}
} // namespace

TEST_F(WidgetDrawingTest, WidgetsAreDrawnFlatOverAndUnderTheSceneWithTheirTextAndGlideWhereTheyAreSent)
{
    // A picture whose quadrants show which way up it is drawn.
    QImage quadrants(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            quadrants.setPixel(x, y, y < 32 ? (x < 32 ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) : qRgb(255, 255, 0));
        }
    }
    const QString picture = writePicture("quadrants.png", quadrants);

    gView->makeCurrent();
    // A red tile over the middle third of the view: 40 of the camera's 100 units.
    CCTile3DButton *tile = new CCTile3DButton(scene);
    tile->setupTile(40, 40);
    tile->setTileColour(CCColour(1, 0, 0, 1), false);
    scene->tiles.add(tile);

    // Under the scene: a green band across the view.
    CCWidgetButton *under = scene->newButton(0.5f, 0.5f);
    under->setSize(0.45f, 0.3f, false);
    under->setColour(CCColour(0, 1, 0, 1));
    under->drawPass = false;

    // Over it: a blue button fitted to its white text.
    CCWidgetButton *over = scene->newButton(0.5f, 0.5f, "Widget", 0.06f);
    over->setColour(CCColour(0, 0, 1, 1));
    over->textShadow = true;
    over->drawOutline = true;
    over->onMoved = CCWidgetCallback(arrived, 0, 0);

    CCWidgetButton *pictured = scene->newButton(0.2f, 0.15f);
    pictured->setSize(0.1f, true);
    pictured->setColour(CCColour(1, 1, 1, 1));
    pictured->setTexture(qPrintable(picture), Resource_Cached);
    gView->doneCurrent();
    nextFrames(80); // the tile has grown in and the picture is loaded

    QImage frame = grab();
    frame.save(QString(GLIMMERBOX_BUILD_DIR) + "/widgets.png");
    const float aspect = 480.0f / 720.0f;
    const float halfWidth = over->size[0], halfHeight = over->size[1];
    const float textHalfWidth = over->textHalfSize[0], textHalfHeight = over->textHalfSize[1] * aspect;
    ASSERT_GT(textHalfWidth, 0.02f);

    EXPECT_TRUE(near(pixelAt(frame, at(0.5f - halfWidth + 0.01f, 0.5f)), qRgb(0, 0, 255)))
        << "the button's left margin, over the red tile";
    EXPECT_TRUE(near(pixelAt(frame, at(0.5f, 0.5f - halfHeight + 0.006f)), qRgb(0, 0, 255))) << "its top margin";
    EXPECT_TRUE(near(pixelAt(frame, at(0.5f, 0.4f)), qRgb(255, 0, 0))) << "the tile beside the button";
    EXPECT_TRUE(near(pixelAt(frame, at(0.1f, 0.5f)), qRgb(0, 255, 0))) << "the band beside the tile";
    EXPECT_TRUE(near(pixelAt(frame, at(0.5f, 0.1f)), qRgb(0, 0, 0), 0)) << "nothing above the band";

    // The text: white inside its box, none in the button's margins.
    const QRect textBox = area(0.5f - textHalfWidth, 0.5f - textHalfHeight, 0.5f + textHalfWidth, 0.5f + textHalfHeight);
    const int inText = whitePixels(frame, textBox);
    EXPECT_GT(inText, textBox.width() * textBox.height() / 20) << "the letters are drawn";
    EXPECT_EQ(0, whitePixels(frame, area(0.5f - halfWidth + 0.003f, 0.5f - halfHeight + 0.003f, 0.5f - textHalfWidth - 0.006f,
                                          0.5f + halfHeight - 0.003f)))
        << "left of the text";
    EXPECT_EQ(0, whitePixels(frame, area(0.5f - textHalfWidth, 0.5f + textHalfHeight + 0.006f, 0.5f + textHalfWidth,
                                          0.5f + halfHeight - 0.003f)))
        << "below the text";

    // The picture the right way up, square on screen.
    const float pictureHalf = 0.1f;
    EXPECT_TRUE(near(pixelAt(frame, at(0.2f - pictureHalf / 2, 0.15f - pictureHalf * aspect / 2)), qRgb(255, 0, 0), 12))
        << "top left";
    EXPECT_TRUE(near(pixelAt(frame, at(0.2f + pictureHalf / 2, 0.15f - pictureHalf * aspect / 2)), qRgb(0, 255, 0), 12))
        << "top right";
    EXPECT_TRUE(near(pixelAt(frame, at(0.2f, 0.15f + pictureHalf * aspect / 2)), qRgb(255, 255, 0), 12)) << "bottom";

    // Sent up and faded to white: it glides there and says so once.
    arrivals = 0;
    over->setTargetPosition(0.5f, 0.2f);
    over->setTargetColour(CCColour(1, 1, 1, 1));
    over->moveSpeed = 2.0f;
    ASSERT_TRUE(waitFor([] { return arrivals > 0; }, 10000));
    nextFrames(2);
    frame = grab();
    EXPECT_EQ(1, arrivals);
    EXPECT_TRUE(near(pixelAt(frame, at(0.5f - halfWidth + 0.01f, 0.2f)), qRgb(255, 255, 255)))
        << "the button where it was sent, in its new colour";
    EXPECT_TRUE(near(pixelAt(frame, at(0.5f - halfWidth + 0.01f, 0.5f)), qRgb(255, 0, 0))) << "the tile where it was";
}
