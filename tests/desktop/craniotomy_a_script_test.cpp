// End-to-end runs of craniotomy steps 1 to 3 through the automation driver: choose a craniotomy,
// a region and a body position on the right and on the left side, Auto the head into place and go
// on, checking the texts, Next appearing, the head pose and the floating button on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "catalog/data_service.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/camera_controller.h"
#include "interaction/next_frame_button.h"
#include "modules/craniotomy/ns_craniotomies_step03.h"
#include "tests/support/app_fixture.h"
#include "ui/ui_controller.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class CraniotomyScripts : public AppTest {
  protected:
    // Steps 1 and 2 for one craniotomy, region and side, up to the positioning scene.
    std::string ToPositioning(const std::string& craniotomy, const std::string& region, bool left,
                              bool lowInList = false) {
        std::string s =
            "load NS_Craniotomies_Step01\nseconds 1.5\nexpect-active Button_Next false\n";
        if (left) s += "toggle Toggle_LeftRight on\n";
        // The lower half of the list is reached with the wheel over it.
        if (lowInList) s += "release ButtonScroll\nwheel -30\n";
        s += "click-label " + craniotomy +
             "\nexpect-contains CraniotomyDescriptionText <b>\\nDescription</b>\\n\n"
             "expect-contains CraniotomyDescriptionText <b>Positioning </b>\nexpect-active "
             "Button_Next true\n"
             "seconds 1\nclick Button_Next\nseconds 2.5\nexpect-scene NS_Craniotomies_Step02\n"
             "expect-text Text_PrevSelCR " +
             craniotomy +
             "\nexpect-active Button_Next false\n"
             "click-label " +
             region +
             "\nexpect-contains Text_ROIDescription <b>Anatomy</b>\n"
             "expect-active SelectedROI3DIndicator true\nexpect-active Button_Next true\n"
             "click Button_Next\nseconds 2.5\nexpect-scene NS_Craniotomies_Step03\n"
             "expect-text Text_PrevSelCR " +
             craniotomy + "\nexpect-active Panel_HeadRotations false\n";
        return s;
    }
    static std::string PositionAndAuto(const std::string& position) {
        return "click-label " + position +
               "\nseconds 1.2\nexpect-active Panel_HeadRotations true\n"
               "expect-contains Text_PosDescription <b>Red Flags</b>\nexpect-active Button_Auto "
               "true\n"
               "click Button_Auto\nseconds 1.2\nexpect-active Button_Next true\nexpect-active "
               "Button_Auto false\n";
    }
    NS_Craniotomies_Step03* Positioning() { return FindObjectOfType<NS_Craniotomies_Step03>(); }
    // Whether the craniotomy's skin area lies on the side of the head that the camera sees.
    static bool SkinAreaFacesTheCamera(const std::string& craniotomy) {
        SceneObject* area = FindObject("Hole_" + craniotomy);
        if (!area) return false;
        Vector3 sum;
        const auto& vertices = area->GetComponent<MeshFilter>()->sharedMesh->vertices();
        for (Vector3 v : vertices) sum = sum + area->transform().TransformPoint(v);
        const Vector3 centre = sum / static_cast<float>(vertices.size());
        const Vector3 eye = Camera::main()->transform().position();
        return Vector3::Distance(eye, centre) <
               Vector3::Distance(eye, FindObject("HeadModel")->transform().position());
    }
    static bool NoFloatingTarget() {
        auto* next = FindObjectOfType<NextFrameButton>(true);
        return !next || !next->target;
    }
};

