// How large a picture is decoded: at the largest size it can be drawn at on this screen, so that
// a photo of 24 megapixels costs a screenful of pixels, not a hundred megabytes.
#ifndef CCPICTURESIZE_H
#define CCPICTURESIZE_H

struct CCPixelSize
{
    int width = 0;
    int height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const CCPixelSize &other) const { return width == other.width && height == other.height; }
    bool operator!=(const CCPixelSize &other) const { return !(*this == other); }
};

enum class CCPictureKind
{
    // Drawn on a tile: a photo of a grid, a person's picture, an album's cover.
    Thumbnail,
    ProfilePicture,
    Cover,
    // A photo filling the view; it is never zoomed further than that.
    FullView,
};

// The box, in device pixels, that a picture of this kind can be drawn in at most: a tile's side
// (in logical pixels) for the tile kinds, the window for the full view; both times the device
// pixel ratio. An empty box when the sizes are not known yet.
CCPixelSize CCPictureBox(CCPictureKind kind, float tileSide, float windowWidth, float windowHeight, float pixelRatio);

// The size to decode a picture at for a box: its shape kept, inside the box (an empty box is no
// limit), never larger than the picture itself nor than maxTextureSize on a side, and within
// maxBytes at four bytes a pixel. Empty for an empty picture.
CCPixelSize CCDecodeSize(CCPixelSize picture, CCPixelSize box, int maxTextureSize, unsigned maxBytes);

// Whether a picture decoded at decoded would show visibly sharper decoded again for box.
bool CCDecodeWouldGrow(CCPixelSize decoded, CCPixelSize picture, CCPixelSize box, int maxTextureSize,
                       unsigned maxBytes);

#endif
