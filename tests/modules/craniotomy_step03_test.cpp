// Patient positioning: positions by side, the mirrored target, the colour bounds and Next, the
// "Interhemispheric" flexion rule, the prone target at 180 degrees, handle limits, Auto landing
// and the differences stored, the clamp and the grab of a handle.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/animation/animation.h"
#include "engine/animation/animator.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "modules/craniotomy/ns_craniotomies_step03.h"
#include "tests/modules/craniotomy_step_fixture.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

using Step = NS_Craniotomies_Step03;

// Tests patient positioning at two levels: Step03 wires the component into a scene built in code,
// and Step03Driven plays a script of clicks and drags on the loaded scene. In the first, Build
// fills the session, creates the objects and runs one frame so that the step starts;
// ChoosePosition then lets the body settle, and Pose or TurnSelectedAxis moves the head pivots.
// The step compares the pivot readings with DesiredRotation, and the resulting differences drive
// the colours, the clamp material and whether Next or Auto is shown. Catalog changes meant for the
// start must precede Build.
class Step03 : public EngineTest {
  protected:
    // The craniotomy, side and region go into the session first, because the single frame at the
    // end starts the step and the step reads them then. With the default headOffset the head lies
    // exactly on the pivots.
    void Build(const std::string& craniotomy, bool left, Vector3 headOffset = {}) {
        DataService::Instance();
        UseCraniotomy(craniotomy);
        SetSide(left);
        auto& data = DataService::Instance();
        data.currentSession.Roi = data.Rois.front().get();

        sceneRoot = CreateObject("SceneRoot");
        SceneObject* rig = CreateObject("Rig", sceneRoot);
        // The pivots are nested rotation, flexion, tilt, so turning an outer one carries the inner
        // ones along. The head bone starts beside them under the rig, and the step itself moves it
        // below HP_Tilt.
        hpRotation = CreateObject("HP_Rotation", rig);
        hpFlexoExt = CreateObject("HP_FlexoExt", hpRotation);
        hpTilt = CreateObject("HP_Tilt", hpFlexoExt);
        headBone = CreateObject("HeadBone", rig);
        headBone->transform().SetLocalPosition(headOffset);
        areas = CreateObject("CraniotomyAreas", rig);
        for (const auto& c : data.Craniotomies) MeshChild(areas, "Hole_" + Key(c->name));
        repere = CreateObject("RepereLines", rig);
        gizmo = CreateObject("TransformGizmo", rig);
        // Gives a handle a material of its own and a box collider, which the pointer press in the
        // grab test needs in order to hit something.
        auto handle = [&](const std::string& name) {
            SceneObject* o = MeshChild(gizmo, name);
            o->GetComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>(name));
            o->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
            return o;
        };
        axisRotation = handle("Axis_Rotation");
        axisFlexoExt = handle("Axis_FlexoExt");
        axisTilt = handle("Axis_Tilt");
        protractorRotation = MeshChild(gizmo, "Protractor_Rotation");
        protractorFlexoExt = MeshChild(gizmo, "Protractor_FlexoExt");
        protractorTilt = MeshChild(gizmo, "Protractor_Tilt");
        mayfield = CreateObject("MayfieldModel", rig);
        MeshChild(mayfield, "Mayfield_Ring")
            ->GetComponent<MeshRenderer>()
            ->SetSharedMaterial(std::make_shared<Material>("Clamp"));
        SceneObject* pivot = CreateObject("Mayfield_Pivot", mayfield);
        pivot->transform().SetLocalPosition({0.05f, 0, 0});
        bed = CreateObject("SurgicalBed");
        base = CreateObject("MayfieldBase", rig);
        arm = CreateObject("Mayfield_Arm01", base);
        auto clip = std::make_shared<AnimationClip>("MayfieldClamp");
        // The ring makes one full turn in 12 seconds, which is 30 degrees a second, so a clip time
        // can be read as an angle divided by 30.
        clip->AddEulerKey("Mayfield_Ring", 0, {0, 0, 0});
        clip->AddEulerKey("Mayfield_Ring", 12, {0, 0, 360});
        auto* anim = mayfield->AddComponent<Animation>();
        anim->AddClip(clip, "MayfieldClamp");

        // The controller has the PositionID parameter but no states, so tests can check the number
        // sent to the animator and not a body pose.
        auto controller = std::make_shared<AnimatorController>();
        controller->AddInteger("PositionID");
        patient = CreateObject("Patient")->AddComponent<Animator>();
        patient->SetController(controller);

