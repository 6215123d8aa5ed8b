// Picture decoding for textures: GL extension names and every pixel format prepared for upload.
#include "Rendering/CCOpenGL.h"
#include "Rendering/CCTexturePNG.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

// A plain substring search would accept a longer name that merely contains the word, and a missing
// extension would then be taken as present. The name must be bounded by spaces or by the ends of
// the list.
TEST(TextureExtensions, OnlyAWholeWordCounts)
{
    const char *word = "GL_IMG_texture_format_BGRA8888";
    struct Case
    {
        const char *list;
        bool found;
    };
    // The sixth case is the subtle one: the first hit is part of a longer name, so the search has
    // to go on to the second, which is whole. Empty and null lists simply have no extensions.
    const Case cases[] = {
        {"GL_IMG_texture_format_BGRA8888", true},
        {"GL_A GL_IMG_texture_format_BGRA8888 GL_B", true},
        {"GL_A GL_IMG_texture_format_BGRA8888", true},
        {"GL_IMG_texture_format_BGRA8888_extended GL_B", false},
        {"GL_XGL_IMG_texture_format_BGRA8888", false},
        {"GL_IMG_texture_format_BGRA8888_extended GL_IMG_texture_format_BGRA8888", true},
        {"", false},
        {nullptr, false},
    };
    for (const Case &c : cases)
    {
        // A null pointer must not be streamed as text, so the message shows a word in its place.
        EXPECT_EQ(c.found, CCTexturePNG::ExtensionListHas(c.list, word)) << (c.list != nullptr ? c.list : "null");
    }
}

namespace
{
// A 2 x 2 picture: red, green / blue, half-transparent white.
QImage quadrants(QImage::Format format)
{
    // Painted once in ARGB32 and converted afterwards, so each format starts from the same four
    // colours. Formats without alpha lose the half transparency of the last pixel.
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 255, 0, 255));
    image.setPixel(0, 1, qRgba(0, 0, 255, 255));
    image.setPixel(1, 1, qRgba(255, 255, 255, 128));
    return image.convertToFormat(format);
}

// Goes through the scan line because QImage pads its rows to four bytes: two RGB888 pixels take 6
// bytes in a row of 8. A count larger than one pixel reads on into the next, so the caller must
// stay within the row.
std::vector<unsigned char> pixel(const QImage &image, int x, int y, int bytes)
{
    const uchar *p = image.constScanLine(y) + x * bytes;
    return std::vector<unsigned char>(p, p + bytes);
}
} // namespace

TEST(TexturePreparation, EveryFormatBecomesAnUploadGLTakesWithItsColoursIntact)
{
    struct Case
    {
        const char *name;
        QImage::Format format;
        unsigned glFormat;
        int bytes;
    };
    // Only RGB888 is expected to keep three bytes a pixel. The others, BGR888 included, become
    // four-byte RGBA.
    const Case cases[] = {
        {"ARGB32", QImage::Format_ARGB32, GL_RGBA, 4},
        {"premultiplied ARGB32", QImage::Format_ARGB32_Premultiplied, GL_RGBA, 4},
        {"RGB32", QImage::Format_RGB32, GL_RGBA, 4},
        {"RGB888", QImage::Format_RGB888, GL_RGB, 3},
        {"RGB16", QImage::Format_RGB16, GL_RGBA, 4},
        {"ARGB4444", QImage::Format_ARGB4444_Premultiplied, GL_RGBA, 4},
        {"RGBA64", QImage::Format_RGBA64, GL_RGBA, 4},
        {"indexed", QImage::Format_Indexed8, GL_RGBA, 4},
        {"BGR888", QImage::Format_BGR888, GL_RGBA, 4},
    };
    for (const Case &c : cases)
    {
        // PrepareImage() may convert the picture in place, so each case gets a fresh one and the
        // pixels below are read from it after the call.
        QImage image = quadrants(c.format);
        const CCTexturePNG::Upload upload = CCTexturePNG::PrepareImage(image, false);
        EXPECT_EQ(c.glFormat, upload.pixelFormat) << c.name;
        EXPECT_EQ(c.glFormat, upload.internalFormat) << c.name;
        EXPECT_EQ(c.bytes, upload.bytesPerPixel) << c.name;
        // Red first, whatever order the decoder kept the bytes in.
        const std::vector<unsigned char> first = pixel(image, 0, 0, c.bytes);
        EXPECT_EQ((std::vector<unsigned char>{255, 0, 0}), std::vector<unsigned char>(first.begin(), first.begin() + 3))
            << c.name;
        EXPECT_EQ(0, pixel(image, 1, 0, c.bytes)[0]) << c.name;
        // Not compared with 255 exactly, since a trip through a format with fewer bits or a
        // palette may shift a colour slightly.
        EXPECT_GT(pixel(image, 1, 0, c.bytes)[1], 240) << c.name;
        EXPECT_GT(pixel(image, 0, 1, c.bytes)[2], 240) << c.name;
    }
}

