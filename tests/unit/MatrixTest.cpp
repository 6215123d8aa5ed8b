// Matrices and the matrix stack: products, transforms, projections, inverses.
#include "Rendering/CCMatrix.h"
#include "RenderingFixture.h"
#include "Tools/CCCameraAppUI.h"
#include "Tools/CCMathTools.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <vector>

namespace
{
// Stores the values in list order, so row r, column c lands at index 4r + c and a translation sits
// in elements 12 to 14. One element is written for each value without a count check, so the list
// must hold exactly 16.
CCMatrix fromRows(std::initializer_list<float> values)
{
    CCMatrix m;
    int i = 0;
    for (float value : values)
    {
        m[i++] = value;
    }
    return m;
}

// A failure names the flat index: element 14 is row 3, column 2. With a tolerance of 0 the
// elements must be equal, which the tests use where a matrix has to stay untouched.
void expectMatrix(const CCMatrix &expected, const CCMatrix &actual, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
    }
}

CCVector3 transform(const CCMatrix &m, const CCVector3 &p)
{
    // The fourth component of 1 is what lets the translation row act on the point.
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float out[4];
    CCMatrixMultVec4(m, in, out);
    // For translations, scales and rotations w stays 1 and the division changes nothing. After a
    // frustum w is -z, so the division turns clip coordinates into the -1 to 1 range.
    return CCVector3(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

void expectPoint(const CCVector3 &expected, const CCVector3 &actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// A shears, doubles z and moves x by 1; B triples y and moves by (5, 6, 7). They do not commute,
// so swapped operands show: element 13 is 6 in A times B but 16 in B times A.
const CCMatrix A = fromRows({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1});
const CCMatrix B = fromRows({1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
} // namespace

TEST(Matrix, MultiplyIsRowsOfTheFirstTimesTheSecondAndMayWriteIntoAnInput)
{
    CCMatrix product;
    CCMatrixMultiply(product, A, B);
    expectMatrix(fromRows({1, 6, 0, 0, 0, 3, 0, 0, 0, 0, 2, 0, 6, 6, 7, 1}), product);
    CCMatrixMultiply(product, B, A);
    expectMatrix(fromRows({1, 2, 0, 0, 0, 3, 0, 0, 0, 0, 2, 0, 6, 16, 14, 1}), product);

    CCMatrix inPlace = B;
    // Row 3 of the result needs row 0 of the old B. If the output were written while the input is
    // still being read, element 13 would come out as 6 + 6 = 12 instead of 6.
    CCMatrixMultiply(inPlace, A, inPlace);
    CCMatrixMultiply(product, A, B);
    expectMatrix(product, inPlace);
}

TEST(Matrix, TranslateScaleAndRotatePreMultiplySoTheLatestActsFirst)
{
    CCMatrix m;
    CCMatrixLoadIdentity(m);
    CCMatrixScale(m, 2, 3, 4);
    CCMatrixTranslate(m, 1, 1, 1);
    // The translation is scaled: it acts on the vertex before the scale does.
    expectMatrix(fromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 3, 4, 1}), m);
    // Translating first gives (2, 2, 2), which the scale makes (4, 6, 8). In the other order the
    // point would end at (3, 4, 5).
    expectPoint(CCVector3(4, 6, 8), transform(m, CCVector3(1, 1, 1)));

    // 90 degrees about z with the rows of R: (1, 0, 0) goes to (0, -1, 0) in point-times-matrix.
    CCMatrixLoadIdentity(m);
    CCMatrixRotate(m, 90, 0, 0, 1);
    expectMatrix(fromRows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), m);

    CCMatrix longAxis;
    CCMatrixLoadIdentity(longAxis);
    // The axis is five units long yet must give the same matrix as the unit axis, so its length
    // may not leak into the rotation.
    CCMatrixRotate(longAxis, 90, 0, 0, 5);
    expectMatrix(m, longAxis);

    CCMatrix untouched = A;
    // An axis of length zero has no direction to turn about, so the call must leave the matrix
    // exactly as it was.
    CCMatrixRotate(untouched, 45, 0, 0, 0);
    expectMatrix(A, untouched, 0.0f);
}

TEST(Matrix, FrustumMapsNearAndFarToTheClipRangeAndIgnoresBadVolumes)
{
    CCMatrix m;
    CCMatrixLoadIdentity(m);
    // With near 1 and far 3, element 10 is -(3 + 1) / (3 - 1) = -2 and element 14 is -2 * 3 * 1 /
    // (3 - 1) = -3. A point at z = -3 then gets clip z 6 - 3 = 3 and w 3, hence depth 1.
    CCMatrixFrustum(m, -1, 1, -1, 1, 1, 3);
    expectMatrix(fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}), m);
    EXPECT_NEAR(-1.0f, transform(m, CCVector3(0, 0, -1)).z, 1e-6f);
    EXPECT_NEAR(1.0f, transform(m, CCVector3(0, 0, -3)).z, 1e-6f);
    expectPoint(CCVector3(1, 1, -1), transform(m, CCVector3(1, 1, -1)));

    struct Bad
    {
        float left, right, bottom, top, nearZ, farZ;
    };
    // In order: near at 0, near equal to far, far in front of near, no width, bottom above top,
    // and a negative far. Equal planes would divide by zero, so a refused volume leaves the matrix
    // as it was.
    for (const Bad &bad : std::vector<Bad>{{-1, 1, -1, 1, 0, 3}, {-1, 1, -1, 1, 3, 3}, {-1, 1, -1, 1, 3, 1},
                                           {1, 1, -1, 1, 1, 3}, {-1, 1, 1, -1, 1, 3}, {-1, 1, -1, 1, 1, -2}})
    {
        CCMatrix same = A;
        CCMatrixFrustum(same, bad.left, bad.right, bad.bottom, bad.top, bad.nearZ, bad.farZ);
        expectMatrix(A, same, 0.0f);
    }
}

