// Finger deformation of a head structure (regions by vertex colour, two fingers, the help panel,
// the collider refresh, the on-target vibration) and the IK chain.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "modules/craniotomy/ik_joints.h"
#include "modules/craniotomy/mesh_deform_morph.h"
#include "tests/modules/craniotomy_b_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Drives the mesh deformation and the IK chain with simulated input and checks the resulting
// geometry. For the deformation, a flat grid stands for the structure and a second grid, slightly
// behind it, for the shape it is pushed towards. Make wires both into the component, runs the
// start frame and then grants permission; Press holds the mouse over a world point, and the tests
// step time and read the deformed vertices. The IK tests bend a chain of four bones, place a
// handle and look at the pose after a single frame.
constexpr int kGrid = 21;       // vertices per side, from -1 to 1 in x and y, at z = 0
constexpr float kPush = 0.05f;  // the target lies this far behind, well inside the brush

// A flat grid facing the camera (-z); red where x < 0, blue elsewhere unless plain.
std::shared_ptr<Mesh> Grid(float z, bool coloured) {
    auto mesh = std::make_shared<Mesh>("Grid");
    std::vector<Vector3> v, n;
    std::vector<Color> c;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            // The spacing is 2 / 20 = 0.1, so i = 9, 10 and 11 give x = -0.1, 0 and 0.1. The
            // middle column is exactly 0 and therefore counts as blue.
            float x = -1 + 2.0f * i / (kGrid - 1), y = -1 + 2.0f * j / (kGrid - 1);
            v.push_back({x, y, z});
            // The target grid (z > 0) has its normals reversed, so a vertex moving towards it also
            // shows a change in its normal.
            n.push_back({0, 0, z > 0 ? 1.0f : -1.0f});
            c.push_back(x < 0 ? Color::red() : Color{0, 0, 1, 1});
        }
    std::vector<int> t;
    for (int j = 0; j + 1 < kGrid; ++j)
        for (int i = 0; i + 1 < kGrid; ++i) {
            int a = j * kGrid + i;
            // Two triangles for each cell, (0, 21, 1) and (1, 21, 22) for the first, wound
            // clockwise as seen from -z, where the camera stands.
            t.insert(t.end(), {a, a + kGrid, a + 1, a + 1, a + kGrid, a + kGrid + 1});
        }
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    // Without this call the mesh carries no colours at all, which is the case where the brush
    // isn't limited to a region.
    if (coloured) mesh->SetColors(c);
    mesh->SetTriangles(t);
    return mesh;
}

class DeformTest : public OperationFieldTest {
  protected:
    DeformTest() {
        engine->application().screenWidth = 1280;
        engine->application().screenHeight = 720;
        // This name selects the structure to deform. The static object, the deformable one and the
        // target with the _DEF suffix are all named after it.
        craniotomy->deformToDisable = "Brain";
        camera = CreateObject("DeformCamera")->AddComponent<Camera>();
        camera->transform().SetPosition({0, 0, -5});
        internal = CreateObject("HeadInternal");
        // Has the same name as the deformable brain made later; only the root above it tells the
        // two apart.
        staticBrain = CreateObject("Brain", internal);
        deformable = CreateObject("Deformable");
        other = CreateObject("Cerebellum", deformable);
        brush = CreateObject("Brush");
        help = CreateObject("HelpPanel");
        help->SetActive(false);
    }
    // Builds the brain, its optional target and the component. The fields must be filled in before
    // the frame below, in which the component starts and looks up its objects by name.
    MeshDeformMorph* Make(bool coloured = true, bool withTarget = true) {
        original = Grid(0, coloured);
        brain = CreateObject("Brain", deformable);
        brain->AddComponent<MeshFilter>()->sharedMesh = original;
        if (withTarget)
            CreateObject("Brain_DEF", deformable)->AddComponent<MeshFilter>()->sharedMesh =
                Grid(kPush, coloured);
        deform = CreateObject("Deform")->AddComponent<MeshDeformMorph>();
        deform->DeformCamera = camera;
        deform->DeformRadius = 0.1f;  // squared: a brush of radius ~0.32
        deform->HeadInternalRoot = internal;
        deform->DeformableRoot = deformable;
        deform->DeformBrush = brush;
        deform->DeformBrushMaterial = std::make_shared<Material>("Brush");
        deform->HelpPanel = help;
        deform->canDeformSource = &canDeform;
        // Counts the frames that deform. The subscription is kept in a member so that it lasts for
        // the whole test.
        deformStarts = deform->OnDeformStart.Subscribe([this] { ++deformFrames; });
        Frames(1);
        // Raised only after the start frame, so that the component is already running when
        // permission arrives.
        canDeform.Raise(true);
        return deform;
    }
    // Holds the mouse over the world point (the mesh's local space is the world here).
    void Press(Vector3 world) {
        // The button stays down until the test releases it, so the deformation goes on through
        // every frame stepped after this call.
        Vector3 s = camera->WorldToScreenPoint(world);
        Input::Simulator().MoveMouse({s.x, s.y});
        Input::Simulator().PressMouseButton(0);
    }
    const std::vector<Vector3>& Shape() const { return deform->DeformedVertices; }
    // Follows the order in which Grid adds vertices, row by row: Index(10, 10) = 220 is the
    // centre, at x = y = 0.
    int Index(int i, int j) const { return j * kGrid + i; }

