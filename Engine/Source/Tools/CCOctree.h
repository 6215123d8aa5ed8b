// The index of collideable objects: visibility and touch picking.
#ifndef CCOCTREE_H
#define CCOCTREE_H

#include "Tools/CCBaseTypes.h"

struct CCCollisionManager
{
    explicit CCCollisionManager(float size) : size(size) {}

    float size;
    // Counts down in real time; the tree is pruned when it passes 0.
    float pruneTrees = 0.0f;
};

void CCOctreePruneTree(CCCollisionManager &manager);

#endif
