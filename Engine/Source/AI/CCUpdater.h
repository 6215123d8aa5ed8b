// Anything advanced once per frame with the frame's time step.
#ifndef CCUPDATER_H
#define CCUPDATER_H

#include "Tools/CCBaseTypes.h"

class CCUpdater : public CCBaseType
{
public:
    // Every updater is torn down with destruct() before it is deleted.
    ~CCUpdater() override { CCASSERT(destructed); }
    void destruct() override { destructed = true; }

    // Returns whether it changed something; an engine updater that returns false is removed.
    virtual bool update(float delta) = 0;

protected:
    bool destructed = false;
};

#endif
