// Clips, the Animator (normalised time, speed 0 scrubbing, integer-selected states) and the
// legacy Animation scrubbed by time, evaluated in the frame loop.
#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/animation.h"
#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}

TEST(AnimationClipSampling, KeysInterpolateAndHoldAtTheEnds) {
    AnimationClip clip("Clip");
    // Keys given out of order land in time order; a key at an existing time replaces it.
    clip.AddPositionKey("Arm", 2, {0, 4, 0});
    clip.AddPositionKey("Arm", 0, {0, 0, 0});
    // This key is there to be replaced: if it survived, the sample at time 1 could give y = 9
    // instead of 1.
    clip.AddPositionKey("Arm", 1, {9, 9, 9});
    clip.AddPositionKey("Arm", 1, {0, 1, 0});
    clip.AddRotationKey("Arm", 0, Quaternion::identity());
    clip.AddRotationKey("Arm", 1, Quaternion::Euler(0, 90, 0));
    clip.AddEulerKey("Wheel", 0, {0, 0, 0});
    clip.AddEulerKey("Wheel", 4, {0, 0, 360});
    clip.AddActiveKey("Lamp", 0, false);
    clip.AddActiveKey("Lamp", 1.5f, true);
    EXPECT_FLOAT_EQ(clip.length(), 4);
    // Each pair of path and property makes one track, so the arm has two. The indices below rely
    // on tracks keeping the order in which their first keys were added.
    ASSERT_EQ(clip.tracks().size(), 4u);
    const auto& position = clip.tracks()[0];
    const auto& rotation = clip.tracks()[1];
    const auto& wheel = clip.tracks()[2];
    const auto& lamp = clip.tracks()[3];

    // Time 1.5 lies midway between y = 1 at time 1 and y = 4 at time 2, hence 2.5. Times -1 and 10
    // lie outside the keys and take the nearest end value.
    struct Case {
        float time;
        float y;
    } positions[] = {{-1, 0}, {0, 0}, {0.5f, 0.5f}, {1, 1}, {1.5f, 2.5f}, {2, 4}, {10, 4}};
    for (auto c : positions)
        EXPECT_NEAR(AnimationClip::Sample(position, c.time).y, c.y, 1e-5f) << c.time;

    // Sample returns a Vector4 whatever the track holds, so the rotation is rebuilt from its four
    // components. As q and -q are the same rotation, the check compares an angle rather than
    // components.
    Vector4 q = AnimationClip::Sample(rotation, 0.5f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion{q.x, q.y, q.z, q.w}, Quaternion::Euler(0, 45, 0)), 0,
                0.05f);
    // Euler keys turn the long way when the keys say so: half way is half a turn.
    EXPECT_NEAR(AnimationClip::Sample(wheel, 2).z, 180, 1e-3f);
    // An active track holds 0 or 1 in x and steps between them: it is still 0 just before its key
    // at 1.5 and is 1 from that very time.
    EXPECT_EQ(AnimationClip::Sample(lamp, 1.4f).x, 0);
    EXPECT_EQ(AnimationClip::Sample(lamp, 1.5f).x, 1);

    clip.SetLength(6);
    EXPECT_FLOAT_EQ(clip.length(), 6);
}

// A model with an arm moved by a 2-second clip, and a body turned by one pose per position ID.
class AnimatorTest : public EngineTest {
  protected:
    // The Shoulder has no keys of its own. It makes the arm a grandchild, so that binding has to
    // follow a path of two names from the animator's object.
    AnimatorTest() {
        root = CreateObject("Model");
        arm = CreateObject("Arm", CreateObject("Shoulder", root));
        body = CreateObject("Body", root);

        // Two seconds for two units of height, so the arm's y equals the clip time in seconds and
        // twice the normalised time. The tests below rely on that.
        auto open = std::make_shared<AnimationClip>("Open");
        open->AddPositionKey("Shoulder/Arm", 0, {0, 0, 0});
        open->AddPositionKey("Shoulder/Arm", 2, {0, 2, 0});
        open->AddActiveKey("Shoulder/Arm", 0, true);
        controller = std::make_shared<AnimatorController>();
        controller->AddState(0, "Open", open);

        controller->AddInteger("PositionID", 0);
        controller->AddLayer("Body");
        for (int id = 0; id < 3; ++id) {
            auto pose = std::make_shared<AnimationClip>("Pose" + std::to_string(id));
            pose->AddEulerKey("Body", 0, {0, id * 45.0f, 0});
            auto& state = controller->AddState(1, "Pose" + std::to_string(id), pose);
            state.conditions.push_back(
                {"PositionID", AnimatorController::Condition::Mode::Equals, id});
            // Only pose 2 blends in; the others snap, so a single frame is enough to check them.
            state.transitionDuration = id == 2 ? 1.0f : 0.0f;
        }
        animator = root->AddComponent<Animator>();
        animator->SetController(controller);
    }
    float BodyAngle() const { return body->transform().localEulerAngles().y; }

