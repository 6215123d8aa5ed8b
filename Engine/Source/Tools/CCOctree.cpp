/*
 * Indexes scene objects by their boxes in a tree of cubes, so that drawing and collision searches
 * look only at objects near a region. Adding an object walks down to the leaves its box touches,
 * and a full leaf splits into eight. Leaves list their objects and objects list their leaves, so
 * both sides must change together. Scans collect the leaves met by a frustum, box or segment, then
 * gather each object once. The scan tables and the stamp are static and have no lock, so scans
 * must not run at the same time.
 */
#include "CCOctree.h"

#include "CCEngine.h"
#include "Objects/CCSceneCollideable.h"
#include "Rendering/CCRenderer.h"
#include "Rendering/CCTextureManager.h"
#include "Tools/CCCameraBase.h"

#include <math.h>
#include <stdio.h>

#include <utility>

// The scans' tables are shared by every scan and grow with the scene, so a scene of thousands
// of objects is listed whole rather than cut off.
static CCList<CCOctree *> scanLeaves(512);
static CCList<CCSceneCollideable *> scanObjects(2048);
static CCList<CCOctree *> boxLeaves(64);
// CCOctreeScanBox returns this list by reference, so its contents hold only until the next box
// scan.
static CCList<CCSceneCollideable *> boxObjects(256);
// Stamped on an object when a scan lists it, so an object in several leaves is listed once.
static unsigned scanStamp = 0;

// The objects of the leaves that keep() accepts, each once however many of the leaves hold it.
template <typename Keep>
static void gatherObjects(const CCList<CCOctree *> &leaves, CCList<CCSceneCollideable *> &objects, Keep keep)
{
    // Raising the stamp makes the marks of earlier scans stale at once, without a pass over the
    // objects to clear them.
    scanStamp++;
    for (int l = 0; l < leaves.length; ++l)
    {
        const CCOctree *leaf = leaves.items[l];
        for (int i = 0; i < leaf->objects.length; ++i)
        {
            CCSceneCollideable *object = leaf->objects.items[i];
            if (object->lastScan == scanStamp)
            {
                continue;
            }
            // The mark is set before keep() is asked, so an object that is turned down is not
            // asked about again in its other leaves.
            object->lastScan = scanStamp;
            if (keep(object))
            {
                objects.add(object);
            }
        }
    }
}

static int maxLeafsPerScan = 0;
static int maxCollideablesPerScan = 0;
static int maxTreesPerObject = 0;

static CCOctreeRenderSort renderSort = nullptr;

static void reportMaximum(const char *what, int count, int &highest)
{
    // Prints only when a count passes the highest so far: counts of 3, 2 and 5 give lines for 3
    // and 5.
    if (count > highest)
    {
        highest = count;
        printf("%s - %i \n", what, count);
    }
}

CCOctree::CCOctree(CCOctree *parentNode, const CCVector3 &centre, float halfSize)
    : parent(parentNode), objects(CC_OCTREE_MAX_OBJECTS), hSize(halfSize)
{
    min = centre - CCVector3(halfSize);
    max = centre + CCVector3(halfSize);
}

CCOctree::~CCOctree()
{
    // The children go first, each running this same destructor, so a whole branch is taken down
    // from its lowest leaves upward.
    if (children != nullptr)
    {
        for (int i = 0; i < 8; ++i)
        {
            delete children[i];
        }
        delete[] children;
        children = nullptr;
    }
    // Objects still indexed here forget this leaf; they are not owned.
    for (int i = 0; i < objects.length; ++i)
    {
        objects.items[i]->octrees.remove(this);
    }
}

CCCollisionManager::CCCollisionManager(float size)
{
    // The size given is the full edge of the root cube, while nodes work with half of it: a size
    // of 100 gives an hSize of 50.
    tree = new CCOctree(nullptr, CCVector3(), size * 0.5f);
}

CCCollisionManager::~CCCollisionManager()
{
    for (int i = 0; i < collideables.length; ++i)
    {
        // Objects may outlive the manager. With the flag down, a later removeCollideable returns
        // at once instead of touching lists that are gone.
        collideables.items[i]->registeredCollideable = false;
    }
    collideables.clear();
    // Deleting the tree also takes its leaves out of the objects' own leaf lists, so no object
    // keeps a pointer to a deleted node.
    delete tree;
}

