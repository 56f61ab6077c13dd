// End-to-end runs of the operation-field steps (opening, exploration, closing) through the
// automation driver, for craniotomies of the catalog on the right and on the left side.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "catalog/data_service.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/next_frame_button.h"
#include "modules/craniotomy/mesh_deform_morph.h"
#include "modules/craniotomy/ns_craniotomies_step05.h"
#include "modules/craniotomy/step04_operation_field.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::OperationField::Key;
using trephine::testing::AppTest;

namespace {

struct Run {
    const char* craniotomy;
    bool left;
};

class CraniotomyStepsScripts : public AppTest, public ::testing::WithParamInterface<Run> {
  protected:
    const AnimationData& StartSession() {
        return StartCraniotomySession(GetParam().craniotomy, GetParam().left);
    }
    std::string Screen(float fx, float fy) const {
        return std::to_string(static_cast<int>(engine->application().screenWidth * fx)) + " " +
               std::to_string(static_cast<int>(engine->application().screenHeight * fy));
    }
};

TEST_P(CraniotomyStepsScripts, OpeningExplorationAndClosing) {
    const AnimationData& animation = StartSession();
    ASSERT_GE(animation.openingValues.size(), 2u);
    ASSERT_GE(animation.closingValues.size(), 2u);
    const std::string name = GetParam().craniotomy;
    const auto& opening = animation.openingValues;
    const auto& closing = animation.closingValues;

    // Step 4: the first press shows the first marker and plays to the second, where it stops.
    std::string script =
        "load NS_Craniotomies_Step04\nseconds 1.5\nexpect-scene NS_Craniotomies_Step04\n"
        "expect-text Text_PrevSelCR " +
        name +
        "\n"
        "expect-active Container_Next false\n"
        "expect-interactable NextFrameButton true\n"
        "click NextFrameButton\nframes 1\n"
        "expect-contains Text_TimeMarkers " +
        opening[0].title +
        "\n"
        "expect-interactable NextFrameButton false\n"
        "seconds " +
        std::to_string(opening[1].time - opening[0].time + 0.2) +
        "\n"
        "expect-interactable NextFrameButton true\n"
        "expect-active Container_Next true\n"
        "click NextFrameButton\nframes 1\n"
        "expect-contains Text_TimeMarkers " +
        opening[1].title +
        "\n"
        // Scrubbing back to the start stops and shows the first marker again.
        "slide Slider_Animation 0\nframes 1\n"
        "expect-contains Text_TimeMarkers " +
        opening[0].title +
        "\n"
        "expect-active Container_Next false\n"
        "slide Slider_Animation " +
        std::to_string(opening[1].time + 0.01) +
        "\nframes 1\n"
        "click Button_Next\nseconds 2.5\nexpect-scene NS_Craniotomies_Step05\n";
    // Step 5: the field open; a finger on the field raises the legend.
    script += "expect-text Text_PrevSelCR " + name +
              "\n"
              "drag " +
              Screen(0.5f, 0.55f) + " " + Screen(0.52f, 0.55f) +
              " 0.5\nframes 1\n"
              "expect-contains helperText <color=#FF6E00>\n"
              "click Button_Next\nseconds 2.5\nexpect-scene NS_Craniotomies_Step06\n";
    // Step 6: the closing from its first marker; Rewind asks to restart the module.
    script += "seconds 1.5\nexpect-text Text_PrevSelCR " + name +
              "\n"
              "click NextFrameButton\nframes 1\n"
              "expect-contains Text_TimeMarkers " +
              closing[0].title +
              "\n"
              "seconds " +
              std::to_string(closing[1].time - closing[0].time + 0.2) +
              "\n"
              "expect-interactable NextFrameButton true\n"
              "click Button_Rewind\nframes 1\nexpect-active PopUpRestartToSpecificScene true\n"
              "click PopUpRestartToSpecificScene/Button_Close\nframes 1\n"
              "click Button_Previous\nseconds 2.5\nexpect-scene NS_Craniotomies_Step05\n";
    ASSERT_EQ(RunScript(script), 0) << scriptErrors << "\n" << script;
    // Back from step 6 the field is rebuilt and the chosen region found by its full name.
    const DataType* roi = DataService::Instance().currentSession.Roi;
    SceneObject* indicator = FindObject("SelectedROI3DIndicator");
    ASSERT_TRUE(roi && indicator && indicator->parent());
    EXPECT_EQ(indicator->parent()->name(), roi->name);
    SceneObject* root = FindObject("SceneRoot");
    ASSERT_NE(root, nullptr);
    float yaw = root->transform().eulerAngles().y;
    const auto* c = DataService::Instance().CastToCraniotomy();
    float expected = GetParam().left ? -c->rotationOffset : c->rotationOffset;
    EXPECT_NEAR(std::remainder(yaw - expected, 360.0f), 0, 0.01f);
    EXPECT_EQ(log.Count(Log::Level::Error), 0) << log.All();
    EXPECT_EQ(log.Count(Log::Level::Warning), 0) << log.All();
}

// The operation-field model, made in the head's placement, lies on the head after the pose on
// both sides (mirrored with it on the left); on entry the floating button stands over the first
// marker's object, and the camera's flight ends with it on screen, clear of the top and bottom
// bars.
TEST_P(CraniotomyStepsScripts, TheFieldLandsOnTheHeadAndInView) {
    const AnimationData& animation = StartSession();
    ASSERT_FALSE(animation.openingValues.empty());
    ASSERT_EQ(RunScript("load NS_Craniotomies_Step04\nseconds 1.5\n"), 0) << scriptErrors;
    SceneObject* field = FindObject(Key(GetParam().craniotomy));
    SceneObject* rig = FindObject("HeadRig");
    SceneObject* head = FindObject("HeadModel");  // head space
    ASSERT_TRUE(field && rig && head);
    ASSERT_EQ(field->parent(), rig);
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{0.05f, 0, 0}, Vector3{0, 0.05f, 0.03f}}) {
        Vector3 d = field->transform().TransformPoint(p) - head->transform().TransformPoint(p);
        EXPECT_LT(d.magnitude(), 1e-4f) << p.x << " " << p.y << " " << p.z;
    }
    SceneObject* hotspot = field->FindDescendant(animation.openingValues.front().objectToInteract);
    ASSERT_NE(hotspot, nullptr);
    auto* next = FindObjectOfType<NextFrameButton>(true);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->target.get(), hotspot);
    Vector3 s = Camera::main()->WorldToScreenPoint(hotspot->transform().position());
    const float w = static_cast<float>(engine->application().screenWidth);
    const float h = static_cast<float>(engine->application().screenHeight);
    EXPECT_GT(s.z, 0);
    EXPECT_TRUE(s.x > 0.2f * w && s.x < 0.8f * w) << s.x;
    EXPECT_TRUE(s.y > 0.25f * h && s.y < 0.8f * h) << s.y;
}