        step = CreateObject("Step03")->AddComponent<Step>();
        step->flow = {"NS_Craniotomies_Step04", "NS_Craniotomies_Step02"};
        step->SceneRoot = sceneRoot;
        step->CraniotomyAreas = areas;
        step->RepereLines = repere;
        step->HeadBone = headBone;
        step->AnimatorController = patient;
        step->TransformGizmo = gizmo;
        step->Axis_Rotation = axisRotation;
        step->Axis_FlexoExt = axisFlexoExt;
        step->Axis_Tilt = axisTilt;
        step->Protractor_Rotation = protractorRotation;
        step->Protractor_FlexoExt = protractorFlexoExt;
        step->Protractor_Tilt = protractorTilt;
        step->HP_Rotation = hpRotation;
        step->HP_FlexoExt = hpFlexoExt;
        step->HP_Tilt = hpTilt;
        step->RotationHelper = CreateObject("RotationHelper", rig);
        step->MayfieldModel = mayfield;
        step->MayfieldBase = base;
        step->Mayfield_Arm01 = arm;
        step->Mayfield_Pivot = pivot;
        step->SurgicalBed = bed;
        step->MayfieldAnim = anim;
        // The two materials are separate objects, which lets the tests tell the clamp's state by
        // comparing pointers.
        step->MayfieldDefaultMat = std::make_shared<Material>("MayfieldDefault");
        step->MayfieldGhostMat = std::make_shared<Material>("MayfieldGhost");
        step->Button_Previous = Widget<Button>("Button_Previous");
        step->Button_Next = Widget<Button>("Button_Next");
        step->Toggle_Repere = Widget<Toggle>("Toggle_Repere");
        step->Text_PosDescription = Widget<Text>("Text_PosDescription");
        step->Text_PrevSelCR = Widget<Text>("Text_PrevSelCR");
        step->Text_PrevSelROI = Widget<Text>("Text_PrevSelROI");
        step->Text_CurrentRotation = Widget<Text>("Text_CurrentRotation");
        step->Button_Auto = Widget<Button>("Button_Auto");
        step->Panel_HeadRotations = CreateObject("Panel_HeadRotations");
        step->AxisToggleGroup = step->Panel_HeadRotations->AddComponent<ToggleGroup>();
        // Without this the group would refuse to turn its last toggle off, and the tests could not
        // go back to having no axis selected.
        step->AxisToggleGroup->allowSwitchOff = true;
        // The array holds the addresses of the step's toggle fields, so that the loop can write
        // the new components into them.
        Toggle** axisToggles[] = {&step->Toggle_Rotation, &step->Toggle_FlexoExt,
                                  &step->Toggle_Tilt};
        const char* names[] = {"Toggle_Rotation", "Toggle_FlexoExt", "Toggle_Tilt"};
        for (int i = 0; i < 3; ++i) {
            SceneObject* o = CreateObject(names[i], step->Panel_HeadRotations);
            o->AddComponent<Image>();
            *axisToggles[i] = o->AddComponent<Toggle>();
            (*axisToggles[i])->SetGroup(step->AxisToggleGroup);
            // The step switches this child on and off as the axis highlight, and HighlightOn looks
            // it up by this name.
            CreateObject("PulsingFX", o);
        }
        step->PosButtonParent = CreateObject("PosButtonParent");
        positionButton =
            CreateObject("Button_Position", step->PosButtonParent)->AddComponent<Button>();
        // Listening has to begin before the frame that starts the step, since the position buttons
        // are offered during it.
        screen.Listen(step);
        Frames(1);
    }

    // A new engine for the next case of a table (each case builds its own scene).
    void Fresh() {
        screen = {};
        engine.reset();
        engine = std::make_unique<Engine>();
    }
    // Presses the position button and lets the body animate into it.
    void ChoosePosition(const std::string& name) {
        // The body animation takes less than 1.1 seconds, so on return the step has finished
        // switching and the panel is open.
        step->CallSetPosition(screen.Press(name));
        Seconds(1.1);
    }
    // Puts the pivots at the given readings (rotation, flexion, tilt) and lets a frame verify them.
    void Pose(float rotation, float flexion, float tilt) {
        // Rotation is read about z, flexion about x and tilt about y. Writing the pivots directly
        // bypasses the limits that TurnSelectedAxis applies, and the frame gives the step its
        // chance to work out differences and colours again.
        hpRotation->transform().SetLocalEulerAngles({0, 0, rotation});
        hpFlexoExt->transform().SetLocalEulerAngles({flexion, 0, 0});
        hpTilt->transform().SetLocalEulerAngles({0, tilt, 0});
        Frames(1);
    }
    bool HighlightOn(Toggle* t) { return t->object().FindChild("PulsingFX")->activeSelf(); }
    Material* ClampMaterial() {
        return mayfield->FindChild("Mayfield_Ring")
            ->GetComponent<MeshRenderer>()
            ->sharedMaterial()
            .get();
    }

    SceneObject *sceneRoot{}, *hpRotation{}, *hpFlexoExt{}, *hpTilt{}, *headBone{}, *areas{},
        *repere{}, *gizmo{};
    SceneObject *axisRotation{}, *axisFlexoExt{}, *axisTilt{}, *protractorRotation{},
        *protractorFlexoExt{}, *protractorTilt{};
    SceneObject *mayfield{}, *bed{}, *base{}, *arm{};
    Animator* patient{};
    Button* positionButton{};
    Step* step{};
    ModuleScreenStandIn screen;
};

TEST_F(Step03, PositionsAreOfferedBySideInAllowedOrder) {
    struct Case {
        bool left;
        // From the same eight allowed IDs, 1 to 3 appear on the right, 5 to 7 on the left, and 0
        // and 4 on both. The left list opens with 5, 0 because the allowed list does, so the order
        // is not by ID.
        std::vector<int> ids;
    } cases[] = {{false, {0, 1, 2, 3, 4}}, {true, {5, 0, 4, 6, 7}}};
    for (const Case& c : cases) {
        Fresh();
        Build("Pterional", c.left);
        DataService::Instance().GetACraniotomy("Pterional")->AllowedPositions = {5, 0, 1, 2,
                                                                                 3, 4, 6, 7};
        // Build has already offered the positions of the unchanged catalog. Those are dropped and
        // the buttons made again, so that the recorded list reflects the allowed IDs set just
        // above.
        screen.offered.clear();
        step->CreatePositionButtons();
        std::vector<int> ids;
        for (DataType* r : screen.offered) ids.push_back(r->ID);
        EXPECT_EQ(ids, c.ids) << (c.left ? "left" : "right");
    }
}