TEST(TexturePreparation, GreyPicturesUseOneOrTwoBytesAPixel)
{
    QImage grey(3, 1, QImage::Format_Grayscale8);
    grey.fill(200);
    // Pure 8-bit grey already has the layout of a luminance upload, one byte for each pixel.
    CCTexturePNG::Upload upload = CCTexturePNG::PrepareImage(grey, false);
    EXPECT_EQ(unsigned(GL_LUMINANCE), upload.pixelFormat);
    EXPECT_EQ(1, upload.bytesPerPixel);

    // Grey with alpha, as a grey-and-alpha PNG decodes: grey then alpha per pixel.
    QImage greyAlpha(2, 1, QImage::Format_ARGB32);
    // The format is the same as for a colour picture; what makes it grey is that red, green and
    // blue agree in each pixel, so that has to be found from the pixels themselves.
    greyAlpha.setPixel(0, 0, qRgba(10, 10, 10, 20));
    greyAlpha.setPixel(1, 0, qRgba(250, 250, 250, 0));
    upload = CCTexturePNG::PrepareImage(greyAlpha, false);
    EXPECT_EQ(unsigned(GL_LUMINANCE_ALPHA), upload.pixelFormat);
    EXPECT_EQ(2, upload.bytesPerPixel);
    // Four bytes from the first pixel cover both: 10 with alpha 20, then 250 with alpha 0. The
    // grey of the fully transparent pixel survives, so it has not been multiplied by its alpha.
    EXPECT_EQ((std::vector<unsigned char>{10, 20, 250, 0}), pixel(greyAlpha, 0, 0, 4));

    // 16-bit grey is not luminance-alpha: it is converted.
    QImage deep(2, 1, QImage::Format_Grayscale16);
    deep.fill(QColor(128, 128, 128));
    upload = CCTexturePNG::PrepareImage(deep, false);
    EXPECT_EQ(unsigned(GL_LUMINANCE_ALPHA), upload.pixelFormat);
    // Both layouts take two bytes a pixel, so size alone cannot tell them apart. Taken as it is,
    // half of the 16-bit value would be read as alpha; converted, it is grey 128 with opaque 255.
    EXPECT_EQ((std::vector<unsigned char>{128, 255}), pixel(deep, 0, 0, 2));

    // With BGRA uploads the bytes stay as they are.
    QImage colour = quadrants(QImage::Format_ARGB32);
    upload = CCTexturePNG::PrepareImage(colour, true);
    // Only the layout of the data is BGRA, the texture itself remains RGBA. The red pixel
    // therefore still reads blue, green, red, alpha: 0, 0, 255, 255.
    EXPECT_EQ(unsigned(GL_BGRA), upload.pixelFormat);
    EXPECT_EQ(unsigned(GL_RGBA), upload.internalFormat);
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 255, 255}), pixel(colour, 0, 0, 4));
}
