/*
 * Keeps textures in a list of handles reached by index and decides when each is decoded, uploaded
 * and evicted. Binding a picture that is not there queues a decode and binds the white texture
 * instead; collectDecodes later takes the finished pixels and uploadDecoded turns them into a
 * texture, while resident textures load at once on the calling thread. A decode is tracked by its
 * ticket, held both in the handle and in pendingDecodes, and the two are set and cleared together.
 * The frame number, advanced by updateLoadThrottle at the start of a drawn frame, is the clock by
 * which eviction and the dropping of old decodes judge age.
 */
#include "CCTextureManager.h"

#include "CCEngine.h"
#include "CCHostServices.h"
#include "CCOpenGL.h"
#include "CCRenderer.h"
#include "Rendering/CCGlyphAtlas.h"
#include "Rendering/CCTextureFontPage.h"
#include "Tools/CCCameraBase.h"

static float engineLifetime()
{
    return gEngine != nullptr ? gEngine->time.lifetime : 0.0f;
}

// A queued decode that no frame has wanted for this long is taken off the queue; it is asked
// for again if its texture comes back into view.
static const unsigned staleAfterFrames = 10;

// The handle owns its texture and the callbacks that have not run; those are deleted here without
// being run.
CCTextureHandle::~CCTextureHandle()
{
    delete texture;
    texture = nullptr;
    CCDeleteList(onLoad);
}

CCTextureManager::CCTextureManager()
{
    GLSetDefaultTexCoords();
}

CCTextureManager::~CCTextureManager()
{
    // First the workers, so that nothing they make outlives the handles it was meant for.
    delete decoder;
    decoder = nullptr;
    CCDeleteList(decoded);
    pendingDecodes.clear();
    CCDeleteList(textureHandles);
    CCDeleteList(fontPages);
    delete glyphAtlas;
}

// Has to come before any other texture is assigned, since the first handle gets index 0. The
// fallback in bindTexture and the eviction loops that start at 1 rely on the white texture being
// there.
void CCTextureManager::loadWhiteTexture()
{
    assignTextureIndex("Resources/Textures/white.png", Resource_Packaged, false, true, true);
    bindTexture(0);
}

// A name already in the list is left alone, so asking twice for a font does not load it twice.
void CCTextureManager::loadFont(const char *name)
{
    if (getFont(name) != nullptr)
    {
        return;
    }
    CCTextureFontPageFile *page = new CCTextureFontPageFile(name);
    CCText path("Resources/Fonts/");
    path += name;
    page->load(path.get(), Resource_Packaged, true);
    fontPages.add(page);
}

CCGlyphAtlas *CCTextureManager::getGlyphAtlas()
{
    if (glyphAtlas == nullptr)
    {
        glyphAtlas = new CCGlyphAtlas();
    }
    return glyphAtlas;
}

CCTextureFontPage *CCTextureManager::getFont(const char *name) const
{
    for (int i = 0; i < fontPages.length; ++i)
    {
        if (CCText::Equals(fontPages.items[i]->getName(), name))
        {
            return fontPages.items[i];
        }
    }
    return nullptr;
}

// Finds the handle by file name or appends a new one, so an index stays valid as the list grows.
// For a known name the call returns early unless load is set and the texture is absent; mipmap and
// alwaysResident then have no effect, and the resource type remains the one given first.
int CCTextureManager::assignTextureIndex(const char *filename, CCResourceType resourceType, bool mipmap, bool load,
                                         bool alwaysResident)
{
    CCTextureHandle *handle = nullptr;
    int index = -1;
    for (int i = 0; i < textureHandles.length; ++i)
    {
        if (CCText::Equals(textureHandles.items[i]->filename.get(), filename))
        {
            handle = textureHandles.items[i];
            index = i;
            break;
        }
    }

    if (handle != nullptr)
    {
        if (!load || handle->texture != nullptr)
        {
            return index;
        }
    }
    else
    {
        handle = new CCTextureHandle(filename, resourceType);
        index = textureHandles.length;
        textureHandles.add(handle);
    }

    if (mipmap)
    {
        handle->mipmap = true;
    }
    // Either flag makes the texture resident and loads it now. The index is returned even when the
    // load fails; the handle is then marked as not loadable.
    if (alwaysResident || load)
    {
        handle->alwaysResident = true;
        loadTexture(handle);
    }
    return index;
}

