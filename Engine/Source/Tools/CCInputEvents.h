// What a mouse wheel, a touchpad and the keyboard tell the engine: events queued beside the
// touches by the host and offered to the scenes, from the top down, during the frame's update.
// Scenes see engine keys, never the host's.
#ifndef CCINPUTEVENTS_H
#define CCINPUTEVENTS_H

class CCEngine;

struct CCInputEvent
{
    enum Kind
    {
        Kind_Wheel,
        Kind_Key,
    };
    enum Key
    {
        Key_None,
        // One step back: whatever the scenes' back step closes.
        Key_Back,
        Key_Left,
        Key_Right,
        Key_Up,
        Key_Down,
        Key_PageUp,
        Key_PageDown,
        Key_Home,
        Key_End,
        // The list or page in view fetched again, as pulling it down does.
        Key_Refresh,
        // The scene's default button.
        Key_Enter,
    };

    Kind kind = Kind_Key;
    Key key = Key_None;
    // How far the content is to move, in the host's logical pixels: wheelY above 0 brings the
    // content above into view (the content moves down, as under a finger moving down), wheelX
    // above 0 brings the content on the left (it moves right).
    float wheelX = 0.0f, wheelY = 0.0f;
    // Where the pointer is: logical pixels as the host queues it, fractions of the view (after
    // the display rotation) once the touch state has taken it.
    float x = 0.0f, y = 0.0f;
    bool pointerKnown = false;
    bool ctrl = false;

    // A mouse wheel's notch, in logical pixels of content.
    static constexpr float NotchPixels = 60.0f;
    // A sideways touchpad swipe that turns to the next photo.
    static constexpr float SwipePixels = 80.0f;
};

// Offers the touch state's queued events to the scenes, from the top down: a key until a scene
// takes it, a wheel only to the scenes under the pointer. True when any was taken.
bool CCDispatchInput(CCEngine &engine);

#endif