    Camera* camera;
    SceneObject *internal, *staticBrain, *deformable, *other, *brush, *help, *brain = nullptr;
    std::shared_ptr<Mesh> original;
    MeshDeformMorph* deform = nullptr;
    // The component holds this event's address, so it belongs to the fixture and not to Make.
    Event<bool> canDeform;
    Subscription deformStarts;
    int deformFrames = 0;
};

TEST_F(DeformTest, StartSwapsInThePrivateCopyAndDropsTheTarget) {
    Make();
    ASSERT_TRUE(deform->ready()) << log.All();
    EXPECT_FALSE(staticBrain->activeSelf());
    EXPECT_FALSE(other->activeSelf());
    EXPECT_EQ(deformable->FindChild("Brain_DEF"), nullptr);
    // Deformation must write to a copy, since the original mesh may be shared by other objects.
    EXPECT_NE(brain->GetComponent<MeshFilter>()->sharedMesh, original);
    EXPECT_NE(brain->GetComponent<MeshCollider>(), nullptr);
    EXPECT_TRUE(deform->UseVertexColors);
    EXPECT_FLOAT_EQ(deform->DeformForce, 50);
    EXPECT_TRUE(help->activeSelf());
    EXPECT_FALSE(brush->activeSelf());
}

TEST_F(DeformTest, OnlyTheNearestVertexRegionMovesAtABorder) {
    struct Case {
        bool coloured;
        bool redMoves, blueMoves;
    };
    // The finger at x = 0.03: the nearest vertex (x = 0) is blue.
    for (Case c : {Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(c.coloured ? "vertex colours" : "no vertex colours");
        Make(c.coloured);
        Press({0.03f, 0, 0});
        Frames(10);
        // From the finger at x = 0.03 the red vertex is 0.13 away and the blue one 0.07, both
        // inside the brush radius of about 0.32. Only the colour can therefore keep the red one
        // still; the corner is out of reach in both cases.
        const int red = Index(9, 10), blue = Index(11, 10),
                  far = Index(0, 0);  // x = -0.1, 0.1, corner
        EXPECT_EQ(Shape()[red].z > 0, c.redMoves);
        EXPECT_EQ(Shape()[blue].z > 0, c.blueMoves);
        EXPECT_EQ(Shape()[far].z, 0);
        EXPECT_EQ(deform->DeformedMesh->vertices()[blue], Shape()[blue]);  // uploaded
        EXPECT_GT(deform->DeformedNormals[blue].z, -1);
        EXPECT_TRUE(brush->activeSelf());
        // Ten frames ran; one is allowed for the press to take effect.
        EXPECT_GE(deformFrames, 9);
        Input::Simulator().ReleaseMouseButton(0);
        Frames(1);
        EXPECT_FALSE(brush->activeSelf());
        // The next case makes another object named Brain, so the old one has to be gone before the
        // lookup by name. The frame below lets the destruction take place.
        Destroy(&deform->object());
        Destroy(brain);
        Frames(1);
        deformFrames = 0;
    }
}

TEST_F(DeformTest, TwoFingersOrNoPermissionStopTheDeformation) {
    Make();
    // The middle of the 1280 x 720 screen, which the camera projects onto the grid's centre
    // vertex.
    Input::Simulator().BeginTouch(0, {640, 360});
    Input::Simulator().BeginTouch(1, {700, 360});
    Frames(10);
    EXPECT_EQ(Shape()[Index(10, 10)].z, 0);
    EXPECT_EQ(deformFrames, 0);
    Input::Simulator().EndTouch(1);
    Frames(5);
    EXPECT_GT(Shape()[Index(10, 10)].z, 0);  // one finger again: it deforms

    canDeform.Raise(false);
    // Read before another frame runs, so the later comparison covers only frames without
    // permission.
    float z = Shape()[Index(10, 10)].z;
    Frames(5);
    EXPECT_EQ(Shape()[Index(10, 10)].z, z);
}

TEST_F(DeformTest, HelpPanelStaysForTheFirstFourSecondsThenVibratesOnTarget) {
    Make();
    Press({0, 0, 0});
    // 3.5 s lies inside the four-second help period, and the further 0.6 s passes its end while
    // the finger is still down.
    Seconds(3.5);
    EXPECT_TRUE(help->activeSelf());
    EXPECT_GT(engine->application().vibrations,
              0);  // the vertex under the finger reached its target
    EXPECT_EQ(deform->DeformBrushMaterial->color(), Color::red());
    Seconds(0.6);
    EXPECT_FALSE(help->activeSelf());
}

TEST_F(DeformTest, ColliderRefreshedOnReleaseAtMostEveryThreeSeconds) {
    Make();
    Press({0, 0, 0});
    Seconds(1);
    Input::Simulator().ReleaseMouseButton(0);
    Frames(1);
    // The value acts as the time of the last refresh, not as an age: it stays 0 until the first
    // one and then holds the moment it happened, here after more than 3 s.
    EXPECT_EQ(deform->TimeSinceLastColliderUpdate, 0);  // too soon after the start
    Press({0, 0, 0});
    Seconds(2.5);
    Input::Simulator().ReleaseMouseButton(0);
    Frames(1);
    EXPECT_GT(deform->TimeSinceLastColliderUpdate, 3);
    // The refreshed collider follows the pushed surface.
    RaycastHit hit;
    ASSERT_TRUE(
        Physics::Raycast(camera->ScreenPointToRay(camera->WorldToScreenPoint({0, 0, 0})), hit));
    // A stale collider would be hit at z = 0. Halfway to the target, 0.025, is enough to tell the
    // pushed surface from the flat one.
    EXPECT_GT(hit.point.z, kPush / 2);
}

TEST_F(DeformTest, MissingTargetIsLoggedAndNothingDeforms) {
    Make(true, false);
    EXPECT_FALSE(deform->ready());
    EXPECT_GT(log.Count(Log::Level::Error), 0);
    Press({0, 0, 0});
    Frames(5);
    EXPECT_EQ(deformFrames, 0);
    // The swap to a private copy must not happen when the start fails, so the brain keeps the mesh
    // it came with.
    EXPECT_EQ(brain->GetComponent<MeshFilter>()->sharedMesh, original);
}

// A chain of four bones, bent 30 degrees at each inner joint.
class IkTest : public EngineTest {
  protected:
    IkTest() {
        root = CreateObject("Bone0");
        SceneObject* parent = root;
        for (int i = 1; i < 4; ++i) {
            parent = CreateObject("Bone" + std::to_string(i), parent);
            // Each bone is one unit from its parent, so the straight chain is 3 long. The last
            // bone is only the tip and needs no bend.
            parent->transform().SetLocalPosition({0, 1, 0});
            if (i < 3) parent->transform().SetLocalEulerAngles({0, 0, 30});
        }
        tip = parent;
        handle = CreateObject("Handle");
        ik = root->AddComponent<IKJoints>();
        ik->iKHandle = handle;
    }
    // The angle at bone k between its two neighbours, where 180 is straight and the starting pose
    // gives 150. With four bones k must be 1 or 2, as both neighbours are read.
    float JointAngle(int k) const {
        Vector3 a = ik->boneList[k - 1]->transform().position(),
                b = ik->boneList[k]->transform().position(),
                c = ik->boneList[k + 1]->transform().position();
        return Vector3::Angle(a - b, c - b);
    }
    SceneObject *root, *tip, *handle;
    IKJoints* ik;
};

TEST_F(IkTest, ATargetBeyondTheStraightChainStraightensItTowardsTheTarget) {
    // About 14.1 from the root, far beyond the chain's length of 3.
    handle->transform().SetPosition({10, 10, 0});
    Frames(1);
    ASSERT_EQ(ik->boneList.size(), 4u);
    EXPECT_EQ(ik->tmpBone, root);
    EXPECT_FALSE(ik->firstRun);
    EXPECT_GT(JointAngle(1), 178);
    EXPECT_GT(JointAngle(2), 178);
    EXPECT_LT(ik->lastIterations(), ik->maxIterations);  // ended by the 0.01 bracket limit
    Vector3 toTip = tip->transform().position() - root->transform().position();
    // The root stands at the origin, so the handle's position is also the direction towards it.
    EXPECT_LT(Vector3::Angle(toTip, handle->transform().position()), 0.1f);
    EXPECT_NEAR(toTip.magnitude(), 3, 0.01f);
}

TEST_F(IkTest, ReachableTargetIsMetWithinTheAccuracy) {
    // About 2.12 from the root, within the chain's reach.
    handle->transform().SetPosition({-1.5f, 1.5f, 0});
    Frames(1);
    EXPECT_NEAR(Vector3::Distance(tip->transform().position(), handle->transform().position()), 0,
                ik->positionAccuracy + 1e-3f);
}

TEST_F(IkTest, TheIterationCountBoundsTheSearch) {
    // Set before the first frame, so the only solve that runs is already bound by it.
    ik->maxIterations = 1;
    handle->transform().SetPosition({10, 10, 0});
    Frames(1);
    EXPECT_EQ(ik->lastIterations(), 1);
}

}  // namespace
