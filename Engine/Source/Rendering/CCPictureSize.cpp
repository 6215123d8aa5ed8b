/*
 * Works out the pixel size at which a picture is decoded. CCPictureBox() turns a kind of picture
 * and the screen's measures into a bounding box, CCDecodeSize() fits the picture into that box and
 * the texture and memory limits, and CCDecodeWouldGrow() repeats the fit to see whether a new
 * decode would gain anything. The functions keep no state.
 */
#include "CCPictureSize.h"

#include <algorithm>
#include <cmath>

CCPixelSize CCPictureBox(CCPictureKind kind, float tileSide, float windowWidth, float windowHeight, float pixelRatio)
{
    CCPixelSize box;
    // Written as a negation so that NaN is turned away along with zero and negative ratios.
    if (!(pixelRatio > 0.0f))
    {
        return box;
    }
    if (kind == CCPictureKind::FullView)
    {
        box.width = static_cast<int>(std::lround(windowWidth * pixelRatio));
        box.height = static_cast<int>(std::lround(windowHeight * pixelRatio));
    }
    else
    {
        // The picture is fitted into the square tile by its shape, so the square bounds it.
        box.width = box.height = static_cast<int>(std::lround(tileSide * pixelRatio));
    }
    if (box.isEmpty())
    {
        return CCPixelSize();
    }
    return box;
}

CCPixelSize CCDecodeSize(CCPixelSize picture, CCPixelSize box, int maxTextureSize, unsigned maxBytes)
{
    if (picture.isEmpty())
    {
        return CCPixelSize();
    }
    const double width = picture.width;
    const double height = picture.height;
    // Starting at 1 and only ever taking minimums means the picture is never enlarged.
    double scale = 1.0;
    if (!box.isEmpty())
    {
        scale = std::min({scale, box.width / width, box.height / height});
    }
    if (maxTextureSize > 0)
    {
        scale = std::min({scale, maxTextureSize / width, maxTextureSize / height});
    }
    if (maxBytes > 0)
    {
        const double pixels = static_cast<double>(maxBytes) / 4.0;
        // Both sides shrink by the root of the area ratio: 6000 x 4000 with 24000000 bytes allows
        // 6000000 of 24000000 pixels, so the scale is 0.5 and the result 3000 x 2000.
        scale = std::min(scale, std::sqrt(pixels / (width * height)));
    }

    CCPixelSize size;
    // A very long picture keeps at least one pixel: 10000 x 10 in a box of 100 x 100 scales by
    // 0.01, and its height of 0.1 would round to 0.
    size.width = std::max(1, static_cast<int>(std::lround(width * scale)));
    size.height = std::max(1, static_cast<int>(std::lround(height * scale)));
    // Rounding up must not step over a limit.
    const int widest = std::min(box.isEmpty() ? picture.width : std::min(box.width, picture.width),
                                maxTextureSize > 0 ? maxTextureSize : picture.width);
    const int tallest = std::min(box.isEmpty() ? picture.height : std::min(box.height, picture.height),
                                 maxTextureSize > 0 ? maxTextureSize : picture.height);
    size.width = std::min(size.width, widest);
    size.height = std::min(size.height, tallest);
    // Rounding can still exceed the byte limit by a little, so the longer side gives up a pixel at
    // a time. The loop ends at 1 x 1 even if the limit is below four bytes.
    while (maxBytes > 0 && static_cast<double>(size.width) * size.height * 4.0 > maxBytes &&
           (size.width > 1 || size.height > 1))
    {
        if (size.width >= size.height)
        {
            size.width--;
        }
        else
        {
            size.height--;
        }
    }
    return size;
}

bool CCDecodeWouldGrow(CCPixelSize decoded, CCPixelSize picture, CCPixelSize box, int maxTextureSize,
                       unsigned maxBytes)
{
    if (decoded.isEmpty() || picture.isEmpty())
    {
        return false;
    }
    const CCPixelSize wanted = CCDecodeSize(picture, box, maxTextureSize, maxBytes);
    // A pixel or two is rounding, not sharpness.
    return wanted.width > decoded.width + 2 || wanted.height > decoded.height + 2;
}
