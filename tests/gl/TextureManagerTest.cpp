// The texture manager with real GL: picture formats, failures, the upload budget, eviction, a lost context.
// OpenGL first, so that its extension prototypes are declared before Qt includes the headers.
#include "Rendering/CCOpenGL.h"

#include "EngineWindow.h"
#include "Rendering/CCPrimitives.h"
#include "Rendering/CCTextureManager.h"
#include "Rendering/CCTexturePNG.h"
#include "Tools/CCCameraAppUI.h"

#include <QImage>
#include <QThread>

#include <string>
#include <vector>

namespace
{
// Fixture in which the tests play the frame loop by hand. updateLoadThrottle() begins a frame and
// sets its upload budget, bindTexture() stands for drawing with a picture and asks for its decode,
// and collectDecodes() followed by uploadDecoded() does the work after the frame. Waiting is done
// by sleeping, which runs no event loop, so no engine frame slips in between to change the counts
// or the order of use.
class TextureManagerTest : public EngineWindow
{
protected:
    void SetUp() override
    {
        EngineWindow::SetUp();
        // The context stays current after SetUp, because the tests upload, bind and read back
        // textures directly.
        gView->makeCurrent();
        textures = engine->textureManager;
    }

    // Binds, waiting for the decode and the upload that drawn frames would do.
    bool bindNow(int index)
    {
        // 4000 tries of 5 ms give a picture at least 20 seconds, so a slow machine does not fail
        // the test while a decode that never arrives still ends it.
        for (int tries = 0; tries < 4000; ++tries)
        {
            if (textures->bindTexture(index))
            {
                return true;
            }
            const CCTextureHandle *handle = textures->getHandle(index);
            // A refused bind means either waiting or failed, and loadable tells them apart. A
            // failed picture ends the loop at once instead of using up all the tries.
            if (handle == nullptr || !handle->loadable)
            {
                return false;
            }
            QThread::msleep(5);
            // Collecting comes before uploading, so a decode that finished during the sleep can go
            // up in the same round and the next try can bind it.
            textures->collectDecodes();
            textures->uploadDecoded();
        }
        return false;
    }

    // Waits until count decodes have finished (and are not uploaded yet).
    bool decodedAll(int count)
    {
        // Nothing is uploaded here, so finished decodes pile up until the test itself calls
        // uploadDecoded() and can count what one call takes.
        for (int tries = 0; tries < 4000 && textures->decodesReady() < count; ++tries)
        {
            QThread::msleep(5);
            textures->collectDecodes();
        }
        // An exact match also catches decodes left over from an earlier step, which would upset
        // the upload counts.
        return textures->decodesReady() == count;
    }

    // Without load or resident this only hands out an index, and the picture is fetched on a later
    // bind. Either flag has the texture there when the call returns.
    int assign(const QString &name, bool load = false, bool resident = false)
    {
        return textures->assignTextureIndex(qPrintable(name), Resource_Cached, false, load, resident);
    }

    // The texture's pixels as GL holds them, read back as RGBA bytes.
    std::vector<unsigned char> texels(const CCTextureBase *texture)
    {
        // Four bytes a texel whatever the stored format, since GL converts to the RGBA asked for.
        // The allocated size counts and not the picture's, because glGetTexImage writes the whole
        // level.
        std::vector<unsigned char> bytes(static_cast<size_t>(texture->allocatedWidth * texture->allocatedHeight * 4));
        glBindTexture(GL_TEXTURE_2D, texture->glName);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        // The direct glBindTexture above bypasses the manager. Rebinding brings GL back in line
        // with the texture the manager holds as current, on which later binds and checks rely.
        textures->rebindCurrentTexture();
        return bytes;
    }

    // Asks GL what it stored for level 0, so a wrong format in the upload shows even when the
    // texture object's own fields look right.
    GLint internalFormat(const CCTextureBase *texture)
    {
        GLint format = 0;
        glBindTexture(GL_TEXTURE_2D, texture->glName);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        textures->rebindCurrentTexture();
        return format;
    }

