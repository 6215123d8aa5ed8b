/*
 * Keeps the process-wide shaper pointer, not owned here, and a counter that dates work done with
 * it.
 */
#include "CCHostServices.h"

static CCTextShaper *textShaper = nullptr;
static unsigned shaperGeneration = 0;

void CCTextShaper::SetShaper(CCTextShaper *shaper)
{
    // Setting the same pointer again leaves the generation unchanged; changing to null raises it.
    if (shaper != textShaper)
    {
        textShaper = shaper;
        shaperGeneration++;
    }
}

CCTextShaper *CCTextShaper::GetShaper()
{
    return textShaper;
}

unsigned CCTextShaper::Generation()
{
    return shaperGeneration;
}
