// Textures reached by a small index into the manager's handle list; index 0 is always the
// white texture. Pictures load lazily on first bind, a few per time window, and the least
// recently bound are evicted when texture memory passes its budget.
#ifndef CCTEXTUREMANAGER_H
#define CCTEXTUREMANAGER_H

#include "Rendering/CCTextureBase.h"
#include "Tools/CCBaseTypes.h"
#include "Tools/CCFileManager.h"

class CCGlyphAtlas;
class CCTextureFontPage;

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
    // Run once, when a bind loads the texture; owned.
    CCList<CCLambdaCallback *> onLoad;
};

class CCTextureManager
{
public:
    // Memory budget: eviction starts above the first and goes on down to the second.
    static constexpr unsigned EvictAbove = 33554432;
    static constexpr unsigned EvictTo = 25165824;

    CCTextureManager();
    virtual ~CCTextureManager();
    CCTextureManager(const CCTextureManager &) = delete;
    CCTextureManager &operator=(const CCTextureManager &) = delete;

    void loadWhiteTexture();
    void loadFont(const char *name);
    int assignTextureIndex(const char *filename, CCResourceType resourceType, bool mipmap, bool load,
                           bool alwaysResident);
    // True when the wanted texture is bound; false when the white one stands in for it.
    bool bindTexture(int index);
    // Loads at once if needed (no throttle, no callbacks); null for a failed load.
    CCTextureBase *getTexture(int index);
    CCTextureBase *getTexture(const char *filename, CCResourceType resourceType);
    CCTextureHandle *getHandle(int index);
    // glBindTexture only when the name differs from the one bound last.
    void bindGLTexture(unsigned name);
    // Binds the cached name again after someone bound a texture behind the cache's back.
    void rebindCurrentTexture();
    // Told when a GL texture is deleted, so a later texture given the same name gets bound.
    void forgetGLTexture(unsigned name);
    // Drops every GL texture (a new context); handles stay and reload on their next bind.
    void invalidateAllTextureHandles();
    void updateLoadThrottle(float delta);

    CCTextureFontPage *getFont(const char *name) const;
    // The glyphs of text outside ASCII, made on first use.
    CCGlyphAtlas *getGlyphAtlas();

    CCList<CCTextureFontPage *> fontPages;
    CCGlyphAtlas *glyphAtlas = nullptr;
    unsigned currentGLTexture = 0;
    int texturesLoaded = 0;
    // Loads put off by the throttle: the textures stay white until a later frame draws them.
    int loadsDeferred = 0;
    unsigned totalUsedTextureSize = 0;
    int loadsThisPeriod = 0;
    float loadDelay = 0.0f;
    CCList<CCTextureHandle *> textureHandles;

    // Throttle for the current frame: period length and loads per period.
    static float LoadPeriod;
    static int MaxLoadsPerPeriod;

private:
    bool loadTexture(CCTextureHandle *handle);
    void unloadTexture(CCTextureHandle *handle);
    // Frees the least recently bound textures until the budget is kept or nothing can go.
    void evictTextures();
};

#endif