    SceneObject *root, *arm, *body;
    std::shared_ptr<AnimatorController> controller;
    Animator* animator;
};

TEST_F(AnimatorTest, NormalisedTimePlacesThePoseAndSpeedZeroHoldsIt) {
    animator->Play("Open", 0, 0);
    animator->speed = 0;
    // Expected y is twice the normalised time until the clip ends. At 1.5 the pose holds at 2, yet
    // the reported normalised time stays 1.5, unclamped.
    struct Case {
        float normalizedTime;
        float y;
    } cases[] = {{0, 0}, {0.5f, 1}, {0.25f, 0.5f}, {1, 2}, {1.5f, 2}};
    for (auto c : cases) {
        animator->Play("Open", 0, c.normalizedTime);
        animator->Update(0);
        EXPECT_NEAR(arm->transform().localPosition().y, c.y, 1e-4f) << c.normalizedTime;
        EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, c.normalizedTime);
    }
    animator->Play("Open", 0, 0.5f);
    Frames(30);
    EXPECT_NEAR(arm->transform().localPosition().y, 1, 1e-4f) << "frozen at speed 0";
    // Something else moving the arm is overridden by the held pose at the next evaluation.
    arm->transform().SetLocalPosition({5, 5, 5});
    Frames(1);
    ExpectNear(arm->transform().localPosition(), {0, 1, 0});

    AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Open"));
    EXPECT_FLOAT_EQ(info.length, 2);
    EXPECT_FALSE(info.loop);
    ASSERT_EQ(controller->animationClips().size(), 4u);
    EXPECT_EQ(controller->animationClips()[0]->name(), "Open");
}

TEST_F(AnimatorTest, RunsInTheFrameLoopAtItsSpeed) {
    animator->Play("Open", 0, 0);
    Frames(30);  // half a second
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-4f);
    EXPECT_NEAR(arm->transform().localPosition().y, 0.5f, 1e-3f);
    animator->speed = 2;
    Frames(30);
    EXPECT_NEAR(arm->transform().localPosition().y, 1.5f, 1e-3f);
    // Two more seconds of clip time bring the total to 3.5, past the end at 2. The pose holds,
    // while normalised time runs on to about 1.75.
    Frames(60);
    EXPECT_NEAR(arm->transform().localPosition().y, 2, 1e-4f) << "held at the end";
    EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);

    // Disabled or on an inactive object, the animator leaves the pose alone.
    animator->Play("Open", 0, 0);
    // Play has set the time to 0 but has written no pose, so the arm still stands at 2 from
    // before. An evaluation during these frames would bring it down near 0.
    animator->SetEnabled(false);
    Frames(10);
    EXPECT_NEAR(arm->transform().localPosition().y, 2, 1e-4f);
    animator->SetEnabled(true);
    // No frame runs between enabling the component and hiding its object, so the time is still 0
    // when the object comes back.
    root->SetActive(false);
    Frames(10);
    root->SetActive(true);
    Frames(1);
    // One frame of 1/60 s at speed 2 advances the clip by 1/30 s, which over a length of 2 s is
    // 1/60.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f / 60, 1e-4f)
        << "time kept across the disable, one frame at speed 2";
}

