#include "CCTexturePNG.h"

#include "Engine/Source/Rendering/CCOpenGL.h"
#include "Engine/Source/Rendering/CCTextureManager.h"
#include "Engine/Source/Tools/CCFileManager.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <string.h>

bool CCTexturePNG::ExtensionListHas(const char *extensions, const char *word)
{
    if (extensions == nullptr || word == nullptr || word[0] == '\0')
    {
        return false;
    }
    const size_t length = strlen(word);
    const char *found = extensions;
    while ((found = strstr(found, word)) != nullptr)
    {
        const bool startsWord = found == extensions || found[-1] == ' ';
        const bool endsWord = found[length] == ' ' || found[length] == '\0';
        if (startsWord && endsWord)
        {
            return true;
        }
        found += length;
    }
    return false;
}

bool CCTexturePNG::HasBGRAExtension()
{
    static int known = -1;
    if (known == -1)
    {
        const char *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
        known = ExtensionListHas(extensions, "GL_IMG_texture_format_BGRA8888") ? 1 : 0;
    }
    return known == 1;
}

int CCTexturePNG::MaxTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // Every GL 2 implementation takes at least this much.
    return size >= 64 ? size : 2048;
}

// True when every pixel is grey (red = green = blue), alpha aside.
static bool allGrey(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
    {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb pixel = line[x];
            if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel))
            {
                return false;
            }
        }
    }
    return true;
}

CCTexturePNG::Upload CCTexturePNG::PrepareImage(QImage &image, bool bgraUpload)
{
    Upload upload;
    switch (image.format())
    {
    case QImage::Format_Grayscale8:
        upload.internalFormat = upload.pixelFormat = GL_LUMINANCE;
        upload.bytesPerPixel = 1;
        return upload;
    case QImage::Format_RGB888:
        upload.internalFormat = upload.pixelFormat = GL_RGB;
        upload.bytesPerPixel = 3;
        return upload;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        // Palettes, 1-bit, 16 bits per channel, RGB16, CMYK and the rest: never uploaded as
        // they are (a 16-bit format is not luminance-alpha).
        image.convertTo(QImage::Format_ARGB32);
        break;
    }

    // Grey with alpha (a font page, a grey-and-alpha PNG) needs two bytes a pixel, not four.
    if (image.format() == QImage::Format_ARGB32 && allGrey(image))
    {
        // Any two-bytes-a-pixel image serves as the buffer: grey then alpha for each pixel.
        QImage packed(image.width(), image.height(), QImage::Format_Grayscale16);
        for (int y = 0; y < image.height(); ++y)
        {
            const QRgb *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            uchar *out = packed.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
            {
                out[x * 2] = static_cast<uchar>(qRed(in[x]));
                out[x * 2 + 1] = static_cast<uchar>(qAlpha(in[x]));
            }
        }
        image = packed;
        upload.internalFormat = upload.pixelFormat = GL_LUMINANCE_ALPHA;
        upload.bytesPerPixel = 2;
        return upload;
    }

    upload.internalFormat = GL_RGBA;
    upload.bytesPerPixel = 4;
    if (bgraUpload)
    {
        upload.pixelFormat = GL_BGRA;
        return upload;
    }
    // QImage keeps 32-bit pixels as B, G, R, A bytes on this machine's byte order; GL_RGBA
    // wants R first.
    upload.pixelFormat = GL_RGBA;
    for (int y = 0; y < image.height(); ++y)
    {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
        {
            uchar *pixel = line + x * 4;
            const uchar blue = pixel[0];
            pixel[0] = pixel[2];
            pixel[2] = blue;
        }
    }
    return upload;
}

// A known format whose header gives a size; only the header is read.
static bool HeaderGivesASize(QImageReader &reader)
{
    const QSize size = reader.canRead() ? reader.size() : QSize();
    return size.isValid() && !size.isEmpty();
}

bool CCTexturePNG::IsPicture(const char *bytes, int length)
{
    if (bytes == nullptr || length <= 0)
    {
        return false;
    }
    QByteArray data = QByteArray::fromRawData(bytes, length);
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
    {
        return false;
    }
    QImageReader reader(&buffer);
    return HeaderGivesASize(reader);
}

bool CCTexturePNG::IsPictureFile(const char *path)
{
    CCText fullPath;
    if (!CCFileManager::GetFilePath(fullPath, path))
    {
        return false;
    }
    QImageReader reader(QString::fromUtf8(fullPath.get()));
    return HeaderGivesASize(reader);
}

bool CCTexturePNG::Decode(const char *fullPath, CCPixelSize box, unsigned maxBytes, int maxTextureSize,
                         bool bgraUpload, QImage &image, Upload &upload, CCPixelSize &pictureSize)
{
    QImageReader reader(QString::fromUtf8(fullPath));
    reader.setAllocationLimit(AllocationLimitMB);
    reader.setAutoTransform(false);
    const QSize stored = reader.size();
    CCPixelSize picture{stored.width(), stored.height()};
    CCPixelSize target = CCDecodeSize(picture, box, maxTextureSize, maxBytes);
    if (!target.isEmpty() && (target.width != stored.width() || target.height != stored.height()))
    {
        reader.setScaledSize(QSize(target.width, target.height));
    }
    if (!reader.read(&image) || image.isNull())
    {
        image = QImage();
        return false;
    }
    if (picture.isEmpty())
    {
        // A header that gave no size: the picture is what was read.
        picture = CCPixelSize{image.width(), image.height()};
        target = CCDecodeSize(picture, box, maxTextureSize, maxBytes);
    }
    // Formats that cannot scale while decoding are scaled after.
    if (image.width() > target.width || image.height() > target.height)
    {
        image = image.scaled(target.width, target.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    pictureSize = picture;
    upload = PrepareImage(image, bgraUpload);
    return true;
}

bool CCTexturePNG::load(const char *path, CCResourceType, bool)
{
    CCText fullPath;
    if (!CCFileManager::GetFilePath(fullPath, path))
    {
        return false;
    }
    QImage image;
    Upload upload;
    CCPixelSize picture;
    if (!Decode(fullPath.get(), CCPixelSize(), CCTextureManager::MaxPictureBytes, MaxTextureSize(), HasBGRAExtension(),
                image, upload, picture))
    {
        return false;
    }
    return uploadPrepared(image, upload);
}

bool CCTexturePNG::loadImage(QImage image)
{
    if (image.isNull())
    {
        return false;
    }
    const int maxSize = MaxTextureSize();
    if (image.width() > maxSize || image.height() > maxSize)
    {
        image = image.scaled(maxSize, maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const Upload upload = PrepareImage(image, HasBGRAExtension());
    return uploadPrepared(image, upload);
}

bool CCTexturePNG::uploadPrepared(const QImage &image, const Upload &upload)
{
    if (image.isNull() || upload.bytesPerPixel == 0)
    {
        return false;
    }
    imageWidth = allocatedWidth = image.width();
    imageHeight = allocatedHeight = image.height();
    allocatedBytes = allocatedWidth * allocatedHeight * upload.bytesPerPixel;

    GLuint name = 0;
    glGenTextures(1, &name);
    glName = name;
    BindGLTexture(glName);

    // Errors left by earlier calls are not this upload's.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // QImage rows are padded to four bytes: GL's default row alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(upload.internalFormat), allocatedWidth, allocatedHeight, 0,
                 upload.pixelFormat, GL_UNSIGNED_BYTE, image.constBits());
    const bool uploaded = glGetError() == GL_NO_ERROR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    BindGLTexture(0);

    if (!uploaded)
    {
        // The caller deletes this texture, which frees the GL name.
        return false;
    }
    return true;
}
