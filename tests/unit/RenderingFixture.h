// An engine without a window or GL: a fake renderer reports a screen of a chosen size, so
// cameras, projections and the bridge can be checked against hand-worked numbers.
#ifndef RENDERINGFIXTURE_H
#define RENDERINGFIXTURE_H

#include "CCEngine.h"
#include "Rendering/CCRenderer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

class FakeRenderer : public CCRenderer
{
public:
    FakeRenderer(int width, int height) : width(width), height(height)
    {
        openGL2 = true;
        frameBufferManager.setup(this);
        updateScreenSize();
    }
    int uniformLocation(const char *) override { return -1; }
    bool loadShader(CCShader *) override { return true; }
    void getScreenSize(CCFrameBufferObject &screen) override
    {
        screen.width = width;
        screen.height = height;
    }
    void refreshScreenSize() override
    {
        screenWidth = static_cast<float>(width);
        screenHeight = static_cast<float>(height);
        frameBufferManager.defaultFBO.width = width;
        frameBufferManager.defaultFBO.height = height;
    }
    int width, height;
};

class BareEngine : public CCEngine
{
public:
    void start() override {}
};

// A fresh engine with a 480 x 720 screen for each test.
class RenderingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCEngine::SetClock(&clock);
        engine = new BareEngine();
        engine->renderer = new FakeRenderer(480, 720);
    }
    void TearDown() override
    {
        delete engine;
        CCEngine::SetClock(nullptr);
    }

    FakeClock clock;
    BareEngine *engine = nullptr;
};

#endif