TEST_F(AnimatorTest, IntegerParameterSelectsThePose) {
    Frames(1);
    EXPECT_NEAR(BodyAngle(), 0, 1e-3f);
    animator->SetInteger("PositionID", 1);
    EXPECT_EQ(animator->GetInteger("PositionID"), 1);
    Frames(1);
    EXPECT_NEAR(BodyAngle(), 45, 1e-3f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("Pose1"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"))
        << "other layers keep their state";

    // Pose 2 blends in over one second from wherever the body stands.
    animator->SetInteger("PositionID", 2);
    // Calling Update directly gives exactly half of the one-second blend: half way from 45 to 90
    // is 67.5. The second call completes it.
    animator->Update(0.5f);
    EXPECT_NEAR(BodyAngle(), 67.5f, 0.1f);
    animator->Update(0.5f);
    EXPECT_NEAR(BodyAngle(), 90, 1e-3f);
    Frames(5);
    EXPECT_NEAR(BodyAngle(), 90, 1e-3f);

    // No state matches 7: the layer stays where it is.
    animator->SetInteger("PositionID", 7);
    Frames(2);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("Pose2"));
    EXPECT_NEAR(BodyAngle(), 90, 1e-3f);
}

TEST_F(AnimatorTest, UnknownNamesAreReportedAndIgnored) {
    animator->Play("Open", 0, 0.5f);
    animator->Play("Closing", 0, 0.9f);
    EXPECT_TRUE(log.Contains("Animator on \"Model\": no state \"Closing\" on layer 0"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"));
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    animator->SetInteger("Missing", 3);
    EXPECT_EQ(animator->GetInteger("Missing"), 0);
    EXPECT_TRUE(log.Contains("no parameter \"Missing\""));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(9).name.empty());
    // Play without a layer finds the state on the layer that has it.
    animator->Play("Pose1");
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("Pose1"));
}

// Paths are resolved to objects when the animator binds, and an object created afterwards is
// missed until Rebind looks again.
TEST_F(AnimatorTest, RebindFindsObjectsAddedLater) {
    auto clip = std::make_shared<AnimationClip>("Late");
    clip->AddScaleKey("Extra", 0, {3, 3, 3});
    auto other = std::make_shared<AnimatorController>();
    other->AddState(0, "Late", clip);
    animator->SetController(other);
    // This frame has to come before Extra is created, so that the animator has already bound
    // without it.
    Frames(1);
    SceneObject* extra = CreateObject("Extra", root);
    Frames(1);
    ExpectNear(extra->transform().localScale(), {1, 1, 1});
    animator->Rebind();
    Frames(1);
    ExpectNear(extra->transform().localScale(), {3, 3, 3});
}

TEST_F(AnimatorTest, AClipThatHidesItsOwnPlayerEndsTheFrameCleanly) {
    // The clip switches the animator's own object off half a second in: the player leaves the
    // evaluation list while it is being walked, and the engine's animation system goes away.
    auto hide = std::make_shared<AnimationClip>("Hide");
    hide->AddActiveKey("", 0, true);
    hide->AddActiveKey("", 0.5f, false);
    auto other = std::make_shared<AnimatorController>();
    other->AddState(0, "Hide", hide);
    animator->SetController(other);
    // The engine has an animation system while a player is active. The animator on root is the
    // only player here, so hiding root leaves the engine without one.
    ASSERT_NE(AnimationSystem::Find(engine.get()), nullptr);
    Seconds(1);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(AnimationSystem::Find(engine.get()), nullptr);
    // Shown again, it plays on from where it stopped.
    root->SetActive(true);
    ASSERT_NE(AnimationSystem::Find(engine.get()), nullptr);
    // Back at time 0 the clip's active key is true; past 0.5 the next evaluation would hide the
    // object again.
    animator->Play("Hide", 0, 0);
    Frames(1);
    EXPECT_TRUE(root->activeSelf());
}

class LegacyAnimationTest : public EngineTest {
  protected:
    // The clip turns the arm 30 degrees and raises it 0.1 each second for 12 seconds, which gives
    // the expected values in the tests below.
    LegacyAnimationTest() {
        clampRoot = CreateObject("MayfieldAnim");
        arm = CreateObject("Mayfield_Arm", clampRoot);
        auto clip = std::make_shared<AnimationClip>("MayfieldClamp");
        clip->AddEulerKey("Mayfield_Arm", 0, {0, 0, 0});
        clip->AddEulerKey("Mayfield_Arm", 12, {0, 0, 360});
        clip->AddPositionKey("Mayfield_Arm", 0, {0, 0, 0});
        clip->AddPositionKey("Mayfield_Arm", 12, {0, 1.2f, 0});
        animation = clampRoot->AddComponent<Animation>();
        // Turned off before the first frame, where Start acts on it, so that a clip plays only
        // when a test asks for it.
        animation->playAutomatically = false;
        animation->AddClip(clip, "MayfieldClamp");
    }
    SceneObject *clampRoot, *arm;
    Animation* animation;
};

TEST_F(LegacyAnimationTest, ScrubbedByTimeAtSpeedZero) {
    ASSERT_TRUE(animation->Play("MayfieldClamp"));
    (*animation)["MayfieldClamp"].speed = 0;
    struct Case {
        float time;
        float y;
    } cases[] = {{3, 0.3f}, {0, 0}, {11.9f, 1.19f}, {12, 1.2f}, {20, 1.2f}};
    for (auto c : cases) {
        (*animation)["MayfieldClamp"].time = c.time;
        animation->Sample();
        EXPECT_NEAR(arm->transform().localPosition().y, c.y, 1e-4f) << c.time;
    }
    (*animation)["MayfieldClamp"].time = 3;
    Frames(20);
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 90, 1e-2f);
    EXPECT_TRUE(animation->IsPlaying("MayfieldClamp")) << "a held clip is not stopped by its time";
    (*animation)["MayfieldClamp"].time = 12;
    Frames(2);
    EXPECT_TRUE(animation->IsPlaying("MayfieldClamp"));
    EXPECT_NEAR((*animation)["MayfieldClamp"].normalizedTime(), 1, 1e-6f);
}