TEST_F(CraniotomyScripts, PterionalOnTheRightThroughPositioning) {
    ASSERT_EQ(
        RunScript(ToPositioning("Pterional", "Sylvian Fissure", false) + PositionAndAuto("Supine")),
        0)
        << scriptErrors;
    auto& session = DataService::Instance().currentSession;
    EXPECT_EQ(session.currentCraniotomySide, Session::CraniotomySide::Right);
    ASSERT_NE(session.Roi, nullptr);
    EXPECT_EQ(session.Roi->name, "Sylvian Fissure");
    auto* step = Positioning();
    ASSERT_NE(step, nullptr);
    // Pterional's target: rotation 35, flexion -20 (the pivot reads the inverted sign), tilt 10.
    EXPECT_NEAR(step->RotationAngle(), 35, 0.5);
    EXPECT_NEAR(step->FlexoExtAngle(), -20, 0.5);
    EXPECT_NEAR(step->TiltAngle(), 10, 0.5);
    EXPECT_EQ(step->HeadBone->parent(), step->HP_Tilt);
    EXPECT_TRUE(NoFloatingTarget());  // nothing to follow before the operation field

    ASSERT_EQ(RunScript("click Button_Next\nframes 1\n"), 0) << scriptErrors;
    EXPECT_LE(std::fabs(session.RotationChosen.x), 0.5f);
    EXPECT_LE(std::fabs(session.RotationChosen.y), 0.5f);
    EXPECT_LE(std::fabs(session.RotationChosen.z), 0.5f);
}

TEST_F(CraniotomyScripts, RetrosigmoidOnTheLeftMirrorsTheHeadAndTheTarget) {
    ASSERT_EQ(RunScript(ToPositioning("Retrosigmoid", "CPA", true, true) +
                        PositionAndAuto("Lateral left")),
              0)
        << scriptErrors;
    auto& session = DataService::Instance().currentSession;
    EXPECT_EQ(session.currentCraniotomySide, Session::CraniotomySide::Left);
    auto* step = Positioning();
    ASSERT_NE(step, nullptr);
    // Retrosigmoid (15, -15, 15) from lateral right (2): on the left from lateral left (6), the
    // rotation and tilt mirrored.
    EXPECT_NEAR(step->RotationAngle(), SceneController::ConvertAngle(-15 + 6 * 45), 0.5);
    EXPECT_NEAR(step->FlexoExtAngle(), 15, 0.5);
    EXPECT_NEAR(step->TiltAngle(), -15, 0.5);
    EXPECT_EQ(step->CraniotomyAreas->transform().localScale(), (Vector3{-1, 1, 1}));
    EXPECT_TRUE(NoFloatingTarget());
}

TEST_F(CraniotomyScripts, LeftSideOffersOnlyTheLeftPositions) {
    // Retrosigmoid allows 2, 6, 1, 7, 3, 5: the left side gets 6, 7 and 5, in that order.
    ASSERT_EQ(RunScript(ToPositioning("Retrosigmoid", "CPA", true, true) + "seconds 0.5\n"), 0)
        << scriptErrors;
    auto* ui = FindObjectOfType<UiController>();
    ASSERT_NE(ui, nullptr);
    std::vector<std::string> labels;
    for (Button* b : ui->createdButtons())
        labels.push_back(Text::StripMarkup(b->GetComponentInChildren<Text>()->text()));
    EXPECT_EQ(labels, (std::vector<std::string>{"Lateral left", "Semi-lateral left",
                                                "Three-quarter prone left"}));
}

TEST_F(CraniotomyScripts, ProneMidlineSuboccipitalReachesItsHalfTurnTarget) {
    ASSERT_EQ(RunScript(ToPositioning("Midline Suboccipital", "Fourth Ventricle", false, true) +
                        PositionAndAuto("Prone")),
              0)
        << scriptErrors;
    auto* step = Positioning();
    ASSERT_NE(step, nullptr);
    EXPECT_NEAR(std::fabs(step->RotationAngle()), 180, 0.5);
    EXPECT_LE(std::fabs(step->final_X_Difference), 0.5f);
}

