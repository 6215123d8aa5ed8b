#include "CCGLView.h"

#include "Engine/Source/CCAppManager.h"
#include "Engine/Source/CCEngine.h"
#include "Engine/Source/Rendering/CCRenderer.h"
#include "Engine/Source/Tools/CCCameraBase.h"
#include "Tools/CCDeviceControls.h"
#include "Tools/CCDeviceInput.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QThread>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>

CCGLView *gView = nullptr;
CCScreenTouch CCGLView::mouseTouch;

// The engine's time source: the view's monotonic clock, started when the view is built.
class CCGLViewClock : public CCEngineClock
{
public:
    double now() override { return gView != nullptr ? static_cast<double>(gView->clock.elapsed()) * 0.001 : 0.0; }
    double preciseNow() override
    {
        return gView != nullptr ? static_cast<double>(gView->clock.nsecsElapsed()) * 1e-9 : 0.0;
    }
    void sleep(double seconds) override
    {
        const unsigned long micro = static_cast<unsigned long>(seconds * 1000000.0);
        QThread::usleep(micro > 0 ? micro : 1);
    }
};

static CCGLViewClock viewClock;

void CCGLView::PrepareApplication()
{
    // Client-side arrays, luminance textures and wide lines are missing from a core profile.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

CCGLView::CCGLView(QWidget *parent) : QOpenGLWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The keys go to the view: it takes the focus when clicked or tabbed to, and has it from
    // the start as the window's only control.
    setFocusPolicy(Qt::StrongFocus);
    touchActive = false;
    gView = this;
    clock.start();
    CCEngine::SetClock(&viewClock);
    CCTextShaper::SetShaper(&textShaper);
    CCTextCollator::SetCollator(&textCollator);
    deadlineTimer.setSingleShot(true);
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    connect(&deadlineTimer, &QTimer::timeout, this, [this] { deadlineReached(); });
    CCEngine::SetWaker(&waker);
}

void CCFrameWaker::wake()
{
    // One call on its way is enough: it reads the engine's state when it runs.
    if (!posted.exchange(true))
    {
        QMetaObject::invokeMethod(
            this,
            [this]
            {
                posted.store(false);
                view->scheduleFrame();
            },
            Qt::QueuedConnection);
    }
}

CCGLView::~CCGLView()
{
    CCEngine::SetWaker(nullptr);
    if (gMainWindow != nullptr)
    {
        gMainWindow->removeChild(this);
    }
    if (gView == this)
    {
        gView = nullptr;
    }
    if (CCTextShaper::GetShaper() == &textShaper)
    {
        CCTextShaper::SetShaper(nullptr);
    }
    if (CCTextCollator::GetCollator() == &textCollator)
    {
        CCTextCollator::SetCollator(nullptr);
    }
}

void CCGLView::resizeChild(int x, int y, int width, int height)
{
    setMaximumSize(width - x, height - y);
    setGeometry(x, y, width, height);
}

int CCGLView::pixelWidth() const
{
    return static_cast<int>(std::lround(width() * devicePixelRatioF()));
}

int CCGLView::pixelHeight() const
{
    return static_cast<int>(std::lround(height() * devicePixelRatioF()));
}

void CCGLView::initializeGL()
{
    QOpenGLWidget::initializeGL();
    if (gEngine != nullptr)
    {
        gEngine->setupNativeThread();
        gEngine->setupEngineThread();
    }
}

void CCGLView::resizeGL(int, int)
{
    // Touches are fractions of the widget's logical size, whatever its pixel ratio.
    CCControls::SetSurfaceSize(static_cast<float>(width()), static_cast<float>(height()));
    if (gEngine == nullptr)
    {
        return;
    }
    if (gEngine->renderer != nullptr)
    {
        gEngine->renderer->updateScreenSize();
    }
    CCAppManager::SetOrientation(CCAppManager::GetOrientationTarget(), true);
    for (int i = 0; i < gEngine->cameras.length; ++i)
    {
        gEngine->cameras.items[i]->refreshViewport();
    }
}

void CCGLView::paintGL()
{
    if (gEngine == nullptr || !gEngine->running)
    {
        return;
    }
    runFrame();
    scheduleFrame();
}

void CCGLView::runFrame()
{
    gEngine->updateNativeThread();
    if (!gEngine->paused)
    {
        gEngine->updateJobsThread();
        gEngine->updateEngineThread();
    }
}