void CCCollisionManager::addCollideable(CCSceneCollideable *collideable)
{
    if (collideable->registeredCollideable)
    {
        return;
    }
    collideable->registeredCollideable = true;
    collideables.add(collideable);
    // An object already marked for deletion is registered but never enters the tree here.
    if (collideable->deleteMe == 0)
    {
        CCOctreeAddObject(tree, collideable);
    }
}

void CCCollisionManager::removeCollideable(CCSceneCollideable *collideable)
{
    if (!collideable->registeredCollideable)
    {
        return;
    }
    collideable->registeredCollideable = false;
    collideables.remove(collideable);
    CCOctreeRemoveObject(collideable);
}

static CCOctree *rootOf(CCOctree *node)
{
    while (node->parent != nullptr)
    {
        node = node->parent;
    }
    return node;
}

// Only the call on the root refreshes the object's box and checks it against the node. The
// recursive calls rely on the caller having found that the box touches the child. An object wholly
// outside the root cube ends up in no leaf, so the tree scans do not find it, though it stays
// registered.
void CCOctreeAddObject(CCOctree *node, CCSceneCollideable *object)
{
    if (node->parent == nullptr)
    {
        // CCUpdateCollisions does nothing while this flag is down, so it is raised to force a box
        // from the current position.
        object->updateCollisions = true;
        CCUpdateCollisions(object);
        if (!CCBoxInNode(node, object->aabbMin, object->aabbMax))
        {
            return;
        }
    }

    if (node->children != nullptr)
    {
        // Nodes with children hold no objects themselves; an entry still found here is unlinked on
        // both sides before the object goes further down.
        if (node->objects.remove(object))
        {
            object->octrees.remove(node);
        }
        for (int i = 0; i < 8; ++i)
        {
            CCOctree *child = node->children[i];
            // The object goes into each child its box touches, so one lying across the middle of a
            // node can be in up to eight of them.
            if (CCBoxInNode(child, object->aabbMin, object->aabbMax))
            {
                CCOctreeAddObject(child, object);
            }
        }
        return;
    }

    // A leaf under the minimum size takes objects beyond the usual limit. Without that, more
    // objects than the limit at one spot would all fall into the same child again and the
    // splitting would never end.
    if (node->objects.length < CC_OCTREE_MAX_OBJECTS || node->hSize < CC_OCTREE_MIN_SPLIT_HSIZE)
    {
        node->objects.add(object);
        object->octrees.add(node);
        reportMaximum("Max trees per object", object->octrees.length, maxTreesPerObject);
        return;
    }

    CCOctreeSplit(node);
    // The node now has children, so this second call takes the branch above and hands the object
    // down.
    CCOctreeAddObject(node, object);
}

void CCOctreeSplit(CCOctree *node)
{
    CCAssert(node->children == nullptr, "../../Engine/Source/Tools/CCOctree.cpp", __LINE__, "Split of a node that has children");
    const float h = node->hSize;
    const float childHalf = h * 0.5f;
    // This is the centre of the lowest child; the others lie one h further along the axes their
    // offsets name. With min at 0 and an hSize of 8, childHalf is 4 and the centres on an axis are
    // 4 and 12, so the children span 0 to 8 and 8 to 16.
    const CCVector3 base = node->min + CCVector3(childHalf);
    static const float offsets[8][3] = {
        {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1},
    };
    node->children = new CCOctree *[8];
    for (int i = 0; i < 8; ++i)
    {
        const CCVector3 centre = base + CCVector3(offsets[i][0] * h, offsets[i][1] * h, offsets[i][2] * h);
        node->children[i] = new CCOctree(node, centre, childHalf);
    }

    // The objects are moved to a local list first, because handing them down can split a child in
    // turn and the node's own list must be empty once it has children.
    CCList<CCSceneCollideable *> moving;
    node->objects.moveTo(moving);
    node->objects.allocate(CC_OCTREE_MAX_OBJECTS);
    for (int i = 0; i < moving.length; ++i)
    {
        CCSceneCollideable *object = moving.items[i];
        // The link to this node is dropped before the children are linked, so an object's list
        // names leaves only. The boxes are used as they stand, since only an add at the root
        // recalculates them.
        object->octrees.remove(node);
        for (int c = 0; c < 8; ++c)
        {
            CCOctree *child = node->children[c];
            if (CCBoxInNode(child, object->aabbMin, object->aabbMax))
            {
                CCOctreeAddObject(child, object);
            }
        }
    }
}