    CCTextureManager *textures = nullptr;
};

// This fill takes a raw pixel value, which is a colour only in the 32-bit formats. Callers wanting
// another layout convert the result instead of passing that format.
QImage solid(int width, int height, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// The checksum a PNG chunk ends with, worked out bit by bit. A valid one lets the decoder get as
// far as the size in the header instead of stopping at a damaged chunk.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
    {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
        {
            // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // constant is mixed in only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A PNG whose header promises a picture far larger than any allowance, with no real data.
QByteArray hugePngHeader()
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // A chunk is its data length, type, data and checksum. The length counts the data alone while
    // the checksum covers type and data, which is why the two are joined in body first.
    const auto chunk = [&](const char *type, const QByteArray &data) {
        const auto be32 = [&](quint32 value) {
            // PNG numbers are big-endian: 30000, or 0x7530, goes out as 00 00 75 30.
            for (int shift = 24; shift >= 0; shift -= 8)
            {
                png.append(static_cast<char>((value >> shift) & 0xff));
            }
        };
        be32(static_cast<quint32>(data.size()));
        QByteArray body = QByteArray(type, 4) + data;
        png.append(body);
        be32(crc32(body));
    };
    QByteArray header;
    // Width and height. As RGBA this would need 30000 x 30000 x 4 = 3,600,000,000 bytes, so the
    // picture has to be refused for its declared size.
    for (quint32 value : {30000u, 30000u})
    {
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            header.append(static_cast<char>((value >> shift) & 0xff));
        }
    }
    header.append("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, no interlace
    chunk("IHDR", header);
    chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", QByteArray());
    return png;
}
} // namespace

TEST_F(TextureManagerTest, TheWhiteTextureIsIndexZeroAndANameKeepsItsIndex)
{
    CCTextureHandle *white = textures->getHandle(0);
    ASSERT_NE(nullptr, white);
    EXPECT_STREQ("Resources/Textures/white.png", white->filename.get());
    ASSERT_NE(nullptr, white->texture);
    EXPECT_TRUE(white->alwaysResident);
    // The two font pages come next and stay loaded.
    EXPECT_TRUE(textures->getHandle(1)->alwaysResident);
    EXPECT_NE(nullptr, textures->getHandle(2)->texture);
    EXPECT_EQ(unsigned(GL_LUMINANCE_ALPHA), unsigned(internalFormat(textures->getHandle(1)->texture)))
        << "font pages are white glyphs on clear: grey with alpha";

    const QString name = writePicture("same.png", solid(4, 4, qRgb(10, 200, 30)));
    const int index = assign(name);
    // Indexes 0 to 2 belong to the white texture and the two font pages, so a test's own picture
    // comes after them.
    EXPECT_GT(index, 2);
    EXPECT_EQ(index, assign(name));
    EXPECT_EQ(nullptr, textures->getHandle(index)->texture) << "assigning alone loads nothing";
    EXPECT_EQ(index, assign(name, true));
    CCTextureBase *loaded = textures->getHandle(index)->texture;
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(index, assign(name, true));
    // The same pointer proves more than the same index: a reload would have put a new texture
    // object into the handle.
    EXPECT_EQ(loaded, textures->getHandle(index)->texture) << "asking again with load does not reload";
}

TEST_F(TextureManagerTest, EachPictureKindUploadsInItsFormatWithItsColours)
{
    QImage grey(4, 2, QImage::Format_Grayscale8);
    grey.fill(77);
    // Red, green and blue are equal, so this is expected to go up as grey with alpha at 2 bytes a
    // texel although the QImage holds 4.
    QImage greyAlpha = solid(4, 2, qRgba(200, 200, 200, 100));
    QImage colour = solid(4, 2, qRgba(255, 0, 0, 255));
    // One texel of another colour and alpha, read back as the second of the first row, shows that
    // neither position nor transparency is lost.
    colour.setPixel(1, 0, qRgba(0, 0, 255, 60));
    QImage palette = solid(4, 2, qRgb(0, 255, 0)).convertToFormat(QImage::Format_Indexed8);

    struct Case
    {
        const char *name;
        QImage image;
        GLint format;
        int bytes;
        // The expected RGBA bytes of the texels at x = 0 and x = 1 in the first row.
        std::vector<unsigned char> first, second;
    };
    const std::vector<Case> cases = {
        // Read back as RGBA, GL puts luminance in red alone.
        {"grey", grey, GL_LUMINANCE, 1, {77, 0, 0, 255}, {77, 0, 0, 255}},
        {"grey with alpha", greyAlpha, GL_LUMINANCE_ALPHA, 2, {200, 0, 0, 100}, {200, 0, 0, 100}},
        {"colour with alpha", colour, GL_RGBA, 4, {255, 0, 0, 255}, {0, 0, 255, 60}},
        {"opaque colour", solid(4, 2, qRgb(255, 128, 0), QImage::Format_RGB32), GL_RGBA, 4, {255, 128, 0, 255}, {255, 128, 0, 255}},
        {"palette", palette, GL_RGBA, 4, {0, 255, 0, 255}, {0, 255, 0, 255}},
    };
    for (const Case &c : cases)
    {
        const int index = assign(writePicture(QString(c.name).replace(' ', '_') + ".png", c.image));
        ASSERT_TRUE(bindNow(index)) << c.name;
        const CCTextureBase *texture = textures->getHandle(index)->texture;
        EXPECT_EQ(c.format, internalFormat(texture)) << c.name;
        // For 4 x 2 texels that is 8 bytes as grey, 16 as grey with alpha and 32 as RGBA. The
        // eviction budget is reckoned in these bytes.
        EXPECT_EQ(4 * 2 * c.bytes, texture->allocatedBytes) << c.name;
        EXPECT_EQ(4, texture->imageWidth) << c.name;
        const std::vector<unsigned char> bytes = texels(texture);
        EXPECT_EQ(c.first, std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4)) << c.name;
        EXPECT_EQ(c.second, std::vector<unsigned char>(bytes.begin() + 4, bytes.begin() + 8)) << c.name;
    }

    // A 24-bit picture goes up as RGB.
    CCTexturePNG rgb;
    ASSERT_TRUE(rgb.loadImage(solid(3, 3, qRgb(1, 2, 3)).convertToFormat(QImage::Format_RGB888)));
    EXPECT_EQ(GL_RGB, internalFormat(&rgb));
    // 3 x 3 texels of 3 bytes. QImage pads each 9-byte row to 12, and that padding must not be
    // counted.
    EXPECT_EQ(27, rgb.allocatedBytes);
    const std::vector<unsigned char> rgbBytes = texels(&rgb);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 255}), std::vector<unsigned char>(rgbBytes.begin(), rgbBytes.begin() + 4));
}