void CCGLView::scheduleFrame()
{
    if (gEngine == nullptr || !gEngine->running)
    {
        deadlineTimer.stop();
        return;
    }
    const double wait = gEngine->nextFrameIn();
    if (wait >= CCEngine::Never)
    {
        deadlineTimer.stop();
        return;
    }
    if (wait <= 0.0)
    {
        if (gEngine->nextFrameIsQuiet())
        {
            // Not from inside this call: it may be running in a frame.
            deadlineTimer.start(0);
            return;
        }
        // The engine's frame floor keeps the pace inside the frame (CCEngine::updateTime).
        deadlineTimer.stop();
        update();
        return;
    }
    // Never early: a timer that fires before the deadline only arms itself again.
    deadlineTimer.start(static_cast<int>(std::ceil(std::min(wait, 3600.0) * 1000.0)));
}

void CCGLView::deadlineReached()
{
    if (gEngine != nullptr && gEngine->running && gEngine->nextFrameIsQuiet())
    {
        // Nothing is drawn, so the window is neither repainted nor presented; the context is
        // made current all the same for whatever the update builds.
        makeCurrent();
        gEngine->runQuietFrame();
        doneCurrent();
    }
    scheduleFrame();
}

void CCGLView::inputArrived()
{
    CCEngine::Wake();
}

static void collectTouchPoints(QTouchEvent *touch, CCList<CCTouchPoint *> &points, CCTouchPoint *storage, int capacity)
{
    const QList<QEventPoint> &eventPoints = touch->points();
    for (int i = 0; i < eventPoints.size() && i < capacity; ++i)
    {
        const QEventPoint &point = eventPoints[i];
        storage[i].x = static_cast<float>(point.position().x());
        storage[i].y = static_cast<float>(point.position().y());
        storage[i].id = point.id();
        storage[i].released = point.state() == QEventPoint::Released;
        points.add(&storage[i]);
    }
}

bool CCGLView::event(QEvent *event)
{
    CCDeviceControls *controls = CCDeviceControls::Current();
    if (controls != nullptr)
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::TouchBegin || type == QEvent::TouchUpdate || type == QEvent::TouchEnd ||
            type == QEvent::TouchCancel)
        {
            CCTouchPoint storage[16];
            CCList<CCTouchPoint *> points;
            collectTouchPoints(static_cast<QTouchEvent *>(event), points, storage, 16);
            if (type == QEvent::TouchBegin)
            {
                controls->touchBegin(points);
                touchActive = true;
            }
            else if (type == QEvent::TouchUpdate)
            {
                controls->touchMove(points);
            }
            else
            {
                controls->touchEnd(points);
                touchActive = false;
            }
            inputArrived();
            return true;
        }
    }
    return QOpenGLWidget::event(event);
}

bool CCGLView::takeMouse(QMouseEvent *event)
{
    // While a touch sequence runs, the window system reports the same finger as a mouse too.
    if (touchActive || CCDeviceControls::Current() == nullptr)
    {
        return false;
    }
    mouseTouch.x = static_cast<float>(event->position().x());
    mouseTouch.y = static_cast<float>(event->position().y());
    return true;
}

void CCGLView::mousePressEvent(QMouseEvent *event)
{
    if (takeMouse(event))
    {
        CCDeviceControls::Current()->mousePress(mouseTouch);
        inputArrived();
    }
}

void CCGLView::mouseMoveEvent(QMouseEvent *event)
{
    if (takeMouse(event))
    {
        CCDeviceControls::Current()->mouseMove(mouseTouch);
        inputArrived();
    }
}

void CCGLView::mouseReleaseEvent(QMouseEvent *event)
{
    if (takeMouse(event))
    {
        CCDeviceControls::Current()->mouseRelease(mouseTouch);
        inputArrived();
    }
}

void CCGLView::wheelEvent(QWheelEvent *event)
{
    CCDeviceControls *controls = CCDeviceControls::Current();
    CCInputEvent input;
    if (controls == nullptr || !CCDeviceInput::FromWheel(*event, input))
    {
        event->ignore();
        return;
    }
    controls->queueInput(input);
    event->accept();
    inputArrived();
}

void CCGLView::showEvent(QShowEvent *event)
{
    QOpenGLWidget::showEvent(event);
    // Shown at the start and again when the login page closes over it: the keys are the view's.
    setFocus(Qt::OtherFocusReason);
}

void CCGLView::keyPressEvent(QKeyEvent *event)
{
    CCDeviceControls *controls = CCDeviceControls::Current();
    if (controls == nullptr || CCDeviceInput::KeyMeaning(event->key(), event->modifiers()) == CCInputEvent::Key_None)
    {
        QOpenGLWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const QPointF pointer = mapFromGlobal(QCursor::pos().toPointF());
    const bool over = rect().contains(pointer.toPoint());
    CCInputEvent input;
    if (CCDeviceInput::FromKey(*event, over ? &pointer : nullptr, input))
    {
        controls->queueInput(input);
        inputArrived();
    }
}
