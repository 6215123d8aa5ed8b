// A tile button whose face shows other scenes, drawn into an off-screen frame buffer, and which
// can pass touches on to those scenes.
//
// The scenes are the creator's: they are not in the engine's scene list (the tile updates them,
// offers them touches and draws them), their cameras target the tile's frame buffer, and the
// creator takes a scene out of `scenes` before deleting it.
#ifndef CCTILE3DFRAMEBUFFER_H
#define CCTILE3DFRAMEBUFFER_H

#include "Objects/CCTile3DButton.h"
#include "Tools/CCControls.h"

class CCTile3DFrameBuffer : public CCTile3DButton
{
public:
    // Off-screen renders allowed in one frame; tiles beyond it wait their turn in order.
    static constexpr int MaxRendersPerFrame = 3;

    explicit CCTile3DFrameBuffer(CCSceneBase *scene);
    ~CCTile3DFrameBuffer() override;

    // Leaves the queue of tiles waiting to be rendered.
    void destruct() override;
    bool update(const CCTime &time) override;
    void renderModel(bool alpha) override;
    void setTileSize(float width, float height) override;
    bool handleTouch(const CCTouchLine &touchLine, CCSceneCollideable *hitObject, const CCVector3 &hitPosition,
                     const CCScreenTouches &touch, int touchAction) override;
    // Hands a touch on the tile to its scenes, in the face's fractions (origin top left).
    virtual bool forwardTouch(const CCTouchLine &touchLine, CCSceneCollideable *hitObject,
                              const CCVector3 &hitPosition, const CCScreenTouches &touch, int touchAction);

    // The face shows this frame buffer; it is rendered at the next draw.
    void setFrameBufferId(int id);

    // The engine starts each frame's budget of off-screen renders.
    static void NewFrame();
    static int RendersThisFrame();
    // Waiting for a frame with room in the budget.
    static bool IsWaiting(const CCTile3DFrameBuffer *tile);

    int frameBufferId = -1;
    // Not owned.
    CCList<CCSceneBase *> scenes;
    bool touchPassThrough = false;
    // The touches the scenes see, in the face's fractions.
    CCControls touchState;
    float lastTouchPosition[2] = {0.0f, 0.0f};
    bool renderPending = false;

private:
    // Binds the frame buffer, clears it and draws the scenes with their cameras.
    void renderScenes();
    // A render now would neither run without GL nor inside another off-screen render.
    bool canRender() const;

    // The contact the private touch record follows.
    CCScreenTouch faceTouch;

    static CCList<CCTile3DFrameBuffer *> renderQueue;
    static int rendersThisFrame;
};

#endif