TEST_F(TextureManagerTest, MissingCorruptAndOversizedPicturesFailWithoutStoppingAnything)
{
    scratch.write("cache/photos/corrupt.jpg", QByteArray("\xff\xd8\xff\xe0 this is not a picture", 26));
    scratch.write("cache/photos/huge.png", hugePngHeader());
    // Four ways to fail: no file, unreadable data, a size over the allowance, and a path that
    // leads out of the cache root. All must end in the same state, a handle no longer loadable
    // with white bound in its place.
    for (const char *name : {"cache/photos/missing.jpg", "cache/photos/corrupt.jpg", "cache/photos/huge.png",
                             "../outside.png"})
    {
        const int index = textures->assignTextureIndex(name, Resource_Cached, false, false, false);
        EXPECT_FALSE(bindNow(index)) << name;
        EXPECT_FALSE(textures->getHandle(index)->loadable) << name;
        EXPECT_EQ(textures->getHandle(0)->texture->glName, textures->currentGLTexture) << name << ": white stands in";
        // The failure is remembered in the handle, so a broken picture does not cost a new decode
        // in every frame that draws it.
        EXPECT_FALSE(bindNow(index)) << name << ": and keeps standing in";
        EXPECT_EQ(nullptr, textures->getTexture(index)) << name;
    }
    EXPECT_EQ(GL_NO_ERROR, glGetError());

    // Wider than GL takes: scaled down to fit, keeping its shape.
    const int limit = CCTexturePNG::MaxTextureSize();
    const int index = assign(writePicture("wide.png", solid(limit + 16, 2, qRgb(9, 9, 200))));
    ASSERT_TRUE(bindNow(index));
    const CCTextureBase *wide = textures->getHandle(index)->texture;
    EXPECT_EQ(limit, wide->imageWidth);
    // Two rows scaled by limit / (limit + 16) come to just under 2, so rounding may leave one row
    // or two.
    EXPECT_LE(wide->imageHeight, 2);
}