TEST(Matrix, LookAtPutsTheTargetStraightAheadAtItsDistance)
{
    CCMatrix m;
    CCMatrixLoadIdentity(m);
    // The eye is on +z and already looks down -z, so no rotation is needed and only the move by
    // -10 remains.
    CCMatrixLookAt(m, CCVector3(0, 0, 10), CCVector3(0, 0, 0), CCVector3(0, 1, 0));
    expectMatrix(fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1}), m);

    // From +x looking back at the origin: +z is on the left, up stays up.
    CCMatrixLoadIdentity(m);
    CCMatrixLookAt(m, CCVector3(10, 0, 0), CCVector3(0, 0, 0), CCVector3(0, 1, 0));
    // The columns of the upper left 3 x 3 part are the camera's axes in world space: right is (0,
    // 0, -1), up is (0, 1, 0), and backwards, from target to eye, is (1, 0, 0).
    expectMatrix(fromRows({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -10, 1}), m);
    expectPoint(CCVector3(-5, 0, -10), transform(m, CCVector3(0, 0, 5)));
    expectPoint(CCVector3(0, 3, -10), transform(m, CCVector3(0, 3, 0)));
}

TEST(Matrix, InverseUndoesTheMatrixAndReportsSingularOnesWithTheirCofactors)
{
    const CCMatrix m = fromRows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1});
    CCMatrix inverse;
    ASSERT_TRUE(CCMatrixInverse(inverse, m));
    // The scales become reciprocals, and the translation is negated and divided by them: -1/2,
    // -2/4 and -3/8.
    expectMatrix(fromRows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}), inverse);

    CCMatrix product;
    CCMatrixMultiply(product, A, B);
    ASSERT_TRUE(CCMatrixInverse(inverse, product));
    CCMatrix identity, back;
    CCMatrixLoadIdentity(identity);
    CCMatrixMultiply(back, product, inverse);
    expectMatrix(identity, back);

    const CCMatrix singular = fromRows({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_FALSE(CCMatrixInverse(inverse, singular));
    // The first row is zero, so the determinant is 0 and nothing can be divided by it. The output
    // is written all the same: the undivided cofactors, of which only element 0 is not zero. A
    // caller has to look at the return value before using the result.
    expectMatrix(fromRows({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), inverse, 0.0f);
}

TEST(Matrix, TransposeAndPointTimesMatrix)
{
    CCMatrix transposed;
    CCMatrixTranspose(transposed, B);
    expectMatrix(fromRows({1, 0, 0, 5, 0, 3, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}), transposed);

    const float in[4] = {1, 1, 1, 1};
    float out[4];
    // A vector of ones adds up each column of B: 1 + 5, 3 + 6, 1 + 7 and 1.
    CCMatrixMultVec4(B, in, out);
    EXPECT_EQ(6.0f, out[0]);
    EXPECT_EQ(9.0f, out[1]);
    EXPECT_EQ(8.0f, out[2]);
    EXPECT_EQ(1.0f, out[3]);
}

class MatrixStackTest : public RenderingFixture
{
protected:
    void SetUp() override
    {
        RenderingFixture::SetUp();
        // The GL calls work on the current camera's stack, so a camera must be set before any of
        // them.
        CCCameraBase::SetCurrentCamera(&camera);
    }
    void TearDown() override
    {
        // The camera is a member of the fixture and dies with it, so the global pointer is cleared
        // first.
        CCCameraBase::SetCurrentCamera(nullptr);
        RenderingFixture::TearDown();
    }
    CCCameraAppUI camera;
};

TEST_F(MatrixStackTest, PushCopiesTheTopAndPopRestoresIt)
{
    GLSetMatrix(B);
    EXPECT_EQ(0, camera.currentPush);
    GLPushMatrix();
    GLTranslatef(1, 2, 3);
    GLScalef(2, 2, 2);
    GLRotatef(90, 0, 0, 1);
    GLMultMatrixf(A);

    CCMatrix expected = B;
    CCMatrixTranslate(expected, 1, 2, 3);
    CCMatrixScale(expected, 2, 2, 2);
    CCMatrixRotate(expected, 90, 0, 0, 1);
    // The expected matrix repeats the calls on a plain copy of B. GLMultMatrixf must put its
    // argument on the left, like the other transforms.
    CCMatrixMultiply(expected, A, expected);
    expectMatrix(expected, camera.pushedMatrix[1]);

    GLPopMatrix();
    // The changes went to slot 1 alone, so slot 0 must still hold B exactly.
    expectMatrix(B, camera.pushedMatrix[camera.currentPush], 0.0f);
    GLLoadIdentity();
    CCMatrix identity;
    CCMatrixLoadIdentity(identity);
    expectMatrix(identity, camera.pushedMatrix[0], 0.0f);
}

// Level 0 is in use before the first push, so 14 pushes reach index 14. The death test runs its
// block in a child process, which keeps both the fatal push and the redirected output away from
// this one.
TEST_F(MatrixStackTest, FourteenNestedPushesFitAndTheFifteenthStops)
{
    GLLoadIdentity();
    for (int i = 0; i < 14; ++i)
    {
        GLPushMatrix();
    }
    EXPECT_EQ(14, camera.currentPush);
    // The report goes to standard output; send it where the death test looks.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            GLPushMatrix();
        },
        "Matrix stack overflow");
}