// Loads on the calling thread, going round the decoder. The new texture is made before anything is
// evicted or replaced, so a failure leaves the memory count as it was.
bool CCTextureManager::loadTexture(CCTextureHandle *handle)
{
    CCTextureBase *texture = CCHostServices::Get().newTexture();
    if (!texture->loadAndCreate(handle->filename.get(), handle->resourceType, handle->mipmap))
    {
        delete texture;
        handle->loadable = false;
        dropDecode(handle);
        return false;
    }
    // Asked for now: over budget rather than refused when nothing can make way.
    const unsigned bytes = static_cast<unsigned>(texture->allocatedBytes);
    if (totalUsedTextureSize + bytes > EvictAbove)
    {
        makeRoom(bytes, EvictTo, handle);
    }
    // A decode still under way for this handle would otherwise be uploaded later over the texture
    // just loaded.
    dropDecode(handle);
    if (handle->texture != nullptr)
    {
        unloadTexture(handle);
    }
    texturesLoaded++;
    totalUsedTextureSize += bytes;
    handle->texture = texture;
    handle->pictureSize = CCPixelSize{texture->imageWidth, texture->imageHeight};
    return true;
}

// The handle must have a texture. Its bytes leave the total here, so allocatedBytes must still be
// what was added at loading. The handle and its index remain, and a later bind can bring the
// texture back.
void CCTextureManager::unloadTexture(CCTextureHandle *handle)
{
    totalUsedTextureSize -= static_cast<unsigned>(handle->texture->allocatedBytes);
    texturesLoaded--;
    delete handle->texture;
    handle->texture = nullptr;
}

// Each pass evicts one texture and measures again. With 33000000 bytes used and 1000000 needed,
// eviction to EvictTo (25165824) goes on until at most 24165824 are used.
bool CCTextureManager::makeRoom(unsigned bytes, unsigned target, const CCTextureHandle *loading)
{
    while (totalUsedTextureSize + bytes > target)
    {
        // The least recently drawn; on a tie the earlier handle. What the current frame drew,
        // or wanted and gets now, stays: evicting it would only load it again for the next.
        CCTextureHandle *oldest = nullptr;
        // Starts at 1 so that the white texture is not a candidate.
        for (int i = 1; i < textureHandles.length; ++i)
        {
            CCTextureHandle *candidate = textureHandles.items[i];
            if (candidate->texture == nullptr || candidate->alwaysResident || candidate == loading ||
                candidate->lastFrameBound == frameNumber || candidate->lastFrameWanted == frameNumber)
            {
                continue;
            }
            if (oldest == nullptr || candidate->lastFrameBound < oldest->lastFrameBound)
            {
                oldest = candidate;
            }
        }
        if (oldest == nullptr)
        {
            // Nothing more can go. Missing the lower target is still a success as long as the
            // bytes fit under EvictAbove.
            return totalUsedTextureSize + bytes <= EvictAbove;
        }
        unloadTexture(oldest);
    }
    return true;
}

// Between drawn frames frameNumber is still that of the last one, so this has to run before
// updateLoadThrottle advances it; after that, no texture would count as drawn yet.
unsigned CCTextureManager::trimToLastFrame()
{
    const unsigned before = totalUsedTextureSize;
    for (int i = 1; i < textureHandles.length; ++i)
    {
        CCTextureHandle *handle = textureHandles.items[i];
        if (handle->texture != nullptr && !handle->alwaysResident && handle->lastFrameBound != frameNumber &&
            handle->lastFrameWanted != frameNumber)
        {
            unloadTexture(handle);
        }
    }
    return before - totalUsedTextureSize;
}

// The decoder is made on first need, here or in requestDecode, whichever comes first.
int CCTextureManager::maxTextureSize()
{
    if (decoder == nullptr)
    {
        decoder = CCHostServices::Get().newTextureDecoder();
    }
    return decoder->maxTextureSize();
}

// At most one decode per handle is under way: while the ticket is not zero, further requests do
// nothing, so this can be called on every bind.
void CCTextureManager::requestDecode(int index)
{
    CCTextureHandle *handle = textureHandles.items[index];
    if (handle->decodeTicket != 0)
    {
        return;
    }
    CCText path;
    if (!CCFileManager::GetFilePath(path, handle->filename.get()))
    {
        // A missing file rules the handle out only when it has nothing to show; a texture already
        // there stays in use.
        if (handle->texture == nullptr)
        {
            handle->loadable = false;
        }
        return;
    }
    if (decoder == nullptr)
    {
        decoder = CCHostServices::Get().newTextureDecoder();
    }
    // The display box may grow while the worker runs, so the box asked for is kept apart. Once the
    // result is uploaded, bindTexture compares again and may ask for a larger decode.
    handle->decodeBox = handle->displayBox;
    handle->decodeTicket = decoder->decode(path.get(), handle->decodeBox, MaxPictureBytes);
    pendingDecodes[handle->decodeTicket] = index;
}