TEST_F(CraniotomyScripts, DraggingTheRotationHandleTurnsTheHeadWithinItsLimit) {
    ASSERT_EQ(RunScript(ToPositioning("Pterional", "Sylvian Fissure", false) +
                        "click-label Supine\nseconds 1.2\ntoggle Toggle_Rotation on\nframes 2\n"),
              0)
        << scriptErrors;
    auto* step = Positioning();
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->CurrentRotAxis, "Rotation");
    Camera* camera = step->currentCamera;
    ASSERT_NE(camera, nullptr);
    // A point of the ring that the camera sees first and the interface does not cover.
    auto* ring = step->Axis_Rotation->GetComponent<MeshCollider>();
    ASSERT_NE(ring, nullptr);
    std::optional<Vector2> grab;
    Vector3 grabWorld;
    for (Vector3 v : ring->vertices()) {
        grabWorld = step->Axis_Rotation->transform().TransformPoint(v);
        Vector3 p = camera->WorldToScreenPoint(grabWorld);
        if (p.z <= 0 || p.x < 300 || p.x > 900 || p.y < 150 || p.y > 600) continue;
        RaycastHit hit;
        if (!Physics::Raycast(camera->ScreenPointToRay(p), hit, 1000) || hit.collider != ring)
            continue;
        if (EventSystem::current().Raycast({p.x, p.y})) continue;
        grab = Vector2{p.x, p.y};
        break;
    }
    ASSERT_TRUE(grab.has_value()) << "no visible point of the rotation handle";
    const float before = step->RotationAngle();
    // While a handle is held the finger turns the head, not the view.
    const Quaternion view = camera->transform().rotation();
    auto& sim = Input::Simulator();
    sim.MoveMouse(*grab);
    sim.PressMouseButton(0);
    engine->RunFrames(1);
    ASSERT_TRUE(step->isRotating);
    // Round the ring's centre on the screen, as a finger follows it: 2 degrees a frame. (Seen
    // from here the ring is edge on, a line: the sweep about its centre is what turns it.)
    const Vector3 origin = step->HP_Rotation->transform().position();
    const Vector3 axis = step->HP_Rotation->transform().forward();
    const Vector3 c =
        camera->WorldToScreenPoint(origin + axis * Vector3::Dot(grabWorld - origin, axis));
    const Vector2 centre{c.x, c.y}, arm = *grab - centre;
    for (int i = 1; i <= 15; ++i) {
        const float a = 2.0f * i * Mathf::Deg2Rad;
        sim.MoveMouse(centre + Vector2{arm.x * std::cos(a) - arm.y * std::sin(a),
                                       arm.x * std::sin(a) + arm.y * std::cos(a)});
        engine->RunFrames(1);
    }
    sim.ReleaseMouseButton(0);
    engine->RunFrames(1);
    EXPECT_FALSE(step->isRotating);
    EXPECT_LT(Quaternion::Angle(view, camera->transform().rotation()), 0.1f);
    auto* orbit = FindObjectOfType<CameraController>();
    ASSERT_NE(orbit, nullptr);
    EXPECT_TRUE(orbit->canRotate) << "the view turns again once the handle is let go";
    const float turned = std::fabs(Mathf::DeltaAngle(before, step->RotationAngle()));
    EXPECT_GT(turned, 1);
    EXPECT_LE(turned, NS_Craniotomies_Step03::kRotationLimit + 1);
    EXPECT_NE(step->Text_CurrentRotation->text(), "0°");
}

