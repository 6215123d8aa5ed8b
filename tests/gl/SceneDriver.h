// The real window and engine with one application-style scene whose updates are counted, so a
// test can wait for frames, and the real mouse in the GL view.
#ifndef SCENEDRIVER_H
#define SCENEDRIVER_H

#include "EngineWindow.h"
#include "Scenes/CCSceneAppUI.h"
#include "Tools/CCCameraAppUI.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <functional>

struct FunctionCallback : CCLambdaCallback
{
    explicit FunctionCallback(std::function<void()> function) : function(std::move(function)) {}
    void run() override { function(); }
    std::function<void()> function;
};

// A scene that counts its updates and runs a hook in each (before the frame is drawn).
struct CountingScene : CCSceneAppUI
{
    bool updateScene(const CCTime &time) override
    {
        frames++;
        if (onUpdate)
        {
            onUpdate();
        }
        return CCSceneAppUI::updateScene(time);
    }
    int frames = 0;
    std::function<void()> onUpdate;
};

template <typename Scene> class SceneDriver : public EngineWindow
{
protected:
    void SetUp() override
    {
        EngineWindow::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        gView->makeCurrent();
        scene = new Scene();
        engine->addScene(scene);
        scene->camera->setCameraWidth(100.0f, false);
        gView->doneCurrent();
        nextFrames(3);
    }

    void nextFrames(int count)
    {
        ASSERT_TRUE(waitForFrames([this] { return scene->frames; }, count));
    }

    // Logical pixels of the view for a world point on z = 0, the camera being 100 units wide
    // and looking at the origin.
    QPoint toView(float x, float y) const
    {
        const float perUnit = static_cast<float>(gView->width()) / 100.0f;
        return QPoint(static_cast<int>(gView->width() / 2.0f + x * perUnit),
                      static_cast<int>(gView->height() / 2.0f - y * perUnit));
    }

    void mouse(QEvent::Type type, const QPoint &at)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), gView->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(gView, &event);
    }
    void press(const QPoint &at)
    {
        position = at;
        mouse(QEvent::MouseButtonPress, at);
    }
    void moveTo(const QPoint &at)
    {
        position = at;
        mouse(QEvent::MouseMove, at);
    }
    void release() { mouse(QEvent::MouseButtonRelease, position); }

    // The view as drawn, in device pixels.
    QImage grab() const { return gView->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
    // A logical point of the view in a grabbed image.
    static QRgb pixelAt(const QImage &image, const QPoint &at)
    {
        const double scale = image.width() / static_cast<double>(gView->width());
        return image.pixel(static_cast<int>(at.x() * scale), static_cast<int>(at.y() * scale));
    }

    Scene *scene = nullptr;
    QPoint position;
};

#endif
