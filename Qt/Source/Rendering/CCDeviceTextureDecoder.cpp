/*
 * Decodes pictures on worker threads and hands them back to be made into textures. A request gets
 * a ticket and moves from queued to running to finished, each step under the mutex, while the
 * decoding itself runs unlocked. The owner collects results with takeFinished and calls
 * createTexture where the GL context is current.
 */
#include "CCDeviceTextureDecoder.h"

#include "Engine/Source/CCEngine.h"
#include "Rendering/CCTexturePNG.h"

#include <QImage>
#include <QThread>

#include <algorithm>

namespace
{
// Pixels ready for GL, and the texture they become.
class DecodedImage : public CCDecodedPicture
{
public:
    CCTextureBase *createTexture() override
    {
        CCTexturePNG *texture = new CCTexturePNG();
        const bool made = texture->uploadPrepared(image, upload);
        // The pixels are let go whether or not the upload worked, so a picture can become a
        // texture only once.
        image = QImage();
        if (!made)
        {
            delete texture;
            return nullptr;
        }
        return texture;
    }

    QImage image;
    CCTexturePNG::Upload upload;
};
} // namespace

int CCDeviceTextureDecoder::WorkerCount()
{
    // One core gives 0, raised to 1; eight give 7, cut to 2.
    return std::clamp(QThread::idealThreadCount() - 1, 1, 2);
}

CCDeviceTextureDecoder::CCDeviceTextureDecoder(int maxTextureSize, bool bgraUpload)
    : textureSizeLimit(maxTextureSize), bgra(bgraUpload)
{
    pool.setMaxThreadCount(WorkerCount());
    // Idle workers end, so a program that shows no new picture runs no extra thread.
    pool.setExpiryTimeout(5000);
}

CCDeviceTextureDecoder::~CCDeviceTextureDecoder()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Jobs the pool has yet to start find the queue empty and return at once.
        queued.clear();
        cancelled.insert(running.begin(), running.end());
    }
    // A decode under way cannot be interrupted; it is waited for and its result dropped.
    pool.waitForDone();
    finished.clear();
}

int CCDeviceTextureDecoder::decode(const char *path, CCPixelSize box, unsigned maxBytes)
{
    Request request;
    request.ticket = nextTicket++;
    if (nextTicket <= 0)
    {
        nextTicket = 1;
    }
    request.path = path != nullptr ? path : "";
    request.box = box;
    request.maxBytes = maxBytes;
    // Kept aside, since the request is moved away before the return.
    const int ticket = request.ticket;
    {
        std::lock_guard<std::mutex> lock(mutex);
        queued.push_back(std::move(request));
    }
    // The job names no request: it takes whichever is newest when it runs, so there is one job for
    // each request.
    pool.start([this] { work(); });
    return ticket;
}

void CCDeviceTextureDecoder::cancel(int ticket)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto at = queued.begin(); at != queued.end(); ++at)
    {
        if (at->ticket == ticket)
        {
            queued.erase(at);
            return;
        }
    }
    // The worker still holds this one, so it is only marked, and work drops the result.
    if (running.count(ticket) != 0)
    {
        cancelled.insert(ticket);
        return;
    }
    for (auto at = finished.begin(); at != finished.end(); ++at)
    {
        if ((*at)->ticket == ticket)
        {
            finished.erase(at);
            return;
        }
    }
}

CCDecodedPicture *CCDeviceTextureDecoder::takeFinished()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (finished.empty())
    {
        return nullptr;
    }
    // Ownership passes to the caller.
    CCDecodedPicture *picture = finished.front().release();
    finished.pop_front();
    return picture;
}

void CCDeviceTextureDecoder::work()
{
    Request request;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A cancelled request leaves its job behind with nothing to do.
        if (queued.empty())
        {
            return;
        }
        request = std::move(queued.back());
        queued.pop_back();
        // Entered under the same lock that took it off the queue, so cancel cannot miss a ticket
        // between the two.
        running.insert(request.ticket);
    }

    std::unique_ptr<DecodedImage> picture = std::make_unique<DecodedImage>();
    picture->ticket = request.ticket;
    picture->decoded = CCTexturePNG::Decode(request.path.c_str(), request.box, request.maxBytes, textureSizeLimit, bgra,
                                            picture->image, picture->upload, picture->pictureSize);
    // A failed decode is delivered too, with decoded false, so its ticket still gets an answer.
    if (picture->decoded)
    {
        picture->size = CCPixelSize{picture->image.width(), picture->image.height()};
        picture->bytes = static_cast<unsigned>(picture->size.width) * static_cast<unsigned>(picture->size.height) *
                         static_cast<unsigned>(picture->upload.bytesPerPixel);
    }

    {
        std::lock_guard<std::mutex> lock(mutex);
        running.erase(request.ticket);
        // Erasing tests the mark and clears it in one step; the picture is freed on return.
        if (cancelled.erase(request.ticket) != 0)
        {
            return;
        }
        finished.push_back(std::move(picture));
    }
    // The engine may be resting: a frame collects the picture.
    CCEngine::Wake();
}