TEST_F(Step03, StartHidesTheClampPanelAutoAndNextAndShowsTheChoicesMade) {
    Build("Pterional", false);
    // The clamp is hidden by a zero scale, not by deactivating its objects.
    EXPECT_EQ(mayfield->transform().localScale(), (Vector3{0, 0, 0}));
    EXPECT_EQ(base->transform().localScale(), (Vector3{0, 0, 0}));
    EXPECT_FALSE(step->Panel_HeadRotations->activeSelf());
    EXPECT_FALSE(ContainerShown(step->Button_Auto));
    EXPECT_FALSE(ContainerShown(step->Button_Next));
    EXPECT_FALSE(step->Toggle_Rotation->interactable());
    EXPECT_TRUE(step->Toggle_Repere->isOn());
    EXPECT_EQ(step->Text_PrevSelCR->text(), "Pterional");
    std::string roi = DataService::Instance().Rois.front()->name;
    // The shown name ends at the first underscore. With no underscore, find returns npos and
    // substr keeps the whole name.
    EXPECT_EQ(step->Text_PrevSelROI->text(), roi.substr(0, roi.find('_')));
    // Build placed these objects elsewhere, so the parents checked here are the result of the
    // step's start: the head follows all three pivots, the areas follow the head, and the clamp
    // base goes with the bed.
    EXPECT_EQ(headBone->parent(), hpTilt);
    EXPECT_EQ(areas->parent(), headBone);
    EXPECT_EQ(hpRotation->parent(), sceneRoot);
    EXPECT_EQ(base->parent(), bed);
    EXPECT_NE(base->FindChild("Mayfield_Offset"), nullptr);
    EXPECT_TRUE(RendererOn(areas->FindChild("Hole_Pterional")));
    EXPECT_FALSE(RendererOn(areas->FindChild("Hole_Retrosigmoid")));
    // The flag is already set before a position is chosen, and it clears when the first body
    // animation ends.
    EXPECT_TRUE(step->isSwitchingPosition);
}