// Forgets the handle's decode wherever it has got to: a picture already collected is deleted, one
// still with the decoder is cancelled. If a cancelled one finishes all the same, collectDecodes no
// longer finds its ticket and deletes it.
void CCTextureManager::dropDecode(CCTextureHandle *handle)
{
    if (handle->decodeTicket == 0)
    {
        return;
    }
    const int ticket = handle->decodeTicket;
    handle->decodeTicket = 0;
    pendingDecodes.erase(ticket);
    for (int i = 0; i < decoded.length; ++i)
    {
        if (decoded.items[i]->ticket == ticket)
        {
            delete decoded.items[i];
            decoded.removeAt(i);
            return;
        }
    }
    if (decoder != nullptr)
    {
        decoder->cancel(ticket);
    }
}

bool CCTextureManager::bindTexture(int index)
{
    CCTextureHandle *handle = getHandle(index);
    if (handle == nullptr || !handle->loadable)
    {
        // The white texture does not fall back on itself; the test on index is what ends the
        // recursion here and further down.
        if (index != 0 && textureHandles.length > 0 && textureHandles.items[0]->loadable)
        {
            bindTexture(0);
        }
        return false;
    }

    // Marked before any loading, so that a decode waiting for this texture stays fresh and
    // makeRoom spares the handle during this frame.
    handle->lastFrameWanted = frameNumber;
    if (handle->texture == nullptr)
    {
        // What the program keeps for good (the white texture, fonts, buttons) is small and needed
        // at once; pictures wait for a worker.
        if (!handle->alwaysResident)
        {
            requestDecode(index);
        }
        // A picture that is not resident stops at the first test and shows white for now; a
        // resident one is loaded here, and the frame waits for it.
        if (!handle->alwaysResident || !loadTexture(handle))
        {
            if (index != 0)
            {
                bindTexture(0);
            }
            return false;
        }
    }
    else if (!handle->displayBox.isEmpty() && handle->decodeTicket == 0 &&
             CCDecodeWouldGrow(CCPixelSize{handle->texture->imageWidth, handle->texture->imageHeight},
                               handle->pictureSize, handle->displayBox, maxTextureSize(), MaxPictureBytes))
    {
        // Now drawn larger than it was decoded for: decoded again, shown as it is meanwhile.
        requestDecode(index);
    }

    handle->lastFrameBound = frameNumber;
    handle->lastTimeBound = engineLifetime();
    bindGLTexture(handle->texture->glName);
    return true;
}

// Leaves lastFrameWanted alone, so drawing through here does not keep a queued decode alive, but
// lastFrameBound still spares the texture from eviction in this frame.
bool CCTextureManager::bindLoadedTexture(int index)
{
    CCTextureHandle *handle = getHandle(index);
    if (handle == nullptr || handle->texture == nullptr)
    {
        return false;
    }
    handle->lastFrameBound = frameNumber;
    handle->lastTimeBound = engineLifetime();
    bindGLTexture(handle->texture->glName);
    return true;
}

// Width and height grow separately and do not shrink: 400 by 100 followed by 200 by 300 leaves a
// box of 400 by 300. A picture drawn in several places is thus decoded for the largest of them.
void CCTextureManager::setDisplaySize(int index, CCPixelSize box)
{
    CCTextureHandle *handle = getHandle(index);
    if (handle == nullptr || box.isEmpty())
    {
        return;
    }
    if (box.width > handle->displayBox.width)
    {
        handle->displayBox.width = box.width;
    }
    if (box.height > handle->displayBox.height)
    {
        handle->displayBox.height = box.height;
    }
}

// Resident textures are passed over because bindTexture loads them itself. Marking the frame as
// wanted keeps uploadDecoded from cancelling the request as stale.
void CCTextureManager::prepareTexture(int index)
{
    CCTextureHandle *handle = getHandle(index);
    if (handle == nullptr || handle->texture != nullptr || !handle->loadable || handle->alwaysResident)
    {
        return;
    }
    handle->lastFrameWanted = frameNumber;
    requestDecode(index);
}

