// Cameras: viewports, the distance for a width, easing to targets, frustum planes, touches turned into rays.
#include "CCAppManager.h"
#include "RenderingFixture.h"
#include "Tools/CCCameraAppUI.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Reaches the protected state for the cases that need a broken view.
struct TestCamera : CCCameraAppUI
{
    using CCCameraBase::projectionMatrix;
    using CCCameraBase::viewMatrix;
};

// Puts a camera over the whole screen of the rendering fixture. The cases count on that screen
// being 480 by 720 pixels, so a visible width of 100 units goes with a height of 150.
class CameraTest : public RenderingFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because setViewport turns its fractions into pixels of the
        // engine's screen.
        RenderingFixture::SetUp();
        camera.setViewport(0, 0, 1, 1, -1);
    }
    TestCamera camera;
};

void expectPoint(const CCVector3 &expected, const CCVector3 &actual, float tolerance = 1e-3f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

TEST_F(CameraTest, AFullScreenViewportCoversTheScreenWithItsAspect)
{
    EXPECT_EQ(0, camera.viewportX);
    EXPECT_EQ(0, camera.viewportY);
    EXPECT_EQ(480, camera.viewportWidth);
    EXPECT_EQ(720, camera.viewportHeight);
    // 480 / 720 gives 0.6667. The extents are taken at distance 1: 0.57735 is the tangent of 30
    // degrees, a vertical field of view of 60, and the right edge is the top edge times the
    // aspect, about 0.385.
    EXPECT_NEAR(0.6667f, camera.aspectRatio, 1e-4f);
    EXPECT_NEAR(0.57735f, camera.frustumTop, 1e-5f);
    EXPECT_NEAR(-0.57735f, camera.frustumBottom, 1e-5f);
    EXPECT_NEAR(0.57735f * 0.6667f, camera.frustumRight, 1e-4f);
    EXPECT_NEAR(2 * 0.57735f, camera.heightPerUnit, 1e-5f);

    // The projection is the frustum of those extents at near 1, far 3000.
    const CCMatrix &p = camera.getProjectionMatrix();
    EXPECT_NEAR(1.0f / (0.57735f * 0.66667f), p.m[0][0], 1e-3f);
    EXPECT_NEAR(1.0f / 0.57735f, p.m[1][1], 1e-4f);
    // For near n and far f these two entries are -(f + n) / (f - n) and -2fn / (f - n); n = 1 and
    // f = 3000 give -3001/2999 and -6000/2999. The matrix is indexed column first, which puts the
    // second one at m[3][2].
    EXPECT_NEAR(-3001.0f / 2999.0f, p.m[2][2], 1e-6f);
    EXPECT_NEAR(-6000.0f / 2999.0f, p.m[3][2], 1e-5f);
}

TEST_F(CameraTest, ViewportFractionsCountFromTheTopAndPixelsFromTheBottom)
{
    // The pixel y is 720 * (1 - top - height): here 720 * (1 - 0 - 0.5) = 360, and in the next
    // call 720 * (1 - 0.5 - 0.5) = 0.
    camera.setViewport(0, 0, 1, 0.5f, -1);
    EXPECT_EQ(360, camera.viewportY) << "the upper half in GL terms starts half way up";
    EXPECT_EQ(360, camera.viewportHeight);
    camera.setViewport(0.25f, 0.5f, 0.5f, 0.5f, -1);
    EXPECT_EQ(120, camera.viewportX);
    EXPECT_EQ(0, camera.viewportY);
    EXPECT_EQ(240, camera.viewportWidth);
    EXPECT_NEAR(240.0f / 360.0f, camera.aspectRatio, 1e-5f);

    // After a resize the stored fractions give the new pixels.
    static_cast<FakeRenderer *>(engine->renderer)->width = 960;
    engine->renderer->updateScreenSize();
    camera.refreshViewport();
    EXPECT_EQ(240, camera.viewportX);
    EXPECT_EQ(480, camera.viewportWidth);
}

TEST_F(CameraTest, TheWidthAskedForSetsTheDistance)
{
    camera.updating = false;
    EXPECT_FALSE(camera.interpolateCamera(0.02f, 1.0f)) << "nothing to do while not updating";

    // The distance is the width divided by widthPerUnit, 100 / 0.5 = 200. The visible height is
    // that distance times heightPerUnit, about 231, and the last two checks run the width relation
    // in both directions.
    camera.widthPerUnit = 0.5f;
    camera.setCameraWidth(100, false);
    EXPECT_FLOAT_EQ(200.0f, camera.getOffset().z);
    EXPECT_FLOAT_EQ(200.0f, camera.currentOffset.z);
    EXPECT_FLOAT_EQ(200.0f * camera.heightPerUnit, camera.cameraVisibleHeight);
    EXPECT_FLOAT_EQ(50.0f, camera.cameraHWidth);
    EXPECT_FLOAT_EQ(100.0f, camera.calcCameraWidth(200.0f));
    EXPECT_FLOAT_EQ(200.0f, camera.calcCameraOffset(100.0f));

    // A jump stays put: the easing does not pull the camera back to an older target.
    for (int frame = 0; frame < 10; ++frame)
    {
        // Forced back on before each step so that the easing really runs; an older target left
        // pending by the jump would then pull the offset away from 200.
        camera.updating = true;
        camera.interpolateCamera(0.02f, 1.5f);
    }
    EXPECT_FLOAT_EQ(200.0f, camera.getOffset().z);
}

TEST_F(CameraTest, EasingReachesThePendingTargetsAndReportsMovement)
{
    camera.setCameraWidth(100, false);
    const float distance = camera.getOffset().z;
    camera.targetLookAtPending = CCVector3(10, -20, 0);
    camera.updating = true;

    bool movedOnce = false;
    // 200 steps of 0.02 s make a limit of 4 seconds, so an easing that never settles fails the
    // check on updating instead of hanging the test.
    for (int frame = 0; frame < 200 && camera.updating; ++frame)
    {
        EXPECT_TRUE(camera.interpolateCamera(0.02f, 1.5f));
        movedOnce |= camera.moved;
    }
    EXPECT_TRUE(movedOnce);
    EXPECT_FALSE(camera.updating) << "the easing settles";
    expectPoint(CCVector3(10, -20, 0), camera.getLookAt());
    expectPoint(CCVector3(10, -20, distance), camera.getRotatedPosition());
}

TEST_F(CameraTest, FrustumPlanesHoldWhatTheCameraSees)
{
    camera.setCameraWidth(100, false);
    CCCameraBase::SetCurrentCamera(&camera);
    camera.update();
    CCCameraBase::SetCurrentCamera(nullptr);

    // Signed distance from a plane stored as four factors: positive inside, zero on the plane,
    // negative outside. It is a true distance because the normals have unit length. The slots run
    // right, left, bottom, top, far, near.
    const auto side = [&](int plane, const CCVector3 &p) {
        const float *f = camera.frustum[plane];
        return f[0] * p.x + f[1] * p.y + f[2] * p.z + f[3];
    };
    // Every plane has a unit normal pointing inwards.
    for (int plane = 0; plane < 6; ++plane)
    {
        const float *f = camera.frustum[plane];
        EXPECT_NEAR(1.0f, std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]), 1e-4f);
        EXPECT_GT(side(plane, CCVector3(0, 0, 0)), 0.0f) << "plane " << plane;
    }
    // Right, left, bottom, top: the visible world at z = 0 is 100 wide and 150 high.
    EXPECT_NEAR(0.0f, side(0, CCVector3(50, 0, 0)), 1e-2f);
    EXPECT_NEAR(0.0f, side(1, CCVector3(-50, 0, 0)), 1e-2f);
    EXPECT_NEAR(0.0f, side(2, CCVector3(0, -75, 0)), 1e-2f);
    EXPECT_NEAR(0.0f, side(3, CCVector3(0, 75, 0)), 1e-2f);
    EXPECT_LT(side(0, CCVector3(60, 0, 0)), 0.0f);
    EXPECT_LT(side(3, CCVector3(0, 80, 0)), 0.0f);
    // Near one unit in front of the eye, far 3000.
    const float eye = camera.getRotatedPosition().z;
    EXPECT_NEAR(0.0f, side(5, CCVector3(0, 0, eye - 1)), 1e-2f);
    EXPECT_NEAR(0.0f, side(4, CCVector3(0, 0, eye - 3000)), 0.5f);
}

