// The host's picture decoder: a small pool of worker threads of its own that decode with Qt's
// image readers, newest request first, and hand back pictures ready for GL.
#ifndef CCDEVICETEXTUREDECODER_H
#define CCDEVICETEXTUREDECODER_H

#include "Engine/Source/CCHostServices.h"

#include <QThreadPool>

#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class CCDeviceTextureDecoder : public CCTextureDecoder
{
public:
    // GL's largest texture side and whether it takes BGRA pixels, asked on the drawing thread.
    CCDeviceTextureDecoder(int maxTextureSize, bool bgraUpload);
    ~CCDeviceTextureDecoder() override;

    int decode(const char *path, CCPixelSize box, unsigned maxBytes) override;
    void cancel(int ticket) override;
    CCDecodedPicture *takeFinished() override;
    int maxTextureSize() const override { return textureSizeLimit; }

    // Worker threads: one on a machine of two cores, where the drawing thread and GL need the
    // other, two on bigger ones.
    static int WorkerCount();

private:
    struct Request
    {
        int ticket = 0;
        std::string path;
        CCPixelSize box;
        unsigned maxBytes = 0;
    };
    // Runs on a worker: decodes the newest queued request, if any is left.
    void work();

    const int textureSizeLimit;
    const bool bgra;
    int nextTicket = 1;

    std::mutex mutex;
    // Newest at the back.
    std::deque<Request> queued;
    // Being decoded now, and those of them whose results are to be dropped.
    std::set<int> running;
    std::set<int> cancelled;
    std::deque<std::unique_ptr<CCDecodedPicture>> finished;

    // Last, so that it is destroyed (and waited for) before the state its workers use.
    QThreadPool pool;
};

#endif
