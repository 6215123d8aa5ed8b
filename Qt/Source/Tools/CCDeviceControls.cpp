#include "CCDeviceControls.h"

static CCDeviceControls *currentControls = nullptr;

CCDeviceControls::CCDeviceControls()
{
    currentControls = this;
}

CCDeviceControls::~CCDeviceControls()
{
    if (currentControls == this)
    {
        currentControls = nullptr;
    }
}

CCDeviceControls *CCDeviceControls::Current()
{
    return currentControls;
}

void CCDeviceControls::refreshInUse()
{
    bool waiting = false;
    for (int i = 0; i < pendingCount; ++i)
    {
        waiting |= !pending[i].released;
    }
    inUse = waiting || touches[0].usingTouch != nullptr || touches[1].usingTouch != nullptr;
}

bool CCDeviceControls::releaseUnseen() const
{
    return touches[0].lastTouch != nullptr || touches[1].lastTouch != nullptr;
}

void CCDeviceControls::queueContact(CCScreenTouch *mouse, int id, float x, float y)
{
    // More contacts than this within one stalled frame are not a person tapping.
    if (pendingCount == MaxPending)
    {
        return;
    }
    PendingContact &contact = pending[pendingCount++];
    contact = PendingContact();
    contact.mouse = mouse;
    contact.id = id;
    contact.startX = contact.x = x;
    contact.startY = contact.y = y;
}

CCDeviceControls::PendingContact *CCDeviceControls::pendingContact(CCScreenTouch *mouse, int id)
{
    for (int i = pendingCount - 1; i >= 0; --i)
    {
        PendingContact &contact = pending[i];
        if (!contact.released && contact.mouse == mouse && (mouse != nullptr || contact.id == id))
        {
            return &contact;
        }
    }
    return nullptr;
}

void CCDeviceControls::update(const CCTime &time)
{
    CCControls::update(time);
    startPending();
}

void CCDeviceControls::startPending()
{
    // One at a time: a contact that is already over leaves a release the scenes must see
    // before the next one starts.
    while (pendingCount > 0 && !releaseUnseen())
    {
        const PendingContact contact = pending[0];
        for (int i = 1; i < pendingCount; ++i)
        {
            pending[i - 1] = pending[i];
        }
        pendingCount--;

        if (contact.mouse != nullptr)
        {
            CCScreenTouch &handle = *contact.mouse;
            const float hostX = handle.x, hostY = handle.y;
            handle.x = contact.startX;
            handle.y = contact.startY;
            updateTouch(0, &handle);
            if (contact.x != contact.startX || contact.y != contact.startY)
            {
                handle.x = contact.x;
                handle.y = contact.y;
                updateTouch(0, &handle);
            }
            handle.x = hostX;
            handle.y = hostY;
            if (contact.released)
            {
                release(&handle);
            }
            continue;
        }

        CCTouchPoint point;
        point.id = contact.id;
        point.x = contact.startX;
        point.y = contact.startY;
        trackPoint(point);
        if (contact.x != contact.startX || contact.y != contact.startY)
        {
            point.x = contact.x;
            point.y = contact.y;
            trackPoint(point);
        }
        if (contact.released)
        {
            releasePoint(contact.id);
        }
    }
}

void CCDeviceControls::mousePress(CCScreenTouch &handle)
{
    CCNativeLockGuard lock;
    // A press means the button went up in between, whether or not that was reported.
    if (PendingContact *earlier = pendingContact(&handle, handle.id))
    {
        earlier->released = true;
    }
    if (mustWait())
    {
        queueContact(&handle, handle.id, handle.x, handle.y);
        inUse = true;
        return;
    }
    updateTouch(0, &handle);
    refreshInUse();
}

void CCDeviceControls::mouseMove(CCScreenTouch &handle)
{
    if (inUse)
    {
        CCNativeLockGuard lock;
        if (PendingContact *waiting = pendingContact(&handle, handle.id))
        {
            waiting->x = handle.x;
            waiting->y = handle.y;
            return;
        }
        updateTouch(0, &handle);
    }
}

void CCDeviceControls::mouseRelease(CCScreenTouch &handle)
{
    CCNativeLockGuard lock;
    if (PendingContact *waiting = pendingContact(&handle, handle.id))
    {
        waiting->x = handle.x;
        waiting->y = handle.y;
        waiting->released = true;
    }
    else
    {
        release(&handle);
    }
    inUse = false;
}

void CCDeviceControls::updateFromPoint(const CCTouchPoint &point)
{
    // A lifted finger's record is not this contact's, even should the platform reuse its id.
    for (const CCScreenTouches &touch : touches)
    {
        if (touch.usingTouch != nullptr && touch.usingTouch->id == point.id &&
            touch.lastTouch != touch.usingTouch)
        {
            trackPoint(point);
            return;
        }
    }
    CCNativeLockGuard lock;
    if (PendingContact *waiting = pendingContact(nullptr, point.id))
    {
        waiting->x = point.x;
        waiting->y = point.y;
        return;
    }
    if (mustWait())
    {
        queueContact(nullptr, point.id, point.x, point.y);
        return;
    }
    trackPoint(point);
}

void CCDeviceControls::trackPoint(const CCTouchPoint &point)
{
    // A finger that is already tracked keeps its record; only a new finger takes a free one.
    // Otherwise a second finger could be written into the first one's record.
    int index = -1;
    for (int i = 0; i < 2 && index == -1; ++i)
    {
        if (touches[i].usingTouch != nullptr && touches[i].usingTouch->id == point.id &&
            touches[i].lastTouch != touches[i].usingTouch)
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

void CCDeviceControls::releasePoint(int id)
{
    CCNativeLockGuard lock;
    if (PendingContact *waiting = pendingContact(nullptr, id))
    {
        waiting->released = true;
        return;
    }
    for (CCScreenTouches &touch : touches)
    {
        if (touch.usingTouch != nullptr && touch.usingTouch->id == id && touch.lastTouch != touch.usingTouch)
        {
            release(touch.usingTouch);
        }
    }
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
            releasePoint(point->id);
            continue;
        }
        updateFromPoint(*point);
    }
}

void CCDeviceControls::touchEnd(const CCList<CCTouchPoint *> &points)
{
    for (const CCTouchPoint *point : points)
    {
        releasePoint(point->id);
    }
    // The sequence is over: nothing may stay held, whatever the last event listed, and a
    // later hovering mouse must not be taken for a finger.
    CCNativeLockGuard lock;
    for (CCScreenTouches &touch : touches)
    {
        if (touch.usingTouch != nullptr && touch.lastTouch != touch.usingTouch)
        {
            release(touch.usingTouch);
        }
    }
    for (int i = 0; i < pendingCount; ++i)
    {
        pending[i].released = true;
    }
    inUse = false;
}
