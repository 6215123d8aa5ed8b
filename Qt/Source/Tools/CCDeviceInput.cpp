/*
 * Turns Qt's wheel and key events into CCInputEvent values. FromWheel and FromKey first work out
 * what the event means, through WheelPixels and KeyMeaning, and return false with the caller's
 * event untouched when nothing is to be passed on. Otherwise they reset the event before filling
 * it, so nothing from an earlier use remains. No state is kept between calls.
 */
#include "CCDeviceInput.h"

#include <QKeyEvent>
#include <QWheelEvent>

CCInputEvent::Key CCDeviceInput::KeyMeaning(int key, Qt::KeyboardModifiers modifiers)
{
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    switch (key)
    {
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Back:
        return CCInputEvent::Key_Back;
    case Qt::Key_Left:
        // Alt+Left is the desktop's "back", as in a web browser.
        return alt ? CCInputEvent::Key_Back : CCInputEvent::Key_Left;
    case Qt::Key_Right:
        return alt ? CCInputEvent::Key_None : CCInputEvent::Key_Right;
    case Qt::Key_Up:
        return CCInputEvent::Key_Up;
    case Qt::Key_Down:
        return CCInputEvent::Key_Down;
    case Qt::Key_PageUp:
        return CCInputEvent::Key_PageUp;
    case Qt::Key_PageDown:
        return CCInputEvent::Key_PageDown;
    case Qt::Key_Home:
        return CCInputEvent::Key_Home;
    case Qt::Key_End:
        return CCInputEvent::Key_End;
    case Qt::Key_F5:
    case Qt::Key_Refresh:
        return CCInputEvent::Key_Refresh;
    case Qt::Key_R:
        return ctrl ? CCInputEvent::Key_Refresh : CCInputEvent::Key_None;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return CCInputEvent::Key_Enter;
    default:
        return CCInputEvent::Key_None;
    }
}

QPointF CCDeviceInput::WheelPixels(const QPoint &pixelDelta, const QPoint &angleDelta)
{
    // isNull is true only when both axes are zero, so movement on one axis is enough to prefer the
    // pixel values over the angle.
    if (!pixelDelta.isNull())
    {
        return QPointF(pixelDelta);
    }
    // Pixels for one eighth of a degree: an angle of 60, half a notch, moves half of NotchPixels,
    // and finer wheels scale the same way.
    const double perEighth = static_cast<double>(CCInputEvent::NotchPixels) / 120.0;
    return QPointF(angleDelta.x() * perEighth, angleDelta.y() * perEighth);
}

bool CCDeviceInput::FromWheel(const QWheelEvent &wheel, CCInputEvent &event)
{
    const QPointF pixels = WheelPixels(wheel.pixelDelta(), wheel.angleDelta());
    // Qt can send wheel events without movement, for instance as a touchpad gesture begins or
    // ends; they are dropped here.
    if (pixels.isNull())
    {
        return false;
    }
    event = CCInputEvent();
    event.kind = CCInputEvent::Kind_Wheel;
    event.wheelX = static_cast<float>(pixels.x());
    event.wheelY = static_cast<float>(pixels.y());
    event.x = static_cast<float>(wheel.position().x());
    event.y = static_cast<float>(wheel.position().y());
    event.pointerKnown = true;
    event.ctrl = wheel.modifiers().testFlag(Qt::ControlModifier);
    return true;
}

bool CCDeviceInput::FromKey(const QKeyEvent &key, const QPointF *pointer, CCInputEvent &event)
{
    const CCInputEvent::Key meaning = KeyMeaning(key.key(), key.modifiers());
    if (meaning == CCInputEvent::Key_None)
    {
        return false;
    }
    // A held key repeats only what can sensibly repeat: a back step, a refresh or a press once.
    const bool repeats = meaning != CCInputEvent::Key_Back && meaning != CCInputEvent::Key_Refresh &&
                         meaning != CCInputEvent::Key_Enter;
    if (key.isAutoRepeat() && !repeats)
    {
        return false;
    }
    event = CCInputEvent();
    event.kind = CCInputEvent::Kind_Key;
    event.key = meaning;
    event.ctrl = key.modifiers().testFlag(Qt::ControlModifier);
    // Without a pointer, x and y keep what a fresh CCInputEvent holds, so pointerKnown has to be
    // checked before they are used.
    if (pointer != nullptr)
    {
        event.x = static_cast<float>(pointer->x());
        event.y = static_cast<float>(pointer->y());
        event.pointerKnown = true;
    }
    return true;
}
