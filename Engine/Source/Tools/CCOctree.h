// The index of collideable objects (visibility and box queries) and the small geometric tests
// that go with it: box overlap, segment against box, box and sphere against a frustum.
#ifndef CCOCTREE_H
#define CCOCTREE_H

#include "Tools/CCBaseTypes.h"

class CCCameraBase;
class CCSceneCollideable;

// One node of the tree.
struct CCOctree
{
    CCOctree(CCOctree *parent, const CCVector3 &centre, float halfSize);
    ~CCOctree();
    CCOctree(const CCOctree &) = delete;
    CCOctree &operator=(const CCOctree &) = delete;

    CCOctree *parent;
    // Eight nodes, or null for a leaf.
    CCOctree **children = nullptr;
    CCList<CCSceneCollideable *> objects;
    float hSize;
    CCVector3 min, max;
};

// The engine's tree and the list of every collideable registered with it.
struct CCCollisionManager
{
    explicit CCCollisionManager(float size);
    ~CCCollisionManager();
    CCCollisionManager(const CCCollisionManager &) = delete;
    CCCollisionManager &operator=(const CCCollisionManager &) = delete;

    void addCollideable(CCSceneCollideable *collideable);
    void removeCollideable(CCSceneCollideable *collideable);

    CCOctree *tree;
    // Counts down in real time; the tree is pruned when it passes 0.
    float pruneTrees = 0.0f;
    CCList<CCSceneCollideable *> collideables;
};

// A leaf holds this many objects before it splits, unless it is smaller than the split size.
enum
{
    CC_OCTREE_MAX_OBJECTS = 64
};
#define CC_OCTREE_MIN_SPLIT_HSIZE 100.0f
// Seconds after a leaf empties before empty branches are cut away.
#define CC_OCTREE_PRUNE_DELAY 5.0f

void CCOctreeAddObject(CCOctree *node, CCSceneCollideable *object);
void CCOctreeRemoveObject(CCSceneCollideable *object);
// Re-indexes an object after it moved or changed size (only objects registered with the engine).
void CCOctreeRefreshObject(CCSceneCollideable *object);
void CCOctreeSplit(CCOctree *node);
// Deletes the children of every node whose whole subtree holds no object.
void CCOctreePruneTree(CCCollisionManager &manager);
bool CCOctreeIsEmpty(const CCOctree *node);

// Fills result with the drawable collideables inside the frustum (the engine's tree, or the
// given one) and sets their visible flag.
void CCOctreeScanFrustum(const float planes[6][4], CCList<CCSceneCollideable *> &result);
void CCOctreeScanFrustum(const float planes[6][4], CCOctree *tree, CCList<CCSceneCollideable *> &result);
// The collideables in leaves overlapping the box, each once, without objects waiting for
// deletion or marked COLLISION_NONE. The list is shared and valid until the next scan.
const CCList<CCSceneCollideable *> &CCOctreeScanBox(const CCVector3 &min, const CCVector3 &max);
// The collideables in the leaves that the segment from l1 to l2 passes through or touches (a
// segment along a boundary sees the leaves on both sides), each once, without those waiting
// for deletion, in the order the leaves are walked; in a process-wide table.
const CCList<CCSceneCollideable *> &CCOctreeScanSegment(const CCVector3 &l1, const CCVector3 &l2);
void CCOctreeRenderDebug(const CCOctree *node);

// Transparent objects are drawn in this order: true when a goes before b.
typedef bool (*CCOctreeRenderSort)(const CCSceneCollideable *a, const CCSceneCollideable *b, const CCCameraBase *camera);
void CCOctreeSetRenderSortCallback(CCOctreeRenderSort sort);
CCOctreeRenderSort CCOctreeGetRenderSortCallback();
// Draw order ascending; among objects of draw order 200, farthest from the camera first.
bool CCDrawOrderSort(const CCSceneCollideable *a, const CCSceneCollideable *b, const CCCameraBase *camera);

bool CCBoxesOverlap(const CCVector3 &minA, const CCVector3 &maxA, const CCVector3 &minB, const CCVector3 &maxB);
bool CCBoxInNode(const CCOctree *node, const CCVector3 &min, const CCVector3 &max);
// Segment l1-l2 against a box: the nearest crossing and its squared distance from l1.
bool CCLineBox(const CCVector3 &l1, const CCVector3 &l2, const CCVector3 &boxMin, const CCVector3 &boxMax,
               CCVector3 &hit, float &distanceSquared);
// 0 outside, 1 intersecting, 2 inside.
int CCFrustumBox(const float planes[6][4], const CCVector3 &min, const CCVector3 &max);
int CCFrustumSphere(const float planes[6][4], float x, float y, float z, float radius);
void CCUpdateCollisions(CCSceneCollideable *object, bool onlyIfActive = false);
CCSceneCollideable *CCFindClosestHit(CCSceneCollideable *const *list, int count, const CCVector3 &l1,
                                     const CCVector3 &l2, CCVector3 &hit, bool allowZeroDistance,
                                     unsigned flags, bool returnFirst);
CCSceneCollideable *CCFindCollision(CCSceneCollideable *object, const CCVector3 &position, bool askOwner,
                                    unsigned flags);
// Moves position toward target (x and z) in steps no longer than the object is wide, stopping
// at the first step that collides.
CCSceneCollideable *CCMoveAndCollide(CCSceneCollideable *object, CCVector3 &position, const CCVector3 &target);

#endif