bool CCTextureManager::collectDecodes()
{
    if (decoder == nullptr)
    {
        return false;
    }
    bool finished = false;
    while (CCDecodedPicture *picture = decoder->takeFinished())
    {
        finished = true;
        const auto pending = pendingDecodes.find(picture->ticket);
        // The ticket was dropped while the worker was busy, so nobody owns this picture and it is
        // deleted here.
        if (pending == pendingDecodes.end())
        {
            delete picture;
            continue;
        }
        CCTextureHandle *handle = textureHandles.items[pending->second];
        if (!picture->decoded)
        {
            pendingDecodes.erase(pending);
            handle->decodeTicket = 0;
            delete picture;
            if (handle->texture == nullptr)
            {
                handle->loadable = false;
            }
            else
            {
                // The file changed under a texture that stands: keep it, and stop asking.
                handle->pictureSize = CCPixelSize{handle->texture->imageWidth, handle->texture->imageHeight};
            }
            continue;
        }
        handle->pictureSize = picture->pictureSize;
        // The ticket stays in the handle and in pendingDecodes until the upload, so a bind in the
        // meantime does not ask for the same decode again.
        decoded.add(picture);
    }
    return finished;
}

// Takes over the picture and deletes it, so the caller must already have removed it from the
// decoded list. An existing texture is released only once its replacement has been made; if that
// fails, the old one stays.
bool CCTextureManager::upload(CCTextureHandle *handle, CCDecodedPicture *picture)
{
    pendingDecodes.erase(picture->ticket);
    handle->decodeTicket = 0;
    CCTextureBase *texture = picture->createTexture();
    delete picture;
    if (texture == nullptr)
    {
        if (handle->texture == nullptr)
        {
            handle->loadable = false;
        }
        return false;
    }
    if (handle->texture != nullptr)
    {
        unloadTexture(handle);
    }
    handle->texture = texture;
    texturesLoaded++;
    totalUsedTextureSize += static_cast<unsigned>(texture->allocatedBytes);
    texturesUploaded++;

    CCList<CCLambdaCallback *> callbacks;
    // The callbacks are moved out first, so one that adds to onLoad does not disturb this loop,
    // and a later upload at a larger size does not run them again.
    handle->onLoad.moveTo(callbacks);
    for (int i = 0; i < callbacks.length; ++i)
    {
        callbacks.items[i]->run();
    }
    CCDeleteList(callbacks);
    return true;
}

bool CCTextureManager::uploadDecoded()
{
    if (decoder == nullptr)
    {
        return false;
    }
    // Queued decodes of textures that have gone from view for a while are given up.
    for (auto pending = pendingDecodes.begin(); pending != pendingDecodes.end();)
    {
        CCTextureHandle *handle = textureHandles.items[pending->second];
        bool isDecoded = false;
        for (int i = 0; i < decoded.length && !isDecoded; ++i)
        {
            isDecoded = decoded.items[i]->ticket == pending->first;
        }
        // Only decodes not yet finished fall under this short limit: wanted last in frame 100, one
        // is cancelled at 111. Finished ones have UnwantedAfterFrames. The unsigned difference
        // stays right when the frame number wraps.
        if (!isDecoded && frameNumber - handle->lastFrameWanted > staleAfterFrames)
        {
            decoder->cancel(pending->first);
            handle->decodeTicket = 0;
            pending = pendingDecodes.erase(pending);
            continue;
        }
        ++pending;
    }

    bool changed = false;
    bool uploaded = false;
    moreToUpload = false;
    for (int i = 0; i < decoded.length;)
    {
        CCDecodedPicture *picture = decoded.items[i];
        // Each picture in the decoded list still has its entry in pendingDecodes. Were one
        // missing, the lookup would insert index 0 and the picture would go to the white texture.
        CCTextureHandle *handle = textureHandles.items[pendingDecodes[picture->ticket]];
        if (frameNumber - handle->lastFrameWanted > UnwantedAfterFrames)
        {
            // Nobody draws it any more: its pixels are not kept waiting.
            decoded.removeAt(i);
            pendingDecodes.erase(picture->ticket);
            handle->decodeTicket = 0;
            delete picture;
            continue;
        }
        // The first picture goes up whatever its size, or one larger than the budget would wait
        // for ever. With 4194304 to spend, a picture of 6000000 bytes is uploaded, the budget
        // drops to 0 and the next one waits.
        if (uploaded && picture->bytes > uploadBudget)
        {
            moreToUpload = true;
            break;
        }
        // The old texture goes when the new one is in place, so only the growth needs room:
        // 5000000 bytes replacing 2000000 need 3000000.
        const unsigned replaced = handle->texture != nullptr ? static_cast<unsigned>(handle->texture->allocatedBytes) : 0;
        const unsigned needed = picture->bytes > replaced ? picture->bytes - replaced : 0;
        if (totalUsedTextureSize + needed > EvictAbove && !makeRoom(needed, EvictTo, handle))
        {
            // What this frame drew fills the budget: the picture waits for a frame that draws less.
            ++i;
            // Goes on to the next picture instead of stopping, since a smaller one may still fit.
            continue;
        }
        decoded.removeAt(i);
        // Read before the upload, which deletes the picture.
        const unsigned bytes = picture->bytes;
        upload(handle, picture);
        // Stops at zero; an unsigned budget would otherwise wrap to a huge one.
        uploadBudget -= bytes < uploadBudget ? bytes : uploadBudget;
        uploaded = true;
        changed = true;
    }
    return changed;
}

