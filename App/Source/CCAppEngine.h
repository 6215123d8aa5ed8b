// The application's engine: creates the first scenes.
#ifndef CCAPPENGINE_H
#define CCAPPENGINE_H

#include "Engine/Source/CCEngine.h"

class CCAppEngine : public CCEngine
{
public:
    void start() override;
};

#endif