TEST_F(TextureManagerTest, AfterADrawnFrameDecodedPicturesGoUpWithinABudgetThatIsSmallerWhileACameraMoves)
{
    CCCameraAppUI *camera = new CCCameraAppUI();
    engine->cameras.add(camera);
    // Half a megabyte each as RGBA.
    std::vector<int> pictures;
    // 362 x 362 x 4 = 524,176 bytes, just under half a MiB: two make 1,048,352 and still fit in
    // 1,048,576, while a third does not.
    for (int i = 0; i < 8; ++i)
    {
        pictures.push_back(assign(writePicture(QString("half%1.png").arg(i), solid(362, 362, qRgb(10 * i, 0, 0)))));
    }
    const int large = assign(writePicture("large.png", solid(1024, 1024, qRgb(0, 0, 200)))); // 4 MiB

    // updateLoadThrottle() looks at the cameras in the engine's list, so the flag has to be set
    // before the call that begins the frame.
    camera->moved = true;
    textures->updateLoadThrottle();
    EXPECT_EQ(CCTextureManager::UploadBudgetMoving, textures->uploadBudget);
    for (int index : pictures)
    {
        EXPECT_FALSE(textures->bindTexture(index)) << "decoded first: white stands in";
        EXPECT_TRUE(textures->getHandle(index)->loadable) << "waiting is not failing";
    }
    EXPECT_EQ(textures->getHandle(0)->texture->glName, textures->currentGLTexture);
    // All eight are decoded before the first upload, so the number that goes up depends on the
    // budget and not on the speed of the decoder.
    ASSERT_TRUE(decodedAll(8));
    const int uploaded = textures->texturesUploaded;
    EXPECT_TRUE(textures->uploadDecoded());
    EXPECT_EQ(uploaded + 2, textures->texturesUploaded) << "a megabyte while the camera moves";

    // At rest: four megabytes a frame, which takes the rest.
    camera->moved = false;
    textures->updateLoadThrottle();
    EXPECT_EQ(CCTextureManager::UploadBudgetAtRest, textures->uploadBudget);
    // The six left need 6 x 524,176 = 3,145,056 bytes, which fits in the 4 MiB of one frame at
    // rest.
    EXPECT_TRUE(textures->uploadDecoded());
    EXPECT_EQ(uploaded + 8, textures->texturesUploaded);
    for (int index : pictures)
    {
        EXPECT_TRUE(textures->bindTexture(index));
    }
    EXPECT_FALSE(textures->uploadDecoded()) << "nothing left to do";

    // A picture larger than a frame's budget goes up alone in a frame of its own.
    camera->moved = true;
    // The picture takes 4 MiB against a moving budget of 1 MiB. If it had to fit, it could not
    // appear until the camera came to rest.
    textures->updateLoadThrottle();
    EXPECT_FALSE(textures->bindTexture(large));
    ASSERT_TRUE(decodedAll(1));
    EXPECT_TRUE(textures->uploadDecoded());
    EXPECT_TRUE(textures->bindTexture(large));

    // The engine's list holds a plain pointer, so the camera must leave it before it is deleted.
    engine->cameras.remove(camera);
    delete camera;
}

