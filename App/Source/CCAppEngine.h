// The application's engine: creates the first scenes.
#ifndef CCAPPENGINE_H
#define CCAPPENGINE_H

#include "CCEngine.h"

class CCAppEngine : public CCEngine
{
public:
    void start() override;
};

#endif
