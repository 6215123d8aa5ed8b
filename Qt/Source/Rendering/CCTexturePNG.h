// A texture decoded by Qt from any picture format it reads (PNG and JPEG in practice).
#ifndef CCTEXTUREPNG_H
#define CCTEXTUREPNG_H

#include "Engine/Source/Rendering/CCPictureSize.h"
#include "Engine/Source/Rendering/CCTextureBase.h"

class QImage;

class CCTexturePNG : public CCTextureBase
{
public:
    // Decoding stops rather than allocate more than this for one picture.
    static constexpr int AllocationLimitMB = 256;

    // How a decoded picture goes to GL.
    struct Upload
    {
        unsigned internalFormat = 0;
        unsigned pixelFormat = 0;
        int bytesPerPixel = 0;
    };

    // Decodes and uploads; the resource type and mipmap flag make no difference here.
    bool load(const char *path, CCResourceType resourceType, bool mipmap) override;
    bool createGLTexture() override { return true; }

    // Whether the bytes open as a picture Qt decodes: a known format whose header gives a size.
    static bool IsPicture(const char *bytes, int length);
    // The same for a file below the root folder; only its header is read.
    static bool IsPictureFile(const char *path);

    // Uploads a decoded picture (scaled down first when larger than GL allows).
    bool loadImage(QImage image);
    // Uploads a picture PrepareImage has made ready; on the drawing thread.
    bool uploadPrepared(const QImage &image, const Upload &upload);

    // Reads a file (a full path) at the size CCDecodeSize gives for box, maxTextureSize and
    // maxBytes, scaling while decoding where the format can (JPEG can), and prepares it for GL.
    // Touches no GL and nothing shared: the decode workers call it. False when the file is
    // missing or holds nothing that decodes.
    static bool Decode(const char *fullPath, CCPixelSize box, unsigned maxBytes, int maxTextureSize, bool bgraUpload,
                       QImage &image, Upload &upload, CCPixelSize &pictureSize);

    // Puts the picture into a form GL takes and says how to upload it: 8-bit grey as
    // luminance, grey with alpha as luminance-alpha, 24-bit as RGB, 32-bit as RGBA; every
    // other format is converted to 32-bit ARGB first.
    static Upload PrepareImage(QImage &image, bool bgraUpload);
    // Whether a GL extension list names word as a whole entry; a null list names nothing.
    static bool ExtensionListHas(const char *extensions, const char *word);
    // Whether the current context takes BGRA pixel data (asked once per run).
    static bool HasBGRAExtension();
    static int MaxTextureSize();
};

#endif