// Unlinks the object from its leaves, taking them from the end of its list until none is left. An
// object that is in no leaf passes through unharmed, which lets CCOctreeRefreshObject call this
// without a check.
void CCOctreeRemoveObject(CCSceneCollideable *object)
{
    bool emptied = false;
    CCOctree *root = nullptr;
    while (object->octrees.length > 0)
    {
        CCOctree *leaf = object->octrees.items[object->octrees.length - 1];
        object->octrees.length--;
        leaf->objects.remove(object);
        // An emptied root is left out, as it has no parent whose branch could be cut.
        if (leaf->objects.length == 0 && leaf->parent != nullptr)
        {
            emptied = true;
            root = rootOf(leaf);
        }
    }
    // Empty branches are cut a little later, once a burst of removals (a scene closing) is
    // over, so a list that empties and refills does not rebuild its branches each time.
    if (emptied && gEngine != nullptr && gEngine->collisionManager != nullptr &&
        root == gEngine->collisionManager->tree && gEngine->collisionManager->pruneTrees <= 0.0f)
    {
        // The delay is set only when none is pending, so further removals do not push the pruning
        // back. Trees other than the engine's own are left alone.
        gEngine->collisionManager->pruneTrees = CC_OCTREE_PRUNE_DELAY;
    }
}

// Leaf membership does not follow an object's position by itself; this takes the object out and
// files it again by its new box. One that is marked for deletion or no longer registered is only
// taken out.
void CCOctreeRefreshObject(CCSceneCollideable *object)
{
    CCOctreeRemoveObject(object);
    if (object->deleteMe == 0 && object->registeredCollideable && gEngine != nullptr &&
        gEngine->collisionManager != nullptr)
    {
        CCOctreeAddObject(gEngine->collisionManager->tree, object);
    }
}

bool CCOctreeIsEmpty(const CCOctree *node)
{
    if (node->objects.length > 0)
    {
        return false;
    }
    if (node->children != nullptr)
    {
        for (int i = 0; i < 8; ++i)
        {
            if (!CCOctreeIsEmpty(node->children[i]))
            {
                return false;
            }
        }
    }
    return true;
}

static void pruneNode(CCOctree *node)
{
    if (node->children == nullptr)
    {
        return;
    }
    // Testing from the top down cuts an empty branch at its highest node, which then becomes a
    // leaf again. A single object anywhere below keeps this node's eight children, and the search
    // for empty branches goes on inside each of them.
    if (CCOctreeIsEmpty(node))
    {
        for (int i = 0; i < 8; ++i)
        {
            delete node->children[i];
        }
        delete[] node->children;
        node->children = nullptr;
        return;
    }
    for (int i = 0; i < 8; ++i)
    {
        pruneNode(node->children[i]);
    }
}

void CCOctreePruneTree(CCCollisionManager &manager)
{
    pruneNode(manager.tree);
}

static void listLeavesInFrustum(const float planes[6][4], CCOctree *node)
{
    // A node outside the frustum ends the walk for its whole branch, as its children lie within
    // its cube.
    if (CCFrustumBox(planes, node->min, node->max) == 0)
    {
        return;
    }
    if (node->children == nullptr)
    {
        scanLeaves.add(node);
        return;
    }
    for (int i = 0; i < 8; ++i)
    {
        listLeavesInFrustum(planes, node->children[i]);
    }
}

void CCOctreeScanFrustum(const float planes[6][4], CCList<CCSceneCollideable *> &result)
{
    result.length = 0;
    if (gEngine == nullptr || gEngine->collisionManager == nullptr)
    {
        return;
    }
    CCOctreeScanFrustum(planes, gEngine->collisionManager->tree, result);
}