TEST_F(Step03, AChosenPositionAnimatesTheBodyThenOpensThePanelWithTheTexts) {
    Build("Pterional", false);
    auto* pterional = DataService::Instance().GetACraniotomy("Pterional");
    step->CallSetPosition(screen.Press("Semi-lateral right"));
    // One frame puts the check in the middle of the animation, when the position button must be
    // locked and the animator must already have its number.
    Frames(1);
    EXPECT_FALSE(positionButton->interactable());
    EXPECT_EQ(patient->GetInteger("PositionID"), 1);
    EXPECT_TRUE(step->isSwitchingPosition);
    Seconds(1.1);
    EXPECT_FALSE(step->isSwitchingPosition);
    EXPECT_TRUE(positionButton->interactable());
    // The body turns 45 degrees for each position number, so position 1 leaves the rotation pivot
    // at 45.
    EXPECT_NEAR(step->RotationAngle(), 45, 0.5);
    EXPECT_TRUE(step->Panel_HeadRotations->activeSelf());
    EXPECT_TRUE(step->Toggle_Rotation->interactable());
    DataType* position = DataService::Instance().Positions[1].get();
    const HeadPositioning& h = pterional->headPositioning;
    EXPECT_EQ(step->Text_PosDescription->text(),
              "<b>\nBody Positioning</b>\n" + position->description +
                  " \n\n<b>Head Positioning</b>\n" + h.positioning + "\n\n<b>Red Flags</b>\n" +
                  h.redFlags + "\n\n<b>Anatomical Landmarks</b>\n" + h.anatomicalLandmarks + "\n");
    EXPECT_EQ(mayfield->transform().localScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(ClampMaterial(), step->MayfieldGhostMat.get());  // the head is off target
    // The clamp's clip follows the rotation pivot: 45 degrees at 30 degrees a second.
    EXPECT_NEAR(step->MayfieldAnim->GetState("MayfieldClamp")->time, 1.5f, 0.02f);
    EXPECT_NEAR(base->transform().localScale().x, 0.01f, 1e-6);
}

TEST_F(Step03, TheTargetIsMirroredOnTheLeftAndMeasuredFromThePreferredPosition) {
    struct Case {
        bool left;
        const char* position;
        Vector3 desired;
    } cases[] = {
        // Pterional: head rotation (35, 20, 10), preferred position 0.
        {false, "Supine", {35, 20, 10}},
        {true, "Supine", {-35, 20, -10}},
    };
    for (const Case& c : cases) {
        Fresh();
        Build("Pterional", c.left);
        ChoosePosition(c.position);
        EXPECT_EQ(step->DesiredRotation, c.desired) << c.left;
    }
    // Retrosigmoid: (15, -15, 15) preferred position 2 (lateral right), on the left 8 - 2 = 6.
    Fresh();
    Build("Retrosigmoid", true);
    ChoosePosition("Lateral left");
    // The mirrored rotation is -15, and position 6 adds 6 * 45 = 270, giving 255, which
    // ConvertAngle wraps to -105. The pivot itself stands at 270, read as -90, so a turn of -15
    // remains.
    EXPECT_EQ(step->DesiredRotation,
              (Vector3{SceneController::ConvertAngle(-15 + 6 * 45), -15, -15}));
    EXPECT_NEAR(step->RotationAngle(), SceneController::ConvertAngle(6 * 45), 0.5);
}

TEST_F(Step03, AnotherBodyPositionMovesTheTargetFortyFiveDegreesAway) {
    Build("Pterional", false);
    ChoosePosition("Semi-lateral right");  // preferred is supine: 45 degrees more to turn back
    // A difference is the target minus the reading: the target stays at 35 while the body has
    // already turned the pivot to 45, which leaves -10.
    EXPECT_NEAR(step->final_X_Difference, 35 - 45, 0.5);
}

TEST_F(Step03, ColourBoundsAndNextFollowTheDifferences) {
    Build("Pterional", false);
    ChoosePosition("Supine");
    // The flexion target is stored with the opposite sign to its reading, so -20 here means a
    // reading of 20.
    step->DesiredRotation = {40, -20, 10};  // readings on target: rotation 40, flexion 20, tilt 10
    struct Case {
        float dRotation, dFlexion, dTilt;
        Color rotation, flexion, tilt;
        bool next;
    };
    const Color R = step->RedColor, Y = step->YellowColor, G = step->GreenColor;
    // The rows sit on both edges of the bounds. Rotation is green at 4 and yellow at 5, flexion
    // and tilt are green at 3 and yellow at 4, and 9 is still yellow where 10 is red. Next needs
    // all three axes to be out of red, as the last row shows with one axis 25 degrees off.
    const Case cases[] = {
        {0, 0, 0, G, G, G, true},    {10, 0, 0, R, G, G, false},  {0, 10, 0, G, R, G, false},
        {0, 0, -10, G, G, R, false}, {9, 9, 9, Y, Y, Y, true},    {5, 4, 4, Y, Y, Y, true},
        {4, 3, -3, G, G, G, true},   {-5, -4, -4, Y, Y, Y, true}, {-4, 25, 0, G, R, G, false},
    };
    for (const Case& c : cases) {
        // The wanted difference is taken off the target reading: for {10, 0, 0} the pose is 30,
        // 20, 10.
        Pose(40 - c.dRotation, 20 - c.dFlexion, 10 - c.dTilt);
        SCOPED_TRACE(::testing::Message() << c.dRotation << " " << c.dFlexion << " " << c.dTilt);
        EXPECT_EQ(step->AxisColor(0), c.rotation);
        EXPECT_EQ(step->AxisColor(1), c.flexion);
        EXPECT_EQ(step->AxisColor(2), c.tilt);
        EXPECT_EQ(step->Toggle_Rotation->GetComponent<Image>()->color(), c.rotation);
        EXPECT_EQ(HighlightOn(step->Toggle_Rotation), std::fabs(c.dRotation) >= 10);
        EXPECT_EQ(HighlightOn(step->Toggle_FlexoExt), std::fabs(c.dFlexion) >= 10);
        EXPECT_EQ(ContainerShown(step->Button_Next), c.next);
        // Auto and Next exclude each other: a pose close enough to continue has no need of the
        // automatic landing.
        EXPECT_EQ(ContainerShown(step->Button_Auto), !c.next);
        EXPECT_EQ(ClampMaterial(),
                  (c.next ? step->MayfieldDefaultMat : step->MayfieldGhostMat).get());
    }
}

TEST_F(Step03, InterhemisphericFlexionIsGreenFromTenDegreesButNextStillNeedsTheTarget) {
    Build("Interhemispheric", false);
    ChoosePosition("Supine");
    step->DesiredRotation = {0, -30, 0};  // flexion target 30
    struct Case {
        float flexion;
        Color colour;
        bool next;
    } cases[] = {{9, step->RedColor, false},
                 {10, step->GreenColor, false},
                 {12, step->GreenColor, false},
                 {21, step->GreenColor, true},
                 {45, step->GreenColor, false}};
    for (const Case& c : cases) {
        Pose(0, c.flexion, 0);
        EXPECT_EQ(step->AxisColor(1), c.colour) << c.flexion;
        EXPECT_EQ(ContainerShown(step->Button_Next), c.next) << c.flexion;
    }
}

TEST_F(Step03, ProneTargetAtHalfATurnMatchesAReadingOfMinus180) {
    Build("Midline Suboccipital", false);
    ChoosePosition("Prone");
    ASSERT_FLOAT_EQ(step->DesiredRotation.x, 180);
    const float flexion = -step->DesiredRotation.y, tilt = step->DesiredRotation.z;
    Pose(180.3f, flexion, tilt);  // reads -180 after ConvertAngle
    // A plain subtraction would give 180 - (-180) = 360 and turn the axis red. The difference has
    // to be wrapped to the shortest turn, which is 0.
    ASSERT_FLOAT_EQ(step->RotationAngle(), -180);
    EXPECT_NEAR(step->final_X_Difference, 0, 1e-4);
    EXPECT_EQ(step->AxisColor(0), step->GreenColor);
    EXPECT_TRUE(ContainerShown(step->Button_Next));
    Pose(175, flexion, tilt);
    EXPECT_NEAR(step->final_X_Difference, 5, 1e-4);
    // The reading lies on the far side of the half turn: 180 + 175 = 355 wraps to -5, so the sign
    // still tells which way to turn.
    Pose(-175, flexion, tilt);
    EXPECT_NEAR(step->final_X_Difference, -5, 1e-4);
}

TEST_F(Step03, AutoLandsWithinHalfADegreeOnBothSidesAndNextStoresTheDifferences) {
    struct Case {
        const char* craniotomy;
        bool left;
        const char* position;
    } cases[] = {
        {"Pterional", false, "Semi-lateral right"}, {"Pterional", true, "Semi-lateral left"},
        {"Retrosigmoid", false, "Lateral right"},   {"Retrosigmoid", true, "Lateral left"},
        {"Midline Suboccipital", false, "Prone"},   {"Midline Suboccipital", true, "Prone"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.craniotomy << (c.left ? " left" : " right"));
        Fresh();
        Build(c.craniotomy, c.left);
        ChoosePosition(c.position);
        step->Button_Auto->onClick.Raise();
        Seconds(1.1);
        EXPECT_LE(std::fabs(step->final_X_Difference), 0.5f);
        EXPECT_LE(std::fabs(step->final_Y_Difference), 0.5f);
        EXPECT_LE(std::fabs(step->final_Z_Difference), 0.5f);
        EXPECT_TRUE(ContainerShown(step->Button_Next));
        EXPECT_FALSE(ContainerShown(step->Button_Auto));
        EXPECT_EQ(ClampMaterial(), step->MayfieldDefaultMat.get());

        // Leave a small difference on, then Next keeps exactly what remains.
        Pose(step->RotationAngle() + 3, step->FlexoExtAngle() - 2, step->TiltAngle() + 1);
        std::string next;
        Subscription s = step->OnChangeScene.Subscribe([&](const std::string& n) { next = n; });
        step->Button_Next->onClick.Raise();
        EXPECT_EQ(next, "NS_Craniotomies_Step04");
        Vector3 stored = DataService::Instance().currentSession.RotationChosen;
        // Exact equality is intended, because the stored vector must be a copy of the differences
        // the step holds. The looser checks below allow for up to half a degree left by Auto on
        // top of the offset.
        EXPECT_EQ(stored, (Vector3{step->final_X_Difference, step->final_Y_Difference,
                                   step->final_Z_Difference}));
        EXPECT_NEAR(std::fabs(stored.x), 3, 0.6);
        EXPECT_NEAR(std::fabs(stored.y), 2, 0.6);
        EXPECT_NEAR(std::fabs(stored.z), 1, 0.6);
    }
}

TEST_F(Step03, AnotherPositionHidesNextUntilItsPoseIsCheckedAgain) {
    Build("Pterional", false);
    ChoosePosition("Supine");
    step->Button_Auto->onClick.Raise();
    Seconds(1.1);
    ASSERT_TRUE(ContainerShown(step->Button_Next));
    // While the body turns into the other position, the old pose's differences are not on offer.
    step->CallSetPosition(screen.Press("Semi-lateral right"));
    Frames(1);
    EXPECT_FALSE(ContainerShown(step->Button_Next));
    Seconds(1.1);
    EXPECT_FALSE(ContainerShown(step->Button_Next)) << "the new position is 45 degrees off";
}

TEST_F(Step03, PreviousLeavesWithoutStoringTheDifferences) {
    Build("Pterional", false);
    ChoosePosition("Supine");
    // The sevens serve as a mark: if Previous stored the current differences, they would be
    // overwritten.
    DataService::Instance().currentSession.RotationChosen = {7, 7, 7};
    std::string scene;
    Subscription s = step->OnChangeScene.Subscribe([&](const std::string& n) { scene = n; });
    step->Button_Previous->onClick.Raise();
    EXPECT_EQ(scene, "NS_Craniotomies_Step02");
    EXPECT_EQ(DataService::Instance().currentSession.RotationChosen, (Vector3{7, 7, 7}));
}

TEST_F(Step03, HandlesStopAtTheirLimitAndFlexionLiftsTheHead) {
    Build("Pterional", false);
    ChoosePosition("Supine");
    struct Case {
        Toggle* toggle;
        float limit;
        // The pointer to a member function lets the same loop read whichever angle belongs to the
        // toggle.
        float (Step::*angle)() const;
    } cases[] = {{step->Toggle_Rotation, Step::kRotationLimit, &Step::RotationAngle},
                 {step->Toggle_FlexoExt, Step::kFlexoExtLimit, &Step::FlexoExtAngle},
                 {step->Toggle_Tilt, Step::kTiltLimit, &Step::TiltAngle}};
    for (const Case& c : cases) {
        c.toggle->SetIsOn(true);
        const float start = (step->*c.angle)();
        // A negative argument raises the reading, so this stops two degrees below the limit. The
        // next call would end three degrees beyond it and is refused as a whole: it returns false
        // and the angle is not moved up to the limit.
        EXPECT_TRUE(step->TurnSelectedAxis(-(c.limit - 2)));
        EXPECT_NEAR((step->*c.angle)(), start + c.limit - 2, 0.5) << step->CurrentRotAxis;
        EXPECT_FALSE(step->TurnSelectedAxis(-5));  // would pass the limit
        EXPECT_NEAR((step->*c.angle)(), start + c.limit - 2, 0.5) << step->CurrentRotAxis;
        if (c.toggle == step->Toggle_FlexoExt) {
            // The head rises by 0.001 for each degree of flexion. Its rest height is zero in this
            // scene, so the lift is the complete y value.
            EXPECT_NEAR(headBone->transform().localPosition().y, step->FlexoExtAngle() * 0.001f,
                        1e-6);
        }
        EXPECT_TRUE(step->TurnSelectedAxis(c.limit - 2));  // back within reach
        EXPECT_NEAR((step->*c.angle)(), start, 0.5);
        c.toggle->SetIsOn(false);
        EXPECT_TRUE(step->CurrentRotAxis.empty());
    }
}

TEST_F(Step03, AHeadAuthoredOffThePivotRisesFromWhereItSits) {
    const Vector3 rest{0, 0.03f, -0.068f};
    Build("Pterional", false, rest);
    ChoosePosition("Supine");
    EXPECT_EQ(headBone->transform().localPosition(), rest);
    step->Toggle_FlexoExt->SetIsOn(true);
    ASSERT_TRUE(step->TurnSelectedAxis(-10));
    // The lift is added to the rest height: about 10 degrees raises y from 0.03 to 0.04. Using the
    // lift alone would drop the head to 0.01.
    EXPECT_NEAR(headBone->transform().localPosition().y, rest.y + step->FlexoExtAngle() * 0.001f,
                1e-6);
    EXPECT_NEAR(headBone->transform().localPosition().z, rest.z, 1e-6);
    ChoosePosition("Semi-lateral right");  // a new position puts the head back
    EXPECT_LT((headBone->transform().localPosition() - rest).magnitude(), 1e-5f);
}

TEST_F(Step03, SelectingAnAxisShowsOnlyItsHandleAndProtractor) {
    Build("Pterional", false);
    ChoosePosition("Supine");
    EXPECT_FALSE(axisRotation->activeSelf());
    step->Toggle_FlexoExt->SetIsOn(true);
    EXPECT_EQ(step->CurrentRotAxis, "FlexoExt");
    EXPECT_TRUE(axisFlexoExt->activeSelf());
    EXPECT_FALSE(axisRotation->activeSelf());
    EXPECT_TRUE(protractorFlexoExt->GetComponent<MeshRenderer>()->enabled());
    // The protractor leaves its pivot for the scene root while its axis is selected and returns
    // when the selection moves on, as checked below for HP_FlexoExt.
    EXPECT_EQ(protractorFlexoExt->parent(), sceneRoot);  // stays still while the pivot turns
    step->Toggle_Tilt->SetIsOn(true);                    // the group switches FlexoExt off first
    EXPECT_EQ(step->CurrentRotAxis, "Tilt");
    EXPECT_FALSE(axisFlexoExt->activeSelf());
    EXPECT_EQ(protractorFlexoExt->parent(), hpFlexoExt);
    EXPECT_TRUE(step->Text_CurrentRotation->object().activeSelf());
}

TEST_F(Step03, PressingTheSelectedHandleGrabsItAndReleasingLetsGo) {
    Build("Pterional", false);
    SceneObject* camObject = CreateObject("Camera");
    camObject->tag = "MainCamera";
    auto* cam = camObject->AddComponent<Camera>();
    ChoosePosition("Supine");
    // The step casts its pointer ray through currentCamera, so the test puts its own camera there.
    step->currentCamera = cam;
    step->Toggle_Rotation->SetIsOn(true);
    Vector3 handle = axisRotation->transform().position();
    // Two units back along z from the handle places it straight ahead of the camera.
    camObject->transform().SetPosition(handle + Vector3{0, 0, -2});
    std::vector<int> states;
    Subscription s = step->OnChangeState.Subscribe([&](int v) { states.push_back(v); });

    Vector3 screenPoint = cam->WorldToScreenPoint(handle);
    auto& sim = Input::Simulator();
    sim.MoveMouse({screenPoint.x, screenPoint.y});
    sim.PressMouseButton(0);
    // Press and release get a frame each, so that the step sees them as separate events.
    Frames(1);
    EXPECT_TRUE(step->isRotating);
    sim.ReleaseMouseButton(0);
    Frames(1);
    EXPECT_FALSE(step->isRotating);
    // A grab reports state 1 and letting go reports state 2.
    EXPECT_EQ(states, (std::vector<int>{1, 2}));

    // A press on nothing grabs nothing.
    states.clear();
    sim.MoveMouse({1, 1});
    sim.PressMouseButton(0);
    Frames(1);
    EXPECT_FALSE(step->isRotating);
    sim.ReleaseMouseButton(0);
    Frames(1);
    // The release is reported even though nothing was held; the absence of a 1 is what shows that
    // no grab took place.
    EXPECT_EQ(states, (std::vector<int>{2}));
}

TEST_F(Step03, AClampWithoutItsClipAndAPositionMissingFromTheCatalogAreLoggedNotFatal) {
    DataService::Instance();
    // The list is changed before Build because the buttons are made at the start. Positions 0 and
    // 4 exist on the left, which accounts for the two names offered, and 42 ends up in the log.
    DataService::Instance().GetACraniotomy("Pterional")->AllowedPositions = {0, 4, 42};
    Build("Pterional", true);  // 42 would be a left-side position, but the catalog has none
    EXPECT_TRUE(log.Contains("42"));
    EXPECT_EQ(screen.Names().size(), 2u);
    // The clip goes after the start has succeeded, so both the body animation and Auto must
    // complete with no clip to follow the rotation.
    step->MayfieldAnim->RemoveClip("MayfieldClamp");
    ChoosePosition("Supine");
    step->Button_Auto->onClick.Raise();
    Seconds(1.1);
    EXPECT_TRUE(ContainerShown(step->Button_Next));
}

TEST_F(Step03, CraniotomyWithoutPositionsOffersNoneAndLogs) {
    DataService::Instance().GetACraniotomy("Pterional")->AllowedPositions.clear();
    Build("Pterional", false);
    EXPECT_TRUE(screen.offered.empty());
    // No button leads here, so the test passes a catalog position directly to see that the step
    // copes with a craniotomy that allows none.
    step->CallSetPosition(DataService::Instance().Positions[0].get());
    Seconds(1.1);
    EXPECT_TRUE(log.Contains("posizioni"));
}

}  // namespace

