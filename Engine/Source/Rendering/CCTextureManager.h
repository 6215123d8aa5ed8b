// Textures reached by a small index into the manager's handle list; index 0 is always the
// white texture. Pictures load lazily on first bind: a worker decodes them at the size they are
// drawn at, and the drawing thread uploads what is decoded after a frame, within a budget of
// bytes a frame. Over the memory budget the least recently drawn textures are evicted, never
// one the frame just drew.
#ifndef CCTEXTUREMANAGER_H
#define CCTEXTUREMANAGER_H

#include "Rendering/CCPictureSize.h"
#include "Rendering/CCTextureBase.h"
#include "Tools/CCBaseTypes.h"
#include "Tools/CCFileManager.h"

class CCGlyphAtlas;
#include <unordered_map>

class CCTextureFontPage;
class CCTextureDecoder;
class CCDecodedPicture;

struct CCTextureHandle
{
    CCTextureHandle(const char *name, CCResourceType type) : filename(name), resourceType(type) {}
    ~CCTextureHandle();
    CCTextureHandle(const CCTextureHandle &) = delete;
    CCTextureHandle &operator=(const CCTextureHandle &) = delete;

    // Relative to the root folder, e.g. "Resources/Textures/white.png".
    CCText filename;
    CCResourceType resourceType;
    CCTextureBase *texture = nullptr;
    // False for ever after a failed load.
    bool loadable = true;
    bool alwaysResident = false;
    bool mipmap = false;
    // Engine lifetime at the last successful bind.
    float lastTimeBound = 0.0f;
    // Run once, when the texture is first loaded; owned.
    CCList<CCLambdaCallback *> onLoad;

    // The largest box the picture is drawn in, in device pixels; empty while nobody said.
    CCPixelSize displayBox;
    // The picture as stored, known once it has been decoded.
    CCPixelSize pictureSize;
    // The decode asked for and not uploaded yet (0: none), and the box it was asked for.
    int decodeTicket = 0;
    CCPixelSize decodeBox;
    // Drawn frames (CCTextureManager::frameNumber) in which the texture was last bound, and
    // last wanted: bound, or asked for while it was not there.
    unsigned lastFrameBound = 0;
    unsigned lastFrameWanted = 0;
};

class CCTextureManager
{
public:
    // Memory budget: textures never pass the first; eviction makes room down to the second.
    static constexpr unsigned EvictAbove = 33554432;
    static constexpr unsigned EvictTo = 25165824;
    // One picture's texture takes at most a quarter of the budget: bigger ones are decoded
    // smaller, so that the picture in view, its neighbours and the grid fit together.
    static constexpr unsigned MaxPictureBytes = EvictAbove / 4;
    // Bytes uploaded after a drawn frame: at rest, and while a camera moves. A picture larger
    // than the budget goes up alone in a frame of its own.
    static constexpr unsigned UploadBudgetAtRest = 4194304;
    static constexpr unsigned UploadBudgetMoving = 1048576;
    // A decoded picture whose texture nobody has drawn for this many frames is dropped.
    static constexpr unsigned UnwantedAfterFrames = 50;

    CCTextureManager();
    virtual ~CCTextureManager();
    CCTextureManager(const CCTextureManager &) = delete;
    CCTextureManager &operator=(const CCTextureManager &) = delete;

    void loadWhiteTexture();
    void loadFont(const char *name);
    int assignTextureIndex(const char *filename, CCResourceType resourceType, bool mipmap, bool load,
                           bool alwaysResident);
    // True when the wanted texture is bound; false when the white one stands in for it while it
    // is decoded (or for good, when it cannot be).
    bool bindTexture(int index);
    // Binds the texture only if it is loaded, asking for nothing; true when it was bound.
    bool bindLoadedTexture(int index);
    // Loads at once if needed (on this thread, no budget, no callbacks); null for a failed load.
    CCTextureBase *getTexture(int index);
    CCTextureBase *getTexture(const char *filename, CCResourceType resourceType);
    CCTextureHandle *getHandle(int index);
    bool isLoaded(int index);
    // The picture is drawn in box (device pixels) somewhere: it is decoded at least that large,
    // and decoded again when an earlier decode was smaller.
    void setDisplaySize(int index, CCPixelSize box);
    // Starts decoding a picture about to be drawn, a frame before its first bind would.
    void prepareTexture(int index);
    // glBindTexture only when the name differs from the one bound last.
    void bindGLTexture(unsigned name);
    // Binds the cached name again after someone bound a texture behind the cache's back.
    void rebindCurrentTexture();
    // Told when a GL texture is deleted, so a later texture given the same name gets bound.
    void forgetGLTexture(unsigned name);
    // Drops every GL texture (a new context); handles stay and reload on their next bind.
    void invalidateAllTextureHandles();
    // At the start of a drawn frame: a new frame number, and the frame's upload budget from
    // whether a camera moves.
    void updateLoadThrottle();
    // Every frame: takes the decodes that have finished. True when one did, so that the view
    // draws a frame that can upload it.
    bool collectDecodes();
    // After a drawn frame: drops decodes nobody wants any more, then uploads decoded pictures
    // within the budget, evicting what the frame did not draw. True when that changed anything
    // or more is ready than the budget took.
    bool uploadDecoded();
    // When the view has stood still a while: frees every texture the last drawn frame did not
    // draw, so that a window left open holds what it shows and little more. Returns the bytes
    // freed.
    unsigned trimToLastFrame();
    // Whether decoded pictures were left for the next frame by this frame's upload budget. Those
    // that wait for room in the texture memory wait for a frame something else runs.
    bool uploadsWaiting() const { return moreToUpload; }
    // Decodes asked for and not uploaded yet.
    int decodesPending() const { return static_cast<int>(pendingDecodes.size()); }
    // Decoded and waiting for their upload.
    int decodesReady() const { return decoded.length; }

    CCTextureFontPage *getFont(const char *name) const;
    // The glyphs of text outside ASCII, made on first use.
    CCGlyphAtlas *getGlyphAtlas();

    CCList<CCTextureFontPage *> fontPages;
    CCGlyphAtlas *glyphAtlas = nullptr;
    unsigned currentGLTexture = 0;
    int texturesLoaded = 0;
    unsigned totalUsedTextureSize = 0;
    // Drawn frames so far.
    unsigned frameNumber = 1;
    // Bytes the current frame may still upload.
    unsigned uploadBudget = UploadBudgetAtRest;
    // Textures uploaded from decoded pictures so far.
    int texturesUploaded = 0;
    CCList<CCTextureHandle *> textureHandles;

private:
    bool loadTexture(CCTextureHandle *handle);
    void unloadTexture(CCTextureHandle *handle);
    // Frees the least recently drawn textures until bytes more fit under target, sparing the
    // handle being loaded and whatever this frame drew. False when they still do not fit.
    bool makeRoom(unsigned bytes, unsigned target, const CCTextureHandle *loading);
    void requestDecode(int index);
    void dropDecode(CCTextureHandle *handle);
    bool upload(CCTextureHandle *handle, CCDecodedPicture *picture);
    int maxTextureSize();

    CCTextureDecoder *decoder = nullptr;
    // Tickets of the decodes asked for, to their handles' indices.
    std::unordered_map<int, int> pendingDecodes;
    // Decoded and waiting for their upload, oldest first.
    CCList<CCDecodedPicture *> decoded;
    bool moreToUpload = false;
};

#endif