TEST_F(TextureManagerTest, OverBudgetTheLeastRecentlyDrawnGoFirstButNeverWhatTheFrameDrew)
{
    // 4 MiB each as RGBA.
    const QImage picture = solid(1024, 1024, qRgb(200, 30, 30));
    const unsigned photoBytes = 4194304u;
    const int resident = assign(writePicture("resident.png", picture), false, true);
    ASSERT_NE(nullptr, textures->getHandle(resident)->texture);

    // As many as fit, each drawn in a frame of its own.
    std::vector<int> photos;
    // Fills up to the limit without crossing it, so nothing is evicted yet. The resident picture
    // takes 4 of the 32 MiB and the white and font textures a little more, which leaves room for
    // six photos at most.
    while (textures->totalUsedTextureSize + photoBytes <= CCTextureManager::EvictAbove)
    {
        // A new frame for each photo gives each its own time of last use. Photos drawn in one
        // frame would tie, and the order of eviction could not be tested.
        textures->updateLoadThrottle();
        photos.push_back(assign(writePicture(QString("photo%1.png").arg(photos.size()), picture)));
        ASSERT_TRUE(bindNow(photos.back()));
    }
    ASSERT_GE(photos.size(), 4u);
    const unsigned full = textures->totalUsedTextureSize;
    // Photo 0 is drawn again: it is not the least recently drawn any more.
    textures->updateLoadThrottle();
    ASSERT_TRUE(bindNow(photos[0]));

    // This frame draws photo 1, the least recently drawn; one more lifts the total over 32 MiB.
    textures->updateLoadThrottle();
    ASSERT_TRUE(bindNow(photos[1]));
    const int newest = assign(writePicture("newest.png", picture));
    // From longest unused to latest the photos now stand 2, 3 and so on, then 0, then 1. Photo 1
    // would have been the first to go had this frame not drawn it.
    ASSERT_TRUE(bindNow(newest));
    EXPECT_LE(textures->totalUsedTextureSize, CCTextureManager::EvictTo);
    EXPECT_LT(textures->totalUsedTextureSize, full);
    EXPECT_NE(nullptr, textures->getHandle(photos[1])->texture) << "drawn in this frame";
    EXPECT_NE(nullptr, textures->getHandle(photos[0])->texture) << "drawn in the frame before";
    EXPECT_EQ(nullptr, textures->getHandle(photos[2])->texture) << "the least recently drawn went first";
    // Eviction must take an unbroken run starting at photo 2: a photo that is gone while the one
    // before it stays was taken out of turn.
    for (size_t i = 3; i < photos.size(); ++i)
    {
        if (textures->getHandle(photos[i])->texture == nullptr)
        {
            EXPECT_EQ(nullptr, textures->getHandle(photos[i - 1])->texture) << "in the order they were drawn";
        }
    }
    // With six photos the total was 28 MiB plus the small textures, and the new one makes that 32
    // plus. Three evictions bring it to 20 plus, and adding one photo back would pass 24, so no
    // photo went needlessly.
    EXPECT_GT(textures->totalUsedTextureSize + photoBytes, CCTextureManager::EvictTo)
        << "eviction stops once the new one fits under 24 MiB";
    EXPECT_NE(nullptr, textures->getHandle(resident)->texture);
    EXPECT_NE(nullptr, textures->getHandle(0)->texture);
    EXPECT_NE(nullptr, textures->getHandle(1)->texture) << "font pages stay";

    // A frame that draws all there is leaves no room: the next pictures wait, and the budget
    // is kept.
    textures->updateLoadThrottle();
    // Binding marks a texture as drawn in this frame, so after this loop nothing loaded may be
    // evicted.
    for (int i = 0; i < textures->textureHandles.length; ++i)
    {
        if (textures->getHandle(i)->texture != nullptr)
        {
            textures->bindTexture(i);
        }
    }
    std::vector<int> waiting;
    // Three more need 12 MiB, more than is left below the upper limit while everything loaded is
    // protected.
    for (int i = 0; i < 3; ++i)
    {
        waiting.push_back(assign(writePicture(QString("waiting%1.png").arg(i), picture)));
        EXPECT_FALSE(textures->bindTexture(waiting.back()));
    }
    ASSERT_TRUE(decodedAll(3));
    textures->uploadDecoded();
    EXPECT_LE(textures->totalUsedTextureSize, CCTextureManager::EvictAbove);
    EXPECT_GT(textures->decodesReady(), 0) << "at least one waits for room";
    // The next frame draws only them: they go up, what is not drawn makes way.
    textures->updateLoadThrottle();
    // The textures the last frame drew are not drawn in this one and lose their protection, so the
    // waiting pictures find room without passing the limit.
    for (int index : waiting)
    {
        EXPECT_TRUE(bindNow(index));
    }
    EXPECT_LE(textures->totalUsedTextureSize, CCTextureManager::EvictAbove);
    // An evicted texture comes back on its next bind.
    textures->updateLoadThrottle();
    ASSERT_TRUE(bindNow(photos[2]));
}