TEST(MathTools, RotationsStepTheShorterWayAndStopOnTheTarget)
{
    struct Step
    {
        float from, to, speed;
        std::vector<float> path;
    };
    // Each path lists the angle after every call. From 350 to 10 the way leads up through 0; from
    // 10 to 350 only 20 degrees remain, so a speed of 30 lands on the target instead of passing
    // it.
    const std::vector<Step> steps = {
        {350, 10, 5, {355, 0, 5, 10}},
        {10, 350, 30, {350}},
        {0, 180, 10, {350}}, // a tie turns backwards
        {180, 0, 10, {190}}, // and from the other side forwards
        {90, 0, 14.4f, {75.6f, 61.2f, 46.8f, 32.4f, 18.0f, 3.6f, 0}},
    };
    for (const Step &step : steps)
    {
        float current = step.from;
        for (float expected : step.path)
        {
            // The call that arrives still returns true; false comes only when the angle was on the
            // target beforehand.
            EXPECT_TRUE(CCToRotation(current, step.to, step.speed)) << step.from << " to " << step.to;
            EXPECT_NEAR(expected, current, 1e-3f) << step.from << " to " << step.to;
        }
    }
    float settled = 42;
    EXPECT_FALSE(CCToRotation(settled, 42, 5));
    EXPECT_EQ(42, settled);
}

TEST(MathTools, AnglesAndScalars)
{
    for (auto [angle, expected] : std::vector<std::pair<float, float>>{
             {-30, 330}, {720, 0}, {360, 0}, {359.5f, 359.5f}, {-720, 0}, {1e9f, std::fmod(1e9f, 360.0f)}})
    {
        // Results lie from 0 up to but not including 360. Floats near 1e9 are 64 apart, so that
        // case needs a true remainder, 280, and not repeated subtraction.
        CCClampRotation(angle);
        EXPECT_NEAR(expected, angle, 1e-3f);
    }
    float notANumber = NAN;
    CCClampRotation(notANumber);
    EXPECT_EQ(0.0f, notANumber);

    EXPECT_NEAR(20.0f, CCRotationDistance(350, 10), 1e-4f);
    EXPECT_NEAR(20.0f, CCRotationDistance(10, 350), 1e-4f);
    EXPECT_NEAR(90.0f, CCAngleTowards(1, 0, 0, 0), 1e-4f);
    EXPECT_NEAR(270.0f, CCAngleTowards(-1, 0, 0, 0), 1e-4f);
    // The height of 5 has no effect: the angle is measured in the x-z plane alone.
    EXPECT_NEAR(180.0f, CCAngleTowards(CCVector3(0, 5, -1), CCVector3(0, 0, 0)), 1e-4f);

    float v = 10;
    // The limit of 3 holds for both signs, unlike CCClampf below, which takes a separate low and
    // high end.
    CCKeepWithin(v, 0, 3);
    EXPECT_EQ(3, v);
    v = -10;
    CCKeepWithin(v, 0, 3);
    EXPECT_EQ(-3, v);
    v = 2;
    CCKeepWithin(v, 0, 3);
    EXPECT_EQ(2, v);
    CCClampf(v, 3, 5);
    EXPECT_EQ(3, v);
    EXPECT_TRUE(CCFloatEquals(1.0f, 1.009f));
    EXPECT_FALSE(CCFloatEquals(1.0f, 1.011f));

    // A quarter turn about y takes +x to -z about the pivot; x is not written about x.
    CCVector3 out(7, 7, 7);
    // The offset from the pivot is (1, 0, 0); turned it is (0, 0, -1), and adding the pivot back
    // gives x 1 and z 0. The 7 left in y shows the coordinate that is not written.
    CCRotateAboutY(out, 90, CCVector3(2, 0, 1), CCVector3(1, 0, 1));
    expectPoint(CCVector3(1, 7, 0), out);
    out = CCVector3(7, 7, 7);
    CCRotateAboutX(out, 90, CCVector3(0, 1, 0), CCVector3(0, 0, 0));
    expectPoint(CCVector3(7, 0, 1), out);
}
