#include "CCOctree.h"

void CCOctreePruneTree(CCCollisionManager &)
{
}