TEST_F(CameraTest, ATouchBecomesARayThroughTheWorld)
{
    camera.setCameraWidth(100, false);
    camera.update();
    const float eye = camera.getRotatedPosition().z;

    // The centre of the screen looks straight at the look-at point.
    ASSERT_TRUE(camera.project3D(0.5f, 0.5f));
    expectPoint(CCVector3(0, 0, eye - 1), camera.projectionNear);
    expectPoint(CCVector3(0, 0, eye - 3000), camera.projectionFar, 0.5f);
    expectPoint(CCVector3(0, 0, -1), camera.projectionDirection);
    expectPoint(CCVector3(0, 0, 0), camera.projectionPlanePoint, 1e-2f);

    // The top-left corner meets the plane z = 0 at the edge of the visible world.
    ASSERT_TRUE(camera.project3D(0, 0));
    // Touch y grows downwards and world y upwards, so touch (0, 0) lands at (-50, 75).
    // pointOnPlane has to return the same point that project3D leaves in projectionPlanePoint.
    expectPoint(CCVector3(-50, 75, 0), camera.projectionPlanePoint, 2e-2f);
    expectPoint(CCVector3(-50, 75, 0), camera.pointOnPlane(0, 0), 2e-2f);
    ASSERT_TRUE(camera.project3D(1, 0.5f));
    expectPoint(CCVector3(50, 0, 0), camera.projectionPlanePoint, 2e-2f);
    // The direction is scaled so that its largest component is 1.
    EXPECT_NEAR(-1.0f, camera.projectionDirection.z, 1e-5f);
    // From the eye to (50, 0, 0) the ray runs (50, 0, -eye); divided by eye, its largest
    // component, it becomes (50 / eye, 0, -1).
    EXPECT_NEAR(50.0f / eye, camera.projectionDirection.x, 1e-4f);

    CCVector3 point;
    ASSERT_TRUE(camera.unProject(240, 360, 0, point));
    expectPoint(CCVector3(0, 0, eye - 1), point);
}