void CCOctreeScanFrustum(const float planes[6][4], CCOctree *tree, CCList<CCSceneCollideable *> &result)
{
    // The result is emptied before any early return, so a caller never sees objects left from its
    // previous scan.
    result.length = 0;
    scanLeaves.length = 0;
    scanObjects.length = 0;
    if (tree == nullptr)
    {
        return;
    }
    listLeavesInFrustum(planes, tree);
    reportMaximum("Max leafs per scan", scanLeaves.length, maxLeafsPerScan);

    gatherObjects(scanLeaves, scanObjects, [](const CCSceneCollideable *object)
                  { return object->deleteMe == 0 && object->shouldRender && object->octreeRender; });
    reportMaximum("Max collideables per scan", scanObjects.length, maxCollideablesPerScan);

    result.allocate(scanObjects.length);
    for (int i = 0; i < scanObjects.length; ++i)
    {
        CCSceneCollideable *object = scanObjects.items[i];
        // Sharing a leaf with the view does not put an object in view: a large leaf may touch the
        // frustum while the object sits in its far corner. The object's own box is therefore
        // brought up to date and tested as well.
        CCUpdateCollisions(object);
        if (CCFrustumBox(planes, object->aabbMin, object->aabbMax) != 0)
        {
            result.add(object);
        }
    }
}

static void listLeavesInBox(CCOctree *node, const CCVector3 &min, const CCVector3 &max)
{
    if (!CCBoxInNode(node, min, max))
    {
        return;
    }
    if (node->children == nullptr)
    {
        boxLeaves.add(node);
        return;
    }
    for (int i = 0; i < 8; ++i)
    {
        listLeavesInBox(node->children[i], min, max);
    }
}

// The answer is a list of candidates: objects sharing a leaf with the box, whose own boxes may lie
// clear of it. Callers must test each one themselves, as CCFindCollision does.
const CCList<CCSceneCollideable *> &CCOctreeScanBox(const CCVector3 &min, const CCVector3 &max)
{
    boxLeaves.length = 0;
    boxObjects.length = 0;
    if (gEngine == nullptr || gEngine->collisionManager == nullptr)
    {
        return boxObjects;
    }
    listLeavesInBox(gEngine->collisionManager->tree, min, max);
    gatherObjects(boxLeaves, boxObjects, [](const CCSceneCollideable *object)
                  { return object->deleteMe == 0 && (object->collideableType & COLLISION_NONE) == 0; });
    return boxObjects;
}

// Whether the segment meets the box, its faces included.
static bool segmentMeetsBox(const CCVector3 &l1, const CCVector3 &l2, const CCVector3 &min, const CCVector3 &max)
{
    const float start[3] = {l1.x, l1.y, l1.z}, end[3] = {l2.x, l2.y, l2.z};
    const float low[3] = {min.x, min.y, min.z}, high[3] = {max.x, max.y, max.z};
    // These are fractions of the way from l1 to l2, narrowed axis by axis to the stretch inside
    // the box. For a segment from (0,0,0) to (10,10,0) and a box spanning x 2 to 4 and y 5 to 6, x
    // gives 0.2 to 0.4 and y gives 0.5 to 0.6; enter 0.5 exceeds leave 0.4, so it misses.
    float enter = 0.0f, leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float along = end[axis] - start[axis];
        // A segment that does not move along this axis would divide by zero; it is either between
        // the two faces all the way or misses the box.
        if (along == 0.0f)
        {
            if (start[axis] < low[axis] || start[axis] > high[axis])
            {
                return false;
            }
            continue;
        }
        float a = (low[axis] - start[axis]) / along, b = (high[axis] - start[axis]) / along;
        // When the segment runs toward lower values it meets the high face first, so the two
        // fractions change places.
        if (a > b)
        {
            std::swap(a, b);
        }
        enter = a > enter ? a : enter;
        leave = b < leave ? b : leave;
        if (enter > leave)
        {
            return false;
        }
    }
    return true;
}

// The segment scan has tables of its own, so it leaves the list returned by a box scan untouched.
static CCList<CCOctree *> segmentLeaves(64);
static CCList<CCSceneCollideable *> segmentObjects(256);

static void listLeavesOnSegment(CCOctree *node, const CCVector3 &l1, const CCVector3 &l2)
{
    if (!segmentMeetsBox(l1, l2, node->min, node->max))
    {
        return;
    }
    if (node->children == nullptr)
    {
        segmentLeaves.add(node);
        return;
    }
    for (int i = 0; i < 8; ++i)
    {
        listLeavesOnSegment(node->children[i], l1, l2);
    }
}