// Zoomed in until the wheel stops, each axis's ring runs off the view: its read-out stays inside
// the view, on none of the bars and lists drawn over it.
TEST_F(CraniotomyScripts, AngleReadOutStaysClearOfThePanelsWhenZoomedIn) {
    ASSERT_EQ(RunScript(ToPositioning("Pterional", "Sylvian Fissure", false) +
                        "click-label Supine\nseconds 1.2\n"),
              0)
        << scriptErrors;
    auto* step = Positioning();
    ASSERT_NE(step, nullptr);
    Input::Simulator().MoveMouse({560, 420});  // over the head, off every panel
    engine->RunFrames(1);
    for (int notch = 0; notch < 40; ++notch)
        ASSERT_EQ(RunScript("wheel 1\nframes 1\n"), 0) << scriptErrors;
    const Rect view = Camera::main()->pixelRect();
    for (const char* axis : {"Toggle_Rotation", "Toggle_FlexoExt", "Toggle_Tilt"}) {
        ASSERT_EQ(RunScript(std::string("toggle ") + axis + " on\nframes 2\n"), 0) << scriptErrors;
        const Rect label = step->Text_CurrentRotation->rectTransform()->screenRect();
        EXPECT_GE(label.xMin(), view.xMin() - 0.5f) << axis;
        EXPECT_LE(label.xMax(), view.xMax() + 0.5f) << axis;
        EXPECT_GE(label.yMin(), view.yMin() - 0.5f) << axis;
        EXPECT_LE(label.yMax(), view.yMax() + 0.5f) << axis;
        for (const char* panel : {"Panel_Bottom", "Panel_Left", "Panel_PosDescription"}) {
            SceneObject* p = FindObject(panel);
            ASSERT_NE(p, nullptr) << panel;
            const Rect over =
                UiRect::Intersect(label, p->GetComponent<RectTransform>()->screenRect());
            EXPECT_TRUE(UiRect::Empty(over)) << axis << " read-out lies on " << panel;
        }
    }
}

TEST_F(CraniotomyScripts, PreviousGoesBackAStepAndUpsideDownTurnsTheHeadInPlace) {
    ASSERT_EQ(
        RunScript(ToPositioning("Pterional", "Sylvian Fissure", false) +
                  "click Button_Previous\nseconds 2.5\nexpect-scene NS_Craniotomies_Step02\n"),
        0)
        << scriptErrors;
    SceneObject* rig = FindObject("HeadRig");
    ASSERT_TRUE(rig);
    // The middle of the head as drawn (skull, face and the see-through skin down to the neck).
    auto middle = [rig] {
        std::optional<Bounds> all;
        for (Renderer* r : rig->GetComponentsInChildren<Renderer>())
            if (r->enabled()) all ? all->Encapsulate(r->bounds()) : void(all = r->bounds());
        return all ? all->center : Vector3{};
    };
    const Vector3 upright = middle();
    ASSERT_EQ(RunScript("toggle Toggle_UpDown on\nseconds 2\n"), 0) << scriptErrors;
    EXPECT_NEAR(rig->transform().localPosition().y, 0.18f, 1e-3);
    EXPECT_LT(Quaternion::Angle(rig->transform().localRotation(), Quaternion::Euler(180, 0, 0)),
              0.5f);
    // The head turns over about its middle, where it was, and stays in view (model units: 2 per
    // metre).
    EXPECT_LT((middle() - upright).magnitude(), 0.01f);
}

}  // namespace
TEST_F(CraniotomyScripts, TheCameraTurnsToTheSideOfTheChosenCraniotomy) {
    struct Case {
        const char* craniotomy;
        bool left, upsideDown;
    };
    for (Case c : {Case{"Pterional", false, false}, Case{"Pterional", true, false},
                   Case{"Subtemporal", false, true}, Case{"Subtemporal", true, true}}) {
        SCOPED_TRACE(std::string(c.craniotomy) + (c.left ? " left" : " right") +
                     (c.upsideDown ? " upside down" : ""));
        std::string script = "load NS_Craniotomies_Step01\nseconds 1.5\n";
        if (c.left) script += "toggle Toggle_LeftRight on\n";
        if (c.upsideDown) script += "toggle Toggle_UpDown on\nseconds 2\n";
        script += std::string("click-label ") + c.craniotomy + "\nseconds 1.5\n";
        ASSERT_EQ(RunScript(script), 0) << scriptErrors;
        EXPECT_TRUE(SkinAreaFacesTheCamera(c.craniotomy));
    }
}