// The total here is far below the eviction limits: trimming goes by use in the last frame alone,
// not by budget. Always-resident textures are exempt although that frame did not draw them.
TEST_F(TextureManagerTest, TrimmedAtRestOnlyWhatTheLastDrawnFrameDrewStays)
{
    const QImage picture = solid(64, 64, qRgb(10, 120, 40));
    const int resident = assign(writePicture("resident.png", picture), false, true);
    std::vector<int> photos;
    textures->updateLoadThrottle();
    for (int i = 0; i < 3; ++i)
    {
        photos.push_back(assign(writePicture(QString("photo%1.png").arg(i), picture)));
        ASSERT_TRUE(bindNow(photos.back()));
    }
    // The last drawn frame shows photo 1 and asks for photo 2's new decode.
    textures->updateLoadThrottle();
    ASSERT_TRUE(textures->bindTexture(photos[1]));
    const unsigned before = textures->totalUsedTextureSize;
    // Read before the trim, because the texture object is gone from the handle afterwards.
    const unsigned photoBytes = unsigned(textures->getHandle(photos[0])->texture->allocatedBytes);
    // Photo 2 is not bound in this frame, so this mark alone must keep it. Setting it by hand
    // stands for a frame that asked for the picture while its new decode was under way.
    textures->getHandle(photos[2])->lastFrameWanted = textures->frameNumber;

    // The return value is the number of bytes freed, here photo 0 alone: 64 x 64 x 4 = 16,384.
    EXPECT_EQ(photoBytes, textures->trimToLastFrame());
    EXPECT_EQ(before - photoBytes, textures->totalUsedTextureSize);
    EXPECT_EQ(nullptr, textures->getHandle(photos[0])->texture);
    EXPECT_NE(nullptr, textures->getHandle(photos[1])->texture) << "drawn";
    EXPECT_NE(nullptr, textures->getHandle(photos[2])->texture) << "wanted";
    EXPECT_NE(nullptr, textures->getHandle(resident)->texture);
    EXPECT_NE(nullptr, textures->getHandle(0)->texture);
    EXPECT_NE(nullptr, textures->getHandle(1)->texture) << "font pages stay";
    EXPECT_EQ(0u, textures->trimToLastFrame()) << "nothing more to let go";

    // Scrolled back into view, a trimmed picture loads again.
    textures->updateLoadThrottle();
    EXPECT_TRUE(bindNow(photos[0]));
}

