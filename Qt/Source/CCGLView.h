// The OpenGL view: owns the drawing surface, the engine's clock and text services, and drives
// every frame.
#ifndef CCGLVIEW_H
#define CCGLVIEW_H

#include "CCMainWindow.h"
#include "Rendering/CCDeviceTextShaper.h"
#include "Engine/Source/Tools/CCControls.h"
#include "Tools/CCDeviceTextCollator.h"

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTimer>

#include <atomic>

class CCGLView;

// Brings CCEngine::Wake to the GUI thread from wherever it is called: one queued call at a time,
// which asks the view to schedule the next frame.
class CCFrameWaker : public QObject, public CCEngineWaker
{
public:
    explicit CCFrameWaker(CCGLView *view) : view(view) {}
    void wake() override;

private:
    CCGLView *view;
    std::atomic<bool> posted{false};
};

class CCGLView : public QOpenGLWidget, public MainWindowChild
{
public:
    explicit CCGLView(QWidget *parent);
    ~CCGLView() override;

    // Settings that must be made before the application object exists: the GL context the
    // engine needs, and context sharing for the embedded login page.
    static void PrepareApplication();

    void resizeChild(int x, int y, int width, int height) override;

    // The drawing surface's size in device pixels (the widget's size times its pixel ratio).
    int pixelWidth() const;
    int pixelHeight() const;

    bool touchActive = false;
    QElapsedTimer clock;
    // Installed in the engine while the view exists: text outside ASCII, the order of names.
    CCDeviceTextShaper textShaper;
    CCDeviceTextCollator textCollator;

    // The last mouse position, as the one-finger touch of the desktop.
    static CCScreenTouch mouseTouch;

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public:
    // Arms what runs the next frame from when the engine says it is due (CCEngine::nextFrameIn):
    // a repaint when it is due now, the deadline timer when later, nothing when never, so that
    // a still window costs nothing until something wakes it (CCEngine::Wake).
    void scheduleFrame();
    // Every input event (a touch, a click, a wheel or a key) ends here once it is written into
    // the touch state: the frame that reads it runs at once.
    void inputArrived();

private:
    // One engine frame, inside paintGL: every frame the engine runs is drawn.
    void runFrame();
    // The deadline timer fired: a quiet frame (CCEngine::nextFrameIsQuiet) runs here, outside
    // painting; anything else is scheduled as usual.
    void deadlineReached();
    QTimer deadlineTimer;
    CCFrameWaker waker{this};

    // Stores the mouse position in the mouse touch; false when the mouse is to be ignored.
    bool takeMouse(QMouseEvent *event);
};

extern CCGLView *gView;

#endif
