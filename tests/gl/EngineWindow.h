// The real window, GL view and engine in this process, with a scratch root folder that sees
// the built resources. Tests work with the GL context made current between frames.
#ifndef ENGINEWINDOW_H
#define ENGINEWINDOW_H

#include "CCDeviceAppManager.h"
#include "CCEngine.h"
#include "CCGLView.h"
#include "CCMainWindow.h"
#include "Rendering/CCRenderer.h"
#include "TestSupport.h"
#include "Tools/CCFileManager.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

// Waits until counter (frames seen so far) has grown by count, asking the engine for each frame
// as a host asks for a repaint: an engine with nothing to do runs none by itself.
inline bool waitForFrames(const std::function<int()> &counter, int count)
{
    const int target = counter() + count;
    return waitFor(
        [&]
        {
            if (counter() >= target)
            {
                return true;
            }
            if (gEngine != nullptr)
            {
                gEngine->requestFrame(CCEngine::FrameForHost);
            }
            return false;
        },
        20000);
}

class EngineWindow : public ::testing::Test
{
protected:
    // What the window builds as its engine: by default one without scenes, so that a test sees
    // only what it adds; tests of the application return null for the application's own.
    virtual CCDeviceAppManager::EngineFactory engineFactory()
    {
        struct BareEngine : CCEngine
        {
            void start() override {}
        };
        return [] { return static_cast<CCEngine *>(new BareEngine()); };
    }

    // What the scratch root holds before the window opens: by default the built resources.
    virtual void prepareRoot()
    {
        QFile::link(QString(GLIMMERBOX_BUILD_DIR) + "/Resources", scratch.path() + "/Resources");
    }

    void SetUp() override
    {
        CCDeviceAppManager::SetEngineFactory(engineFactory());
        prepareRoot();
        CCFileManager::SetRootOverride(qPrintable(scratch.path()));
        window = new CCMainWindow(nullptr);
        window->setGeometry(CCMainWindow::InitialGeometry(QSize(1920, 1080), true));
        window->show();
        ASSERT_TRUE(waitFor([] { return gEngine != nullptr && gEngine->engineThreadRunning && gView != nullptr; }, 20000));
        engine = gEngine;
    }

    void TearDown() override
    {
        if (window != nullptr)
        {
            if (gView != nullptr)
            {
                gView->doneCurrent();
            }
            window->close();
            delete window;
        }
        CCFileManager::SetRootOverride(nullptr);
        CCDeviceAppManager::SetEngineFactory(nullptr);
    }

    // A picture in the scratch root's cache folder; returns its name relative to the root.
    QString writePicture(const QString &name, const QImage &image, const char *format = "PNG")
    {
        const QString relative = "cache/photos/" + name;
        EXPECT_TRUE(image.save(scratch.file(relative), format)) << qPrintable(relative);
        return relative;
    }

    ScratchFolder scratch;
    CCMainWindow *window = nullptr;
    CCEngine *engine = nullptr;
};

#endif