// Resident pictures are exempt from eviction, so the budget cannot be a hard limit: refusing them
// would leave the program without pictures it asked to keep.
TEST_F(TextureManagerTest, WhenNothingCanBeEvictedPicturesTheProgramKeepsStillLoad)
{
    // 16 MiB each as they are; decoded at a quarter of the budget.
    const QImage picture = solid(2048, 2048, qRgb(20, 30, 200));
    std::vector<int> kept;
    for (int i = 0; i < 4; ++i)
    {
        kept.push_back(assign(writePicture(QString("big%1.png").arg(i), picture), false, true));
        const CCTextureBase *texture = textures->getHandle(kept.back())->texture;
        ASSERT_NE(nullptr, texture);
        // A 2048 square takes 2048 x 2048 x 4 bytes, or 16 MiB. To fit in 8 MiB, a quarter of 32,
        // it may be at most 1448 on a side, since 1448 x 1448 x 4 = 8,386,816.
        EXPECT_LE(unsigned(texture->allocatedBytes), CCTextureManager::MaxPictureBytes);
        EXPECT_EQ(texture->imageWidth, texture->imageHeight) << "its shape kept";
    }
    EXPECT_GT(textures->totalUsedTextureSize, CCTextureManager::EvictAbove) << "over budget, and running";
    EXPECT_TRUE(bindNow(kept.back()));
}

// Texture names from a lost context mean nothing in the next one, so the handles let go of their
// textures but keep index and file name. Whatever holds an index can go on using it.
TEST_F(TextureManagerTest, ANewContextDropsTexturesThatThenReloadOnTheirNextBind)
{
    const int index = assign(writePicture("again.png", solid(2, 2, qRgb(1, 2, 3))), true);
    const int loadedBefore = textures->texturesLoaded;
    // Makes the zero below meaningful: something was loaded before the handles were invalidated.
    ASSERT_GT(loadedBefore, 0);
    textures->invalidateAllTextureHandles();
    EXPECT_EQ(0, textures->texturesLoaded);
    EXPECT_EQ(0u, textures->totalUsedTextureSize);
    EXPECT_EQ(nullptr, textures->getHandle(index)->texture);
    // Dropped is not failed. Were this flag cleared, bindTexture would go on showing white instead
    // of loading the picture again.
    EXPECT_TRUE(textures->getHandle(index)->loadable);
    EXPECT_TRUE(bindNow(index));
    // White has to come back as well, since it stands in for each picture that is still loading or
    // has failed.
    EXPECT_TRUE(bindNow(0));
}

TEST_F(TextureManagerTest, APrimitiveDestroyedBeforeItsPictureLoadsIsLeftAlone)
{
    // Counts the fitting of its texture coordinates, which the picture's arrival asks for.
    struct FittedSquare : CCPrimitiveSquare
    {
        explicit FittedSquare(int &fittings) : fittings(fittings) {}
        void adjustTextureUVs() override
        {
            fittings++;
            CCPrimitiveSquare::adjustTextureUVs();
        }
        // A reference to a counter in the test, so it can still be read after the square that
        // counted is deleted.
        int &fittings;
    };
    // 5 x 3 in a texture of 8 x 4: the coordinates are fitted once the picture is there.
    const QString name = writePicture("late.png", solid(5, 3, qRgb(200, 30, 30)));
    int goneFittings = 0, keptFittings = 0;
    FittedSquare *gone = new FittedSquare(goneFittings);
    FittedSquare *kept = new FittedSquare(keptFittings);
    gone->setTexture(qPrintable(name), Resource_Cached, false, false, false);
    kept->setTexture(qPrintable(name), Resource_Cached, false, false, false);
    // Both squares share one handle, so a single load has to serve the living one and pass over
    // the deleted one.
    ASSERT_EQ(gone->textureInfo->primaryIndex, kept->textureInfo->primaryIndex);
    EXPECT_EQ(0, goneFittings + keptFittings) << "nothing loaded yet";

    // The square goes while its picture is still to come: nothing has been bound yet, so the load
    // below is the first moment its callback could run.
    gone->destroy();
    delete gone;
    ASSERT_TRUE(bindNow(kept->textureInfo->primaryIndex));
    // Fitted exactly once. The picture covers 5/8 of the texture's width and 3/4 of its height, so
    // coordinates left at 0 to 1 would also show the unused rest.
    EXPECT_EQ(1, keptFittings);
    EXPECT_EQ(0, goneFittings) << "the gone square's callback found it gone";
    kept->destroy();
    delete kept;
}