// Like the box scan, this returns candidates by leaf, valid until the next segment scan. It does
// not filter by collideableType, so objects marked COLLISION_NONE are included.
const CCList<CCSceneCollideable *> &CCOctreeScanSegment(const CCVector3 &l1, const CCVector3 &l2)
{
    segmentLeaves.length = 0;
    segmentObjects.length = 0;
    if (gEngine == nullptr || gEngine->collisionManager == nullptr)
    {
        return segmentObjects;
    }
    listLeavesOnSegment(gEngine->collisionManager->tree, l1, l2);
    gatherObjects(segmentLeaves, segmentObjects, [](const CCSceneCollideable *object) { return object->deleteMe == 0; });
    return segmentObjects;
}

void CCOctreeRenderDebug(const CCOctree *node)
{
    if (node == nullptr)
    {
        return;
    }
    if (node->objects.length > 0)
    {
        // The colour shifts from green toward red as a leaf fills: half the limit gives 0.5 of
        // each. Leaves without objects are not drawn.
        const float n = static_cast<float>(node->objects.length) / static_cast<float>(CC_OCTREE_MAX_OBJECTS);
        GLColor4f(n, 1.0f - n, 0.0f, 1.0f);
        CCRenderCubeMinMax(node->min, node->max, true);
    }
    if (node->children != nullptr)
    {
        for (int i = 0; i < 8; ++i)
        {
            CCOctreeRenderDebug(node->children[i]);
        }
    }
}

void CCOctreeSetRenderSortCallback(CCOctreeRenderSort sort)
{
    renderSort = sort;
}

CCOctreeRenderSort CCOctreeGetRenderSortCallback()
{
    return renderSort;
}

// Returns true when a must come before b. Lower draw orders come first; within order 200 the
// object farther from the camera does, so squared distances of 9 and 4 put the 9 first. Equal
// objects give false both ways, as a sort's comparison requires.
bool CCDrawOrderSort(const CCSceneCollideable *a, const CCSceneCollideable *b, const CCCameraBase *camera)
{
    if (a->drawOrder != b->drawOrder)
    {
        return a->drawOrder < b->drawOrder;
    }
    if (a->drawOrder == 200 && camera != nullptr)
    {
        const CCVector3 &eye = camera->getRotatedPosition();
        const CCVector3 da = *a->positionPtr - eye, db = *b->positionPtr - eye;
        const float distanceA = da.x * da.x + da.y * da.y + da.z * da.z;
        const float distanceB = db.x * db.x + db.y * db.y + db.z * db.z;
        return distanceA > distanceB;
    }
    return false;
}

bool CCBoxesOverlap(const CCVector3 &minA, const CCVector3 &maxA, const CCVector3 &minB, const CCVector3 &maxB)
{
    // The comparisons are strict, so boxes that merely touch do not collide: 0 to 1 and 1 to 2 on
    // an axis give false.
    return maxA.z > minB.z && maxB.z > minA.z && maxA.x > minB.x && maxB.x > minA.x && maxA.y > minB.y &&
           maxB.y > minA.y;
}

bool CCBoxInNode(const CCOctree *node, const CCVector3 &min, const CCVector3 &max)
{
    // Here touching counts, unlike in CCBoxesOverlap, so an object lying exactly on the plane
    // between two nodes is filed in both and not lost between them.
    return max.x >= node->min.x && node->max.x >= min.x && max.y >= node->min.y && node->max.y >= min.y &&
           max.z >= node->min.z && node->max.z >= min.z;
}

