// The size a picture is decoded at: as large as it can be drawn on this screen, its shape kept,
// never larger than itself, than GL takes, or than a quarter of the texture budget.
#include "Rendering/CCPictureSize.h"
#include "Rendering/CCTextureManager.h"

#include <gtest/gtest.h>

#include <ostream>

static std::ostream &operator<<(std::ostream &out, const CCPixelSize &size)
{
    return out << size.width << " x " << size.height;
}

namespace
{
const char *kindName(CCPictureKind kind)
{
    switch (kind)
    {
    case CCPictureKind::Thumbnail:
        return "thumbnail";
    case CCPictureKind::ProfilePicture:
        return "profile picture";
    case CCPictureKind::Cover:
        return "cover";
    case CCPictureKind::FullView:
        return "full view";
    }
    return "?";
}
} // namespace

TEST(DecodeSize, EachKindOfPictureAtPixelRatiosOneAndTwo)
{
    // A grid tile of a 480 x 720 window is 24.25 of its 100 units: 116.4 logical pixels.
    const float tile = 116.4f;
    const unsigned budget = CCTextureManager::MaxPictureBytes;
    struct Case
    {
        CCPictureKind kind;
        float pixelRatio;
        CCPixelSize picture;
        CCPixelSize decoded;
    };
    const Case cases[] = {
        // A thumbnail the service made, and one as large as the camera's picture.
        {CCPictureKind::Thumbnail, 1, {130, 98}, {116, 87}},
        {CCPictureKind::Thumbnail, 2, {130, 98}, {130, 98}},
        {CCPictureKind::Thumbnail, 1, {6000, 4000}, {116, 77}},
        {CCPictureKind::Thumbnail, 2, {6000, 4000}, {233, 155}},
        {CCPictureKind::ProfilePicture, 1, {200, 200}, {116, 116}},
        {CCPictureKind::ProfilePicture, 2, {200, 200}, {200, 200}},
        {CCPictureKind::Cover, 1, {720, 540}, {116, 87}},
        {CCPictureKind::Cover, 2, {720, 540}, {233, 175}},
        // The full view fills the window's width, or its height when the photo stands upright.
        {CCPictureKind::FullView, 1, {6000, 4000}, {480, 320}},
        {CCPictureKind::FullView, 2, {6000, 4000}, {960, 640}},
        {CCPictureKind::FullView, 1, {4000, 6000}, {480, 720}},
        {CCPictureKind::FullView, 2, {4000, 6000}, {960, 1440}},
        {CCPictureKind::FullView, 1, {720, 540}, {480, 360}},
        {CCPictureKind::FullView, 2, {720, 540}, {720, 540}},
    };
    for (const Case &c : cases)
    {
        const CCPixelSize box = CCPictureBox(c.kind, tile, 480, 720, c.pixelRatio);
        EXPECT_EQ(c.decoded, CCDecodeSize(c.picture, box, 16384, budget))
            << kindName(c.kind) << " of " << c.picture << " at " << c.pixelRatio;
    }
}

TEST(DecodeSize, AWindowTooBigForTheBudgetOrForGLGetsASmallerPicture)
{
    const CCPixelSize photo{6000, 4000};
    // A full-HD window at twice the density: 3240 x 2160 would take 28 MB.
    const CCPixelSize box = CCPictureBox(CCPictureKind::FullView, 0, 1920, 1080, 2);
    EXPECT_EQ((CCPixelSize{3840, 2160}), box);
    const CCPixelSize decoded = CCDecodeSize(photo, box, 16384, CCTextureManager::MaxPictureBytes);
    EXPECT_EQ((CCPixelSize{1774, 1182}), decoded);
    EXPECT_LE(decoded.width * decoded.height * 4, static_cast<int>(CCTextureManager::MaxPictureBytes));
    // GL taking 2048 a side at most.
    EXPECT_EQ((CCPixelSize{2048, 1365}), CCDecodeSize(photo, box, 2048, 0));
    // No box yet: the whole picture, within the same limits.
    EXPECT_EQ((CCPixelSize{2048, 1365}), CCDecodeSize(photo, CCPixelSize(), 2048, 0));
    EXPECT_EQ((CCPixelSize{640, 480}), CCDecodeSize({640, 480}, CCPixelSize(), 2048, CCTextureManager::MaxPictureBytes));
    // A sliver keeps a pixel.
    EXPECT_EQ((CCPixelSize{2048, 1}), CCDecodeSize({30000, 2}, CCPixelSize(), 2048, 0));
}

TEST(DecodeSize, UnknownSizesGiveNoBoxAndNothingIsMadeOfAnEmptyPicture)
{
    EXPECT_TRUE(CCPictureBox(CCPictureKind::Thumbnail, 0, 480, 720, 1).isEmpty()) << "a tile of unknown size";
    EXPECT_TRUE(CCPictureBox(CCPictureKind::FullView, 100, 0, 0, 1).isEmpty()) << "no window yet";
    EXPECT_TRUE(CCPictureBox(CCPictureKind::FullView, 100, 480, 720, 0).isEmpty());
    EXPECT_TRUE(CCDecodeSize(CCPixelSize(), {480, 720}, 2048, 0).isEmpty());
}

TEST(DecodeSize, APictureIsDecodedAgainOnlyWhenALargerBoxShowsItSharper)
{
    const CCPixelSize photo{6000, 4000};
    const CCPixelSize thumbnailBox{116, 116};
    const CCPixelSize decoded = CCDecodeSize(photo, thumbnailBox, 16384, 0);
    EXPECT_FALSE(CCDecodeWouldGrow(decoded, photo, thumbnailBox, 16384, 0));
    EXPECT_FALSE(CCDecodeWouldGrow(decoded, photo, {117, 117}, 16384, 0)) << "a pixel is rounding";
    EXPECT_TRUE(CCDecodeWouldGrow(decoded, photo, {480, 720}, 16384, 0));
    EXPECT_FALSE(CCDecodeWouldGrow({130, 98}, {130, 98}, {480, 720}, 16384, 0)) << "the picture is no larger";
}