TEST_F(Step03, TheReadOutShowsTheSelectedAxisWithItsSignedTarget) {
    struct Case {
        const char* craniotomy;
        bool left;
        const char* position;
        const char* rotation;
        const char* flexion;
        const char* tilt;
    } cases[] = {
        // Pterional: head rotation (35, 20, 10) from supine; the flexion pivot turns the other way.
        {"Pterional", false, "Supine", "0° / target +35°", "0° / target -20°", "0° / target +10°"},
        {"Pterional", true, "Supine", "0° / target -35°", "0° / target -20°", "0° / target -10°"},
        // Measured from the chosen body position: 45 degrees past the target.
        {"Pterional", false, "Semi-lateral right", "0° / target -10°", "0° / target -20°",
         "0° / target +10°"},
        // Subtemporal (0, 0, 15) from its preferred lateral position: no turn left to make.
        {"Subtemporal", false, "Lateral right", "0° / target 0°", "0° / target 0°",
         "0° / target +15°"},
        {"Subtemporal", true, "Lateral left", "0° / target 0°", "0° / target 0°",
         "0° / target -15°"},
    };
    for (const Case& c : cases) {
        Fresh();
        Build(c.craniotomy, c.left);
        ChoosePosition(c.position);
        const std::string name = std::string(c.craniotomy) + (c.left ? " left " : " right ");
        // The toggles share a group, so switching one on releases the one before and the same
        // label is rewritten for the new axis.
        step->Toggle_Rotation->SetIsOn(true);
        EXPECT_EQ(step->Text_CurrentRotation->text(), c.rotation) << name << c.position;
        step->Toggle_FlexoExt->SetIsOn(true);
        EXPECT_EQ(step->Text_CurrentRotation->text(), c.flexion) << name << c.position;
        step->Toggle_Tilt->SetIsOn(true);
        EXPECT_EQ(step->Text_CurrentRotation->text(), c.tilt) << name << c.position;
    }
    // A turned axis reads its own angle, signed like its target, when selected again, not the
    // one dragged last.
    Fresh();
    Build("Pterional", false);
    ChoosePosition("Supine");
    step->Toggle_Tilt->SetIsOn(true);
    // An argument of -7 raises the tilt by 7. When tilt is selected again the target still reads
    // +10°, since it states the whole turn from the start and not the 3 degrees remaining.
    ASSERT_TRUE(step->TurnSelectedAxis(-7));
    step->Toggle_FlexoExt->SetIsOn(true);
    EXPECT_EQ(step->Text_CurrentRotation->text(), "0° / target -20°");
    step->Toggle_Tilt->SetIsOn(true);
    EXPECT_EQ(step->Text_CurrentRotation->text(), "+7° / target +10°");
}