static float component(const CCVector3 &v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Finds where the segment from l1 first meets the box. The cheap rejection comes first, then a
// start inside the box, then the crossings with the six face planes. On a miss, hit and
// distanceSquared keep the values they had.
bool CCLineBox(const CCVector3 &l1, const CCVector3 &l2, const CCVector3 &boxMin, const CCVector3 &boxMax,
               CCVector3 &hit, float &distanceSquared)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float a = component(l1, axis), b = component(l2, axis);
        // Both ends beyond the same side of the box means that no point between them can reach it.
        if ((a < component(boxMin, axis) && b < component(boxMin, axis)) ||
            (a > component(boxMax, axis) && b > component(boxMax, axis)))
        {
            return false;
        }
    }
    if (l1.x > boxMin.x && l1.x < boxMax.x && l1.y > boxMin.y && l1.y < boxMax.y && l1.z > boxMin.z &&
        l1.z < boxMax.z)
    {
        // A start strictly inside counts as a hit at distance zero, which CCFindClosestHit can be
        // told to ignore.
        hit = l1;
        distanceSquared = 0.0f;
        return true;
    }

    bool found = false;
    float best = 0.0f;
    for (int face = 0; face < 6; ++face)
    {
        // Faces 0 to 2 are the low x, y and z sides, and 3 to 5 the high ones.
        const int axis = face % 3;
        const float c = component(face < 3 ? boxMin : boxMax, axis);
        const float d1 = component(l1, axis) - c, d2 = component(l2, axis) - c;
        // The signs differ only when the ends lie on opposite sides of the plane. An end exactly
        // on it gives a product of zero and does not count as a crossing.
        if (d1 * d2 >= 0.0f || d1 == d2)
        {
            continue;
        }
        // With d1 at -2 and d2 at 6 the fraction is 2 / 8, so the crossing lies a quarter of the
        // way along.
        const CCVector3 crossing = l1 + (l2 - l1) * (-d1 / (d2 - d1));
        bool inside;
        if (axis == 0)
        {
            inside = boxMin.z <= crossing.z && crossing.z < boxMax.z && boxMin.y <= crossing.y && crossing.y < boxMax.y;
        }
        else if (axis == 1)
        {
            inside = boxMin.z <= crossing.z && crossing.z < boxMax.z && boxMin.x < crossing.x && crossing.x < boxMax.x;
        }
        else
        {
            inside = boxMin.x <= crossing.x && crossing.x < boxMax.x && boxMin.y <= crossing.y && crossing.y < boxMax.y;
        }
        if (!inside)
        {
            continue;
        }
        const CCVector3 d = crossing - l1;
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        // A segment passing right through crosses two faces; keeping the smaller distance picks
        // the side it enters by.
        if (!found || distance < best)
        {
            found = true;
            best = distance;
            hit = crossing;
        }
    }
    if (found)
    {
        distanceSquared = best;
    }
    return found;
}

// Returns 0 for outside, 2 for wholly inside and 1 for anything between. A point is on the inner
// side of a plane when the plane's sum is above 0. A box is turned down only if a single plane has
// all eight corners behind it, so one lying just past a corner of the frustum may still give 1.
int CCFrustumBox(const float planes[6][4], const CCVector3 &min, const CCVector3 &max)
{
    bool allInside = true;
    for (int p = 0; p < 6; ++p)
    {
        const float *plane = planes[p];
        int inFront = 0;
        for (int corner = 0; corner < 8; ++corner)
        {
            // The three bits of the corner number choose the high or low side of each axis: corner
            // 5 is max.x, min.y, max.z.
            const float x = (corner & 1) ? max.x : min.x;
            const float y = (corner & 2) ? max.y : min.y;
            const float z = (corner & 4) ? max.z : min.z;
            if (plane[0] * x + plane[1] * y + plane[2] * z + plane[3] > 0.0f)
            {
                inFront++;
            }
        }
        if (inFront == 0)
        {
            return 0;
        }
        if (inFront != 8)
        {
            allInside = false;
        }
    }
    return allInside ? 2 : 1;
}

int CCFrustumSphere(const float planes[6][4], float x, float y, float z, float radius)
{
    bool allInside = true;
    for (int p = 0; p < 6; ++p)
    {
        const float *plane = planes[p];
        // This is a distance comparable with the radius only if the plane's normal has length one.
        // With a radius of 2, an e of -2 is outside, 1 straddles the plane and 3 is fully inside.
        const float e = plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
        if (e <= -radius)
        {
            return 0;
        }
        if (!(radius < e))
        {
            allInside = false;
        }
    }
    return allInside ? 2 : 1;
}

// Recalculates the box only when the flag asks for it, then lowers the flag, so repeated calls are
// cheap. Code that moves an object must raise the flag or the old box stays in use. With
// onlyIfActive, an object without COLLISION_ACTIVE keeps both its box and its raised flag.
void CCUpdateCollisions(CCSceneCollideable *object, bool onlyIfActive)
{
    if (!object->updateCollisions)
    {
        return;
    }
    if (onlyIfActive && (object->collideableType & COLLISION_ACTIVE) == 0)
    {
        return;
    }
    object->aabbMin = *object->positionPtr - object->collisionBounds;
    object->aabbMax = *object->positionPtr + object->collisionBounds;
    object->updateCollisions = false;
}

