// The fuzz targets run no engine and no frames: a file check queued for a later frame has
// nobody to wake.
#include "CCEngine.h"

void CCEngine::Wake()
{
}
