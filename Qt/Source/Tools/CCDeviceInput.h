// The host's half of the wheel and the keyboard: Qt's events turned into the engine's input
// events (Engine/Source/Tools/CCInputEvents.h), which the GL view queues in the touch state.
#ifndef CCDEVICEINPUT_H
#define CCDEVICEINPUT_H

#include "Engine/Source/Tools/CCInputEvents.h"

#include <QPoint>
#include <QPointF>
#include <Qt>

class QKeyEvent;
class QWheelEvent;

class CCDeviceInput
{
public:
    // What a key means to the engine, Key_None for a key it has no use for.
    static CCInputEvent::Key KeyMeaning(int key, Qt::KeyboardModifiers modifiers);
    // How far the content moves, in logical pixels: a touchpad's pixel movement as it is, else
    // the wheel's angle at a notch (120 eighths of a degree) to NotchPixels.
    static QPointF WheelPixels(const QPoint &pixelDelta, const QPoint &angleDelta);

    // False when the event means nothing to the engine.
    static bool FromWheel(const QWheelEvent &wheel, CCInputEvent &event);
    // pointer: the mouse's position over the view, when it is there. False also for a held key
    // repeating what must happen once.
    static bool FromKey(const QKeyEvent &key, const QPointF *pointer, CCInputEvent &event);
};

#endif
