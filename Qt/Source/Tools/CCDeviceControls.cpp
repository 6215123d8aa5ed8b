#include "CCDeviceControls.h"

void CCDeviceControls::refreshInUse()
{
    inUse = touches[0].usingTouch != nullptr || touches[1].usingTouch != nullptr;
}

void CCDeviceControls::mousePress(CCScreenTouch &handle)
{
    CCNativeLockGuard lock;
    updateTouch(0, &handle);
    refreshInUse();
}

void CCDeviceControls::mouseMove(CCScreenTouch &handle)
{
    if (inUse)
    {
        CCNativeLockGuard lock;
        updateTouch(0, &handle);
    }
}

void CCDeviceControls::mouseRelease(CCScreenTouch &handle)
{
    release(&handle);
    inUse = false;
}

void CCDeviceControls::updateFromPoint(const CCTouchPoint &point)
{
    // A finger that is already tracked keeps its record; only a new finger takes a free one.
    // Otherwise a second finger could be written into the first one's record.
    int index = -1;
    for (int i = 0; i < 2 && index == -1; ++i)
    {
        if (touches[i].usingTouch != nullptr && touches[i].usingTouch->id == point.id)
        {
            index = i;
        }
    }
    for (int i = 0; i < 2 && index == -1; ++i)
    {
        if (touches[i].usingTouch == nullptr)
        {
            index = i;
        }
    }
    if (index == -1)
    {
        return;
    }

    CCNativeLockGuard lock;
    CCScreenTouches &touch = touches[index];
    if (touch.usingTouch == nullptr)
    {
        CCScreenTouch *slot = nullptr;
        for (CCScreenTouch &candidate : screenTouches)
        {
            if (touches[0].usingTouch != &candidate && touches[1].usingTouch != &candidate)
            {
                slot = &candidate;
                break;
            }
        }
        // Both slots are still held by records that are releasing: this finger is not
        // tracked until one frees up.
        if (slot == nullptr)
        {
            return;
        }
        slot->id = point.id;
        slot->x = point.x;
        slot->y = point.y;
        updateTouch(index, slot);
        return;
    }
    // A move: measured against the record's position; the slot keeps where the finger began.
    CCScreenTouch moved;
    moved.x = point.x;
    moved.y = point.y;
    moved.id = point.id;
    updateTouch(index, &moved);
}

void CCDeviceControls::touchBegin(const CCList<CCTouchPoint *> &points)
{
    for (const CCTouchPoint *point : points)
    {
        updateFromPoint(*point);
    }
    refreshInUse();
}

void CCDeviceControls::touchMove(const CCList<CCTouchPoint *> &points)
{
    if (!inUse)
    {
        return;
    }
    for (const CCTouchPoint *point : points)
    {
        if (point->released)
        {
            // A finger lifted while others stay down ends its own record.
            for (CCScreenTouches &touch : touches)
            {
                if (touch.usingTouch != nullptr && touch.usingTouch->id == point->id)
                {
                    release(touch.usingTouch);
                }
            }
            continue;
        }
        updateFromPoint(*point);
    }
}

void CCDeviceControls::touchEnd(const CCList<CCTouchPoint *> &points)
{
    for (const CCTouchPoint *point : points)
    {
        for (CCScreenTouches &touch : touches)
        {
            if (touch.usingTouch != nullptr && touch.usingTouch->id == point->id)
            {
                release(touch.usingTouch);
            }
        }
    }
    // The sequence is over: nothing may stay held, whatever the last event listed, and a
    // later hovering mouse must not be taken for a finger.
    for (CCScreenTouches &touch : touches)
    {
        if (touch.usingTouch != nullptr && touch.lastTouch != touch.usingTouch)
        {
            release(touch.usingTouch);
        }
    }
    inUse = false;
}