CCSceneCollideable *CCFindClosestHit(CCSceneCollideable *const *list, int count, const CCVector3 &l1,
                                     const CCVector3 &l2, CCVector3 &hit, bool allowZeroDistance,
                                     unsigned flags, bool returnFirst)
{
    float best = 3.4028235e38f;
    CCSceneCollideable *closest = nullptr;
    for (int i = 0; i < count; ++i)
    {
        CCSceneCollideable *object = list[i];
        // Sharing one bit with flags is enough to be considered.
        if (!object->enabled || object->deleteMe != 0 || (object->collideableType & flags) == 0)
        {
            continue;
        }
        CCUpdateCollisions(object, true);
        CCVector3 crossing;
        float distance = 0.0f;
        // Without allowZeroDistance, a box that the line starts inside is passed over and the
        // search goes on to those ahead.
        if (CCLineBox(l1, l2, object->aabbMin, object->aabbMax, crossing, distance) && distance < best &&
            (allowZeroDistance || distance > 0.0f))
        {
            hit = crossing;
            // With returnFirst the first object hit in list order is returned, which need not be
            // the nearest.
            if (returnFirst)
            {
                return object;
            }
            best = distance;
            closest = object;
        }
    }
    return closest;
}

CCSceneCollideable *CCFindCollision(CCSceneCollideable *object, const CCVector3 &position, bool askOwner,
                                    unsigned flags)
{
    // An object in no leaf collides with nothing, which covers those removed from the tree or
    // lying outside it.
    if ((object->collideableType & COLLISION_ACTIVE) == 0 || object->octrees.length == 0)
    {
        return nullptr;
    }
    // The box is built around the position being tried, not taken from the object, so a move can
    // be tested before the object makes it.
    const CCVector3 min = position - object->collisionBounds;
    const CCVector3 max = position + object->collisionBounds;
    const CCList<CCSceneCollideable *> &found = CCOctreeScanBox(min, max);
    // A collision response may move objects and scan again, so work from a copy.
    CCList<CCSceneCollideable *> candidates(found.length);
    for (int i = 0; i < found.length; ++i)
    {
        candidates.add(found.items[i]);
    }
    for (int i = 0; i < candidates.length; ++i)
    {
        CCSceneCollideable *candidate = candidates.items[i];
        if (candidate == object || (candidate->collideableType & COLLISION_UI) != 0 ||
            (candidate->collideableType & flags) == 0 || !object->shouldCollide(candidate, true) ||
            (candidate->collideableType & COLLISION_ACTIVE) == 0)
        {
            continue;
        }
        CCUpdateCollisions(candidate);
        if (CCBoxesOverlap(min, max, candidate->aabbMin, candidate->aabbMax))
        {
            // When asked, the object decides through collideWith what the contact amounts to; a
            // null answer lets the search continue with the next candidate.
            CCSceneCollideable *result = askOwner ? object->collideWith(candidate) : candidate;
            if (result != nullptr)
            {
                return result;
            }
        }
    }
    return nullptr;
}

// Moves position toward target in x and z, leaving y alone, and stops at the first collision. A
// long move is cut into steps no longer than the object's width, so it cannot jump over something
// thin between start and target. On a hit, position stays where the overlap was found, so a caller
// that wants the last free place must keep it beforehand.
CCSceneCollideable *CCMoveAndCollide(CCSceneCollideable *object, CCVector3 &position, const CCVector3 &target)
{
    const float dx = target.x - position.x, dz = target.z - position.z;
    const float width = object->collisionSize.width;
    const float ratioX = width > 0.0f ? fabsf(dx) / width : 0.0f;
    const float ratioZ = width > 0.0f ? fabsf(dz) / width : 0.0f;
    // A move of at most one width on each axis, or an object without width, is done in a single
    // jump.
    if (!(ratioX > 1.0f) && !(ratioZ > 1.0f))
    {
        position.x = target.x;
        position.z = target.z;
        return CCFindCollision(object, position, false, COLLISION_MOVEMENT);
    }
    // With a width of 2 and a dx of 5 the ratio is 2.5, giving 3 steps of about 1.67 each.
    const int steps = static_cast<int>(ratioX > ratioZ ? ratioX : ratioZ) + 1;
    const float stepX = dx / static_cast<float>(steps), stepZ = dz / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i)
    {
        position.x += stepX;
        position.z += stepZ;
        CCSceneCollideable *hit = CCFindCollision(object, position, false, COLLISION_MOVEMENT);
        if (hit != nullptr)
        {
            return hit;
        }
    }
    return nullptr;
}