// The handle keeps ownership, and the pointer lasts only until the texture is evicted or replaced.
// Neither frame mark is set, so a texture fetched this way is not spared from eviction for it.
CCTextureBase *CCTextureManager::getTexture(int index)
{
    CCTextureHandle *handle = getHandle(index);
    if (handle == nullptr)
    {
        return nullptr;
    }
    if (handle->texture == nullptr && handle->loadable)
    {
        loadTexture(handle);
    }
    return handle->texture;
}

// An unknown name gets a new handle that is not resident, so its texture can be evicted like any
// picture.
CCTextureBase *CCTextureManager::getTexture(const char *filename, CCResourceType resourceType)
{
    return getTexture(assignTextureIndex(filename, resourceType, false, false, false));
}

CCTextureHandle *CCTextureManager::getHandle(int index)
{
    return index >= 0 && index < textureHandles.length ? textureHandles.items[index] : nullptr;
}

bool CCTextureManager::isLoaded(int index)
{
    const CCTextureHandle *handle = getHandle(index);
    return handle != nullptr && handle->texture != nullptr;
}

void CCTextureManager::bindGLTexture(unsigned name)
{
    if (name != currentGLTexture)
    {
        currentGLTexture = name;
        glBindTexture(GL_TEXTURE_2D, name);
    }
}

void CCTextureManager::rebindCurrentTexture()
{
    glBindTexture(GL_TEXTURE_2D, currentGLTexture);
}

// GL may give a deleted name to the next texture. If the cache still held it, bindGLTexture would
// take the new texture for bound and skip the call.
void CCTextureManager::forgetGLTexture(unsigned name)
{
    if (name != 0 && name == currentGLTexture)
    {
        currentGLTexture = 0;
    }
}

// Resident textures go too. Their handles stay loadable, so the next bind loads them again at
// once, while pictures pass through the decoder.
void CCTextureManager::invalidateAllTextureHandles()
{
    for (int i = 0; i < textureHandles.length; ++i)
    {
        CCTextureHandle *handle = textureHandles.items[i];
        if (handle->texture != nullptr)
        {
            // The GL names went with the old context; in the new one the same numbers may
            // already belong to someone else, so they are not deleted here.
            handle->texture->glName = 0;
            unloadTexture(handle);
        }
    }
    if (glyphAtlas != nullptr)
    {
        glyphAtlas->forgetTexture();
    }
    // A new context has nothing bound.
    currentGLTexture = 0;
}

// Call it once per drawn frame, before the first bind: textures marked earlier would count as
// belonging to the previous frame and could be evicted.
void CCTextureManager::updateLoadThrottle()
{
    frameNumber++;
    bool cameraMoving = false;
    if (gEngine != nullptr)
    {
        for (int i = 0; i < gEngine->cameras.length; ++i)
        {
            if (gEngine->cameras.items[i]->moved)
            {
                cameraMoving = true;
                break;
            }
        }
    }
    // Set afresh each frame, so what the last frame left unspent is not carried over.
    uploadBudget = cameraMoving ? UploadBudgetMoving : UploadBudgetAtRest;
}