// Each slider mark stands where the handle's centre is when the playback stops at its marker.
TEST_P(CraniotomyStepsScripts, TheHandleStopsOnTheMarkOfEachMarker) {
    const AnimationData& animation = StartSession();
    ASSERT_EQ(RunScript("load NS_Craniotomies_Step04\nseconds 1.5\n"), 0) << scriptErrors;
    auto* slider = FindObject("Slider_Animation")->GetComponent<Slider>();
    SceneObject* marks = FindObject("TimeMarkersParent");
    ASSERT_TRUE(slider && slider->handleRect && marks);
    ASSERT_EQ(marks->children().size(), animation.openingValues.size());
    for (std::size_t i = 0; i < animation.openingValues.size(); ++i) {
        slider->SetValueWithoutNotify(animation.openingValues[i].time);
        auto* mark = marks->children()[i]->GetComponent<RectTransform>();
        EXPECT_NEAR(mark->screenCenter().x, slider->handleRect->screenCenter().x, 1.0f) << i;
    }
}

TEST_P(CraniotomyStepsScripts, PinchingZoomsTheMicroscopeWithinItsRange) {
    StartSession();
    std::string centre = Screen(0.5f, 0.5f);
    ASSERT_EQ(RunScript("load NS_Craniotomies_Step05\nseconds 1.5\npinch " + centre +
                        " 100 700 1\nframes 1\n"),
              0)
        << scriptErrors;
    auto* step = FindObjectOfType<NS_Craniotomies_Step05>();
    ASSERT_NE(step, nullptr);
    EXPECT_GT(step->zoomValue, 75);
    EXPECT_LE(step->zoomValue, NS_Craniotomies_Step05::kMaxZoom);
    EXPECT_FLOAT_EQ(step->MicroscopeCamera->focalLength(), step->zoomValue);
    ASSERT_EQ(RunScript("pinch " + centre + " 900 20 1\npinch " + centre + " 900 20 1\nframes 1\n"),
              0)
        << scriptErrors;
    EXPECT_FLOAT_EQ(step->zoomValue, NS_Craniotomies_Step05::kMinZoom);
}