TEST_F(LegacyAnimationTest, PlaysToTheEndAndStops) {
    ASSERT_TRUE(animation->Play("MayfieldClamp"));
    EXPECT_TRUE(animation->isPlaying());
    Seconds(6);
    EXPECT_NEAR(arm->transform().localPosition().y, 0.6f, 1e-3f);
    // Thirteen seconds in all run past the end at 12. The clip then stops by itself, its time goes
    // back to 0, and the arm keeps the last pose.
    Seconds(7);
    EXPECT_FALSE(animation->IsPlaying("MayfieldClamp"));
    EXPECT_NEAR(arm->transform().localPosition().y, 1.2f, 1e-4f) << "the end pose stays";
    EXPECT_FLOAT_EQ((*animation)["MayfieldClamp"].time, 0);

    // Looping wraps instead.
    (*animation)["MayfieldClamp"].wrapMode = AnimationClip::WrapMode::Loop;
    animation->Play("MayfieldClamp");
    // Played again from 0, 15 seconds wrap once round the 12-second clip and land at 3, hence 0.3.
    Seconds(15);
    EXPECT_TRUE(animation->IsPlaying("MayfieldClamp"));
    EXPECT_NEAR(arm->transform().localPosition().y, 0.3f, 1e-3f);
    animation->Stop();
    EXPECT_FALSE(animation->isPlaying());
}

TEST_F(LegacyAnimationTest, DefaultClipAndUnknownNames) {
    auto other = std::make_shared<AnimationClip>("Lift");
    other->AddPositionKey("", 0, {0, 0, 0});
    other->AddPositionKey("", 1, {0, 5, 0});
    animation->clip = other;
    animation->playAutomatically = true;
    // playAutomatically acts at Start, which comes with the next frame.
    Frames(31);
    EXPECT_TRUE(animation->IsPlaying("Lift"));
    EXPECT_FALSE(animation->IsPlaying("MayfieldClamp"));
    // Half a second of a rise of 5 per second is 2.5. One frame is worth about 0.083, so the
    // tolerance of 0.1 allows for one frame more or less at the start.
    EXPECT_NEAR(clampRoot->transform().localPosition().y, 2.5f, 0.1f);
    EXPECT_EQ(animation->GetClipCount(), 2);

    (*animation)["Nope"].time = 4;
    EXPECT_TRUE(log.Contains("Animation on \"MayfieldAnim\": no clip named \"Nope\"")) << log.All();
    EXPECT_FALSE(animation->Play("Nope"));
}

TEST_F(LegacyAnimationTest, ActiveTracksAndDestroyedTargets) {
    auto blink = std::make_shared<AnimationClip>("Blink");
    blink->AddActiveKey("Mayfield_Arm", 0, true);
    blink->AddActiveKey("Mayfield_Arm", 1, false);
    animation->AddClip(blink, "Blink");
    animation->Play("Blink");
    Seconds(0.5);
    EXPECT_TRUE(arm->activeSelf());
    Seconds(0.6);
    EXPECT_FALSE(arm->activeSelf());
    // The clip's target may go away; evaluation skips it.
    animation->Play("MayfieldClamp");
    // Destruction waits for the end of the frame, so several frames are run to have evaluations
    // with the target gone. The arm pointer must not be used from here on.
    engine->Destroy(arm);
    Frames(3);
    EXPECT_TRUE(animation->IsPlaying("MayfieldClamp"));
}

}  // namespace