// The real positioning scene driven as a user would: a drag along a handle's ring turns the head
// by the angle the pointer sweeps about the ring's centre on the screen, and the read-out stays
// beside its ring.
class Step03Driven : public AppTest {
  protected:
    // Describes one axis through pointers to members, so that the same drag test can run on
    // whichever step the scene has just loaded.
    struct Axis {
        const char* toggle;
        SceneObject* Step::*handle;
        SceneObject* Step::*pivot;
        Vector3 (Transform::*direction)() const;  // the pivot's turning axis in the world
        float (Step::*angle)() const;
    };
    // Loads the scene, chooses Supine and selects the axis, with pauses long enough for the start
    // and the body animation. The session is filled first because the loaded step reads it. EXPECT
    // is used since a gtest ASSERT cannot stand in a function that returns a value; the caller
    // checks the pointer.
    Step* Positioned(const Axis& axis, bool left) {
        auto& data = DataService::Instance();
        UseCraniotomy("Pterional");
        SetSide(left);
        data.currentSession.Roi = data.Rois.front().get();
        EXPECT_EQ(RunScript("load NS_Craniotomies_Step03\nseconds 1.5\nclick-label Supine\n"
                            "seconds 1.2\ntoggle " +
                            std::string(axis.toggle) + " on\nframes 2\n"),
                  0)
            << scriptErrors;
        return FindObjectOfType<Step>();
    }
    // A point of the handle that the camera sees first and no panel covers, from which a sweep
    // of `degrees` about `centre` on the screen stays in the free part of the view too.
    static std::optional<Vector3> GrabPoint(Step* step, const Axis& axis, Vector2 centre,
                                            float degrees) {
        Camera* camera = step->currentCamera;
        SceneObject* handle = step->*axis.handle;
        auto* ring = handle->GetComponent<MeshCollider>();
        // The vertices are in the handle's own space, so they are taken to the world and then to
        // the screen before being judged.
        for (Vector3 v : ring->vertices()) {
            const Vector3 world = handle->transform().TransformPoint(v);
            const Vector3 p = camera->WorldToScreenPoint(world);
            const Vector2 end = SweptEnd({p.x, p.y}, centre, degrees);
            if (p.z <= 0 || !Free({p.x, p.y}) || !Free(end)) continue;
            // Near the centre a small pointer error becomes a large angle. At 60 pixels, one pixel
            // is about 0.95 degrees, still under the tolerance of 1.5 used for the turn.
            if ((Vector2{p.x, p.y} - centre).magnitude() < 60) continue;
            RaycastHit hit;
            // The first thing the ray meets must be this ring; otherwise the press would land on
            // whatever lies in front of it.
            if (!Physics::Raycast(camera->ScreenPointToRay(p), hit, 1000) || hit.collider != ring)
                continue;
            return world;
        }
        return std::nullopt;
    }
    // Accepts a screen point inside the central part of the view that has no interface element
    // under it, as a press there would go to the panel and not to the ring.
    static bool Free(Vector2 p) {
        return p.x > 300 && p.x < 880 && p.y > 160 && p.y < 620 &&
               !EventSystem::current().Raycast(p);
    }
    // Rotates the start point about the centre, counter-clockwise for positive degrees. A start
    // 100 pixels to the right of the centre swept by 30 degrees ends 86.6 to the right and 50 up.
    static Vector2 SweptEnd(Vector2 from, Vector2 centre, float degrees) {
        const float a = degrees * Mathf::Deg2Rad;
        const Vector2 r = from - centre;
        return centre + Vector2{r.x * std::cos(a) - r.y * std::sin(a),
                                r.x * std::sin(a) + r.y * std::cos(a)};
    }
    static Vector2 Screen(Camera* camera, Vector3 world) {
        const Vector3 p = camera->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    static float ScreenAngle(Vector2 a, Vector2 b) {  // counter-clockwise from a to b
        // The cross product over the dot product gives a signed angle between -180 and 180: from
        // (1, 0) to (0, 1) it is atan2(1, 0), or 90 degrees.
        return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y) * Mathf::Rad2Deg;
    }
};

