#include "CCAppEngine.h"

void CCAppEngine::start()
{
}