TEST_F(CraniotomyScripts, RegionStepOpensFacingTheCraniotomySideOnEitherSide) {
    for (bool left : {false, true}) {
        SCOPED_TRACE(left ? "left" : "right");
        ASSERT_EQ(RunScript(std::string("load NS_Craniotomies_Step01\nseconds 1.5\n") +
                            (left ? "toggle Toggle_LeftRight on\nseconds 1\n" : "") +
                            "click-label Pterional\nseconds 1.5\nclick Button_Next\nseconds 3\n"
                            "expect-scene NS_Craniotomies_Step02\n"),
                  0)
            << scriptErrors;
        const float offset =
            DataService::Instance().GetACraniotomy("Pterional")->cameraRotationOffset;
        const float yaw = FindObject("CameraDummy")->transform().eulerAngles().y;
        EXPECT_NEAR(Mathf::DeltaAngle(0, yaw), left ? -offset : offset, 0.5f);
    }
}

TEST_F(CraniotomyScripts, PositioningIsSeenFromTheSideOfTheCraniotomy) {
    for (bool left : {false, true}) {
        SCOPED_TRACE(left ? "left" : "right");
        ASSERT_EQ(RunScript(ToPositioning("Pterional", "Sylvian Fissure", left) +
                            "click-label Supine\nseconds 1.2\n"),
                  0)
            << scriptErrors;
        // The prepared area and the landmark lines are in view.
        EXPECT_TRUE(SkinAreaFacesTheCamera("Pterional"));
    }
}

TEST_F(CraniotomyScripts, TheChosenSkinAreaShowsOverTheHairWithTheOpaqueSkin) {
    for (const char* name : {"Pterional", "Subtemporal", "Bifrontal"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(RunScript(std::string("load NS_Craniotomies_Step01\nseconds 1.5\nclick-label ") +
                            name + "\nseconds 1.5\ntoggle Toggle_Ghost off\nseconds 0.5\n"),
                  0)
            << scriptErrors;
        SceneObject* hair = FindObject("PatientHeadMask");
        SceneObject* area = FindObject(std::string("Hole_") + name);
        ASSERT_TRUE(hair && hair->activeInHierarchy() && area);
        // What the camera meets first on its way to each camera-facing triangle of the area.
        auto collide = [](SceneObject* o) {
            auto* c = o->AddComponent<MeshCollider>();
            c->SetMesh(*o->GetComponent<MeshFilter>()->sharedMesh);
            return c;
        };
        MeshCollider *hairCollider = collide(hair), *areaCollider = collide(area);
        const Mesh& mesh = *area->GetComponent<MeshFilter>()->sharedMesh;
        const Vector3 eye = Camera::main()->transform().position();
        int onHair = 0, onArea = 0;
        const auto& tri = mesh.triangles();
        for (std::size_t t = 0; t + 2 < tri.size(); t += 3) {
            Vector3 centre;
            for (int k = 0; k < 3; ++k)
                centre = centre + area->transform().TransformPoint(mesh.vertices()[tri[t + k]]) / 3;
            Vector3 normal = area->transform().TransformDirection(mesh.normals()[tri[t]]);
            // Turned away, or seen so edge-on that the scanned scalp's own relief may hide it.
            if (Vector3::Dot(normal.normalized(), (eye - centre).normalized()) <= 0.3f) continue;
            RaycastHit hit;
            if (!Physics::Raycast({eye, (centre - eye).normalized()}, hit, 1000)) continue;
            onHair += hit.collider == hairCollider;
            onArea += hit.collider == areaCollider;
        }
        EXPECT_GT(onArea, 0);
        // On the scanned scalp a few of the area's triangles (up to one in twenty) meet the hair
        // first; the area as a whole shows over it.
        EXPECT_LE(onHair, onArea / 15) << onHair << " of " << onHair + onArea;
    }
}