TEST_F(Step03Driven, ADragAlongARingTurnsTheHeadByTheAngleItSweepsAndTheReadOutFollows) {
    const Axis rotation{"Toggle_Rotation", &Step::Axis_Rotation, &Step::HP_Rotation,
                        &Transform::forward, &Step::RotationAngle};
    const Axis flexion{"Toggle_FlexoExt", &Step::Axis_FlexoExt, &Step::HP_FlexoExt,
                       &Transform::right, &Step::FlexoExtAngle};
    const Axis tilt{"Toggle_Tilt", &Step::Axis_Tilt, &Step::HP_Tilt, &Transform::up,
                    &Step::TiltAngle};
    struct Case {
        const Axis* axis;
        bool left;    // the left side is seen from the patient's left
        // For a given axis and side the positive sweep comes before the negative one, because the
        // negative case is compared with the turn recorded by the positive.
        float sweep;  // degrees on the screen, counter-clockwise positive; within the limit
    } cases[] = {{&rotation, false, 30}, {&rotation, false, -30}, {&flexion, false, 20},
                 {&flexion, false, -20}, {&tilt, false, 12},      {&tilt, false, -12},
                 {&rotation, true, 30},  {&rotation, true, -30},  {&flexion, true, 20},
                 {&flexion, true, -20}};
    float turnOfPositiveSweep[6] = {};
    for (const Case& c : cases) {
        // Two slots for each axis, with the side as the low part: flexion on the left is 1 * 2 + 1
        // = 3.
        const int index = (c.axis == &rotation ? 0 : c.axis == &flexion ? 1 : 2) * 2 + c.left;
        const std::string name =
            std::string(c.axis->toggle) + (c.left ? " left " : " right ") + std::to_string(c.sweep);
        Step* step = Positioned(*c.axis, c.left);
        ASSERT_NE(step, nullptr);
        Camera* camera = step->currentCamera;
        Transform& pivot = (step->*c.axis->pivot)->transform();
        const Vector3 axis = (pivot.*c.axis->direction)();
        // The centre of the turn on the screen: where the axis passes through the plane of the
        // grabbed point's circle. The pivot's origin is on the axis; try the ring's own plane.
        const Vector3 ringCentre = (step->*c.axis->handle)->transform().position();
        // Projects the ring's centre onto the turning axis, which must have unit length. With the
        // pivot at the origin, axis (0, 0, 1) and a ring at (1, 2, 3), the result is (0, 0, 3).
        const Vector3 centreWorld =
            pivot.position() + axis * Vector3::Dot(ringCentre - pivot.position(), axis);
        const Vector2 centre = Screen(camera, centreWorld);
        std::optional<Vector3> grab = GrabPoint(step, *c.axis, centre, c.sweep);
        ASSERT_TRUE(grab.has_value()) << name << ": no free point of the ring";
        const Vector2 from = Screen(camera, *grab), to = SweptEnd(from, centre, c.sweep);
        // Kept in the pivot's own space, the grabbed point moves with the pivot, so transforming
        // it back after the drag tells where the turn has carried it.
        const Vector3 grabInPivot = pivot.InverseTransformPoint(*grab);
        auto* label = step->Text_CurrentRotation->object().GetComponent<RectTransform>();
        const Vector2 labelBefore = label->screenCenter();
        const float before = (step->*c.axis->angle)();

        ASSERT_EQ(RunScript("drag " + std::to_string(from.x) + " " + std::to_string(from.y) + " " +
                            std::to_string(to.x) + " " + std::to_string(to.y) + " 0.5\nframes 2\n"),
                  0)
            << scriptErrors;

        // DeltaAngle takes the short way round, so a turn that crosses the half turn does not show
        // up as nearly 360 degrees.
        const float turned = Mathf::DeltaAngle(before, (step->*c.axis->angle)());
        EXPECT_NEAR(std::fabs(turned), std::fabs(c.sweep), 1.5f) << name;
        if (c.sweep > 0) {
            turnOfPositiveSweep[index] = turned;
        } else {
            // Opposite sweeps must turn the head in opposite directions, so the product is
            // negative. A turn of zero in either case fails as well.
            EXPECT_LT(turned * turnOfPositiveSweep[index], 0) << name << ": same way round";
        }
        // Seen across its face, the ring goes round the way the pointer went.
        if (std::fabs(Vector3::Dot(axis, camera->transform().forward())) > 0.5f) {
            const Vector2 moved = Screen(camera, pivot.TransformPoint(grabInPivot));
            EXPECT_GT(ScreenAngle(from - centre, moved - centre) * c.sweep, 0) << name;
        }
        // The read-out names the new angle and stands just outside its ring.
        const int whole = static_cast<int>(std::lround(turned));
        const std::string reading =
            (whole > 0 ? "+" : "-") + std::to_string(std::abs(whole)) + "° / target";
        // Searching at position 0 alone makes this a test of the beginning of the text; the target
        // that follows is left to the read-out test.
        EXPECT_EQ(step->Text_CurrentRotation->text().rfind(reading, 0), 0u)
            << name << ": " << step->Text_CurrentRotation->text();
        const Vector2 labelAt = label->screenCenter();
        const Rect labelRect = label->screenRect();
        float nearest = 1e9f;
        SceneObject* handle = step->*c.axis->handle;
        for (Vector3 v : handle->GetComponent<MeshCollider>()->vertices())
            nearest = std::min(
                nearest,
                (Screen(camera, handle->transform().TransformPoint(v)) - labelAt).magnitude());
        // The allowed distance from the label's centre to the closest ring vertex is half the
        // label's diagonal plus 30 pixels. For a label of 80 by 60 that is 50 + 30 = 80.
        EXPECT_LT(nearest, 0.5f * Vector2(labelRect.width, labelRect.height).magnitude() + 30)
            << name;
        if (c.axis == &flexion) {
            // A label that stayed put could still happen to be near the ring, so for flexion the
            // test also asks for a shift of more than 5 pixels.
            EXPECT_GT((labelAt - labelBefore).magnitude(), 5) << name << ": the label moved";
        }
    }
}
