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

private:
    // One engine frame; drawn ones run inside paintGL, the others (draw false: the work only,
    // the picture stays) from the idle timer.
    void runFrame(bool draw);
    // Asks for a drawn frame while the picture changes, else for an undrawn one from the idle
    // timer, so that a still window neither draws nor composites fifty times a second.
    void scheduleFrame();
    QTimer idleTimer;

    // Stores the mouse position in the mouse touch; false when the mouse is to be ignored.
    bool takeMouse(QMouseEvent *event);
    // A touch, a click, a wheel or a key has been written into the touch state: the one place
    // where input asks for a frame.
    void inputArrived();
};

extern CCGLView *gView;

#endif