TEST_F(CameraTest, ASingularViewCannotBeProjected)
{
    camera.update();
    // A matrix of zeros has no inverse. unProject must then return false and leave the output
    // point as the caller set it, and project3D must fail as well.
    for (int i = 0; i < 16; ++i)
    {
        camera.viewMatrix[i] = 0.0f;
    }
    CCVector3 point(1, 2, 3);
    EXPECT_FALSE(camera.unProject(240, 360, 0, point));
    expectPoint(CCVector3(1, 2, 3), point);
    EXPECT_FALSE(camera.project3D(0.5f, 0.5f));
}

TEST_F(CameraTest, EachCameraSeesTouchesInItsOwnViewport)
{
    CCScreenTouches touches[2];
    touches[0].startPosition[0] = 0.5f;
    touches[0].startPosition[1] = 0.75f;
    touches[0].position[0] = 0.75f;
    touches[0].position[1] = 1.0f;
    touches[0].delta[0] = 0.1f;
    touches[0].totalDelta[1] = 0.2f;
    touches[0].timeHeld = 1.5f;

    // Positions are shifted and scaled, deltas only scaled: x 0.75 becomes (0.75 - 0.5) / 0.5 =
    // 0.5, while a delta of 0.1 becomes 0.1 / 0.5 = 0.2. The time held stays as it is.
    camera.setViewport(0.5f, 0.5f, 0.5f, 0.5f, -1);
    camera.updateControls(touches);
    const CCScreenTouches &seen = camera.cameraTouches[0];
    EXPECT_FLOAT_EQ(0.0f, seen.startPosition[0]);
    EXPECT_FLOAT_EQ(0.5f, seen.startPosition[1]);
    EXPECT_FLOAT_EQ(0.5f, seen.position[0]);
    EXPECT_FLOAT_EQ(1.0f, seen.position[1]);
    EXPECT_FLOAT_EQ(0.2f, seen.delta[0]);
    EXPECT_FLOAT_EQ(0.4f, seen.totalDelta[1]);
    EXPECT_FLOAT_EQ(1.5f, seen.timeHeld);

    // A full viewport maps fractions onto themselves. Getting 0.75 and 0.1 back also shows that
    // the call before did not change the caller's touches.
    camera.setViewport(0, 0, 1, 1, -1);
    camera.updateControls(touches);
    EXPECT_FLOAT_EQ(0.75f, camera.cameraTouches[0].position[0]);
    EXPECT_FLOAT_EQ(0.1f, camera.cameraTouches[0].delta[0]);
}
