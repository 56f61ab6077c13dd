/*
 * Checks the rotation and scalar maths numerically, mostly against hand-worked values. Rotations
 * are judged by where they carry the axis vectors or by the angle between two of them, since a
 * quaternion and its negative are the same rotation. Euler angles are tested both ways, from
 * angles to quaternion and back. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"

using namespace trephine;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}
}  // namespace

TEST(Math, EulerAppliesZThenXThenY) {
    // The rightmost factor of a quaternion product acts first, so the product below turns 50 about
    // z, then 30 about x, then 40 about y.
    Quaternion q = Quaternion::Euler(30, 40, 50);
    Quaternion composed = Quaternion::AngleAxis(40, Vector3::up()) * Quaternion::AngleAxis(30, Vector3::right()) *
                          Quaternion::AngleAxis(50, Vector3::forward());
    // The absolute value accepts q and -q alike, as both are the same rotation.
    EXPECT_NEAR(std::fabs(Quaternion::Dot(q, composed)), 1.0f, 1e-5f);
    // Turning +90 about y takes forward to right (left-handed, y up, z forward).
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
}

TEST(Math, EulerReadbackIsInZeroTo360) {
    struct Case {
        Vector3 in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},       {{10, 20, 30}, {10, 20, 30}},  {{-10, -20, -30}, {350, 340, 330}},
        {{0, 370, 0}, {0, 10, 0}},    {{0, 180, 0}, {0, 180, 0}},    {{45, 270, 15}, {45, 270, 15}},
        {{300, 0, 0}, {300, 0, 0}},   {{0, 0, -90}, {0, 0, 270}},
    };
    // The comparison does not wrap: an angle expected as 0 but read back as 359.999 fails.
    for (const auto& c : cases) ExpectNear(Quaternion::Euler(c.in).eulerAngles(), c.out, 2e-3f);
}

// Within a fraction of a degree of looking straight up or down, the angles read back still make
// the rotation they were read from, and a zero is never read back as -0 (shown as "-0").
TEST(Math, EulerReadbackNearThePoleAndOfZero) {
    const Vector3 cases[] = {{90.2f, 0, 0},    {89.8f, 0, 120},  {89.9f, 30, 120}, {-89.8f, 30, 120},
                             {269.8f, 200, 40}, {90.2f, 30, 40}, {90, 0, 0},       {90, 30, 0},
                             {-90, 10, 0},      {0, 0, 0},        {180, 0, 180}};
    for (Vector3 in : cases) {
        Quaternion q = Quaternion::Euler(in);
        Vector3 e = q.eulerAngles();
        // Compares rotations, not angles: pitch 90.2 is also pitch 89.8 with yaw and roll turned
        // by 180.
        EXPECT_LT(Quaternion::Angle(q, Quaternion::Euler(e)), 0.01f) << in << " read back as " << e;
        EXPECT_FALSE(std::signbit(e.x) || std::signbit(e.y) || std::signbit(e.z)) << in << " read back as " << e;
    }
}

TEST(Math, RotationHelpers) {
    Quaternion look = Quaternion::LookRotation(Vector3::right());
    ExpectNear(look * Vector3::forward(), Vector3::right());
    ExpectNear(look * Vector3::up(), Vector3::up());
    Quaternion ft = Quaternion::FromToRotation(Vector3::up(), Vector3::forward());
    ExpectNear(ft * Vector3::up(), Vector3::forward());
    // Opposite vectors have a zero cross product, which gives no turning axis, so this case needs
    // its own handling.
    ExpectNear(Quaternion::FromToRotation(Vector3::up(), Vector3::down()) * Vector3::up(), Vector3::down());
    Quaternion q = Quaternion::Euler(12, 34, 56);
    ExpectNear((Quaternion::Inverse(q) * q) * Vector3::forward(), Vector3::forward());
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
    ExpectNear(Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f).eulerAngles(), {0, 45, 0});
    EXPECT_NEAR(Vector3::Angle(Vector3::right(), Vector3::left()), 180.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Angle(Vector3::right(), -Vector3::up()), 90.0f, 1e-3f);
}

TEST(Math, ScalarHelpers) {
    EXPECT_EQ(Mathf::RoundHalfEven(2.5f), 2.0f);
    EXPECT_EQ(Mathf::RoundHalfEven(3.5f), 4.0f);
    // Rounding by floor(x + 0.5) would give -179 here.
    EXPECT_EQ(Mathf::RoundHalfEven(-179.5f), -180.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(370.0f, 360.0f), 10.0f);
    // A plain fmod would keep the sign and give -10.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-10.0f, 360.0f), 350.0f);
    EXPECT_FLOAT_EQ(Mathf::Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20.0f);
}