TEST_P(CraniotomyStepsScripts, HoldingAFingerOnTheStructureRetractsItWithinASecond) {
    StartSession();
    ASSERT_EQ(RunScript("load NS_Craniotomies_Step05\nseconds 1.5\n"), 0) << scriptErrors;
    auto* deform = FindObjectOfType<MeshDeformMorph>();
    ASSERT_NE(deform, nullptr);
    ASSERT_TRUE(deform->ready());
    // The first point of a coarse grid over the screen where the microscope sees the structure.
    const float w = static_cast<float>(engine->application().screenWidth);
    const float h = static_cast<float>(engine->application().screenHeight);
    Vector3 local;
    std::string at;
    for (float fy = 0.3f; fy <= 0.7f && at.empty(); fy += 0.05f)
        for (float fx = 0.3f; fx <= 0.7f && at.empty(); fx += 0.05f) {
            RaycastHit hit;
            if (!Physics::Raycast(deform->DeformCamera->ScreenPointToRay({fx * w, fy * h, 0}),
                                  hit) ||
                &hit.collider->object() != deform->DeformingObj)
                continue;
            local = hit.transform()->InverseTransformPoint(hit.point);
            at = std::to_string(static_cast<int>(fx * w)) + " " +
                 std::to_string(static_cast<int>(fy * h));
        }
    ASSERT_FALSE(at.empty()) << "the microscope sees no part of the structure";
    // The vertex nearest the finger, and how far it is from its target.
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < deform->DeformedVertices.size(); ++i)
        if ((deform->DeformedVertices[i] - local).sqrMagnitude() <
            (deform->DeformedVertices[nearest] - local).sqrMagnitude())
            nearest = i;
    const float before =
        (deform->MorphedVertices[nearest] - deform->DeformedVertices[nearest]).magnitude();
    ASSERT_GT(before, 0.001f);
    ASSERT_EQ(RunScript("drag " + at + " " + at + " 1\n"), 0) << scriptErrors;
    const float after =
        (deform->MorphedVertices[nearest] - deform->DeformedVertices[nearest]).magnitude();
    EXPECT_LT(after, 0.5f * before) << before << " -> " << after;
}

// Each operation-field step opened on its own (no dashboard, no earlier step) starts a session on
// "Pterional" and shows that craniotomy's field.
TEST_F(AppTest, OperationFieldStepsOpenedOnTheirOwnShowThePterionalField) {
    for (const char* scene :
         {"NS_Craniotomies_Step04", "NS_Craniotomies_Step05", "NS_Craniotomies_Step06"}) {
        ASSERT_EQ(RunScript(std::string("load ") + scene +
                            "\nseconds 1.5\nexpect-text Text_PrevSelCR Pterional\n"),
                  0)
            << scene << ": " << scriptErrors;
        EXPECT_NE(FindObject("Pterional"), nullptr) << scene;
        EXPECT_EQ(log.Count(Log::Level::Error), 0) << scene << ": " << log.All();
    }
}

INSTANTIATE_TEST_SUITE_P(Craniotomies, CraniotomyStepsScripts,
                         ::testing::Values(Run{"Pterional", false}, Run{"Pterional", true},
                                           Run{"Retrosigmoid", false}, Run{"Retrosigmoid", true}),
                         [](const ::testing::TestParamInfo<Run>& info) {
                             return Key(info.param.craniotomy) +
                                    (info.param.left ? "_Left" : "_Right");
                         });

}  // namespace
