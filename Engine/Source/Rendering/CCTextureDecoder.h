// Pictures decoded away from the thread that draws. The engine asks for a file at a size and
// later takes the decoded picture, which it turns into a texture within its upload budget; the
// host supplies the decoder (CCTextureDecoder::Create).
#ifndef CCTEXTUREDECODER_H
#define CCTEXTUREDECODER_H

#include "Rendering/CCPictureSize.h"

class CCTextureBase;

// A decoded picture waiting to become a texture.
class CCDecodedPicture
{
public:
    CCDecodedPicture() = default;
    virtual ~CCDecodedPicture() = default;
    CCDecodedPicture(const CCDecodedPicture &) = delete;
    CCDecodedPicture &operator=(const CCDecodedPicture &) = delete;

    // Makes its GL texture, on the drawing thread with the context current; null when GL
    // refused it. The pixels are let go either way.
    virtual CCTextureBase *createTexture() = 0;

    int ticket = 0;
    // False when the file is missing or holds nothing that decodes.
    bool decoded = false;
    // The picture as stored, and as decoded.
    CCPixelSize pictureSize;
    CCPixelSize size;
    // What its texture will take.
    unsigned bytes = 0;
};

// Decodes on a few worker threads of its own. Called from the drawing thread only; the workers
// see nothing of the engine, only a path, a size and their own results.
class CCTextureDecoder
{
public:
    // The host's decoder; made on the drawing thread with the GL context current, since it asks
    // GL what it takes.
    static CCTextureDecoder *Create();

    CCTextureDecoder() = default;
    // Drops what is queued and waits for the decodes under way; nothing they made survives.
    virtual ~CCTextureDecoder() = default;
    CCTextureDecoder(const CCTextureDecoder &) = delete;
    CCTextureDecoder &operator=(const CCTextureDecoder &) = delete;

    // Queues a file (a full path) to be decoded to fit box (empty: no box) within maxBytes. The
    // newest request is decoded first. Returns a ticket above 0.
    virtual int decode(const char *path, CCPixelSize box, unsigned maxBytes) = 0;
    // The decode is not delivered: taken off the queue, or its result dropped when it ends.
    virtual void cancel(int ticket) = 0;
    // The next finished decode, or null; the caller owns it.
    virtual CCDecodedPicture *takeFinished() = 0;
    // The largest side GL takes.
    virtual int maxTextureSize() const = 0;
};

#endif
