// Craniotomy selection: the buttons offered, what a choice shows on the head, the left-side
// mirror with its camera yaw (upright and upside down), the see-through skin and Next.
#include <gtest/gtest.h>

#include "modules/craniotomy/ns_craniotomies_step01.h"
#include "tests/modules/craniotomy_step_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Builds a small head scene by object name, wires one step to it by hand, and drives that step
// through its toggles, its Next button and direct calls. A choice goes from the recorded button
// offers through the session into SetCraniotomy, and the results are read back from renderers,
// active flags, texts and recorded camera turns. The catalog and the session side are shared state
// reached through DataService::Instance(). Records or a side that the step must see as it starts
// are set before the first frame.
class Step01 : public EngineTest {
  protected:
    void SetUp() override {
        DataService::Instance();  // the real catalog
        // The head hangs under a rig because turning it upside down moves and rotates the parent,
        // while the left-side mirror scales the head itself.
        SceneObject* rig = CreateObject("HeadRig");
        head = CreateObject("HeadModel", rig);
        for (const char* bone : {"Frontal", "Parietal_L", "Parietal_R", "Temporal_R", "Occipital"})
            MeshChild(head, bone);
        flaps = CreateObject("CraniotomiesModel");
        areas = CreateObject("CraniotomyAreas");
        // One flap and one area for each record in the catalog at this moment. A record added
        // later by a test has neither unless the test creates them.
        for (const auto& c : DataService::Instance().Craniotomies) {
            CreateObject("CR_" + Key(c->name), flaps);
            MeshChild(areas, "Hole_" + Key(c->name));
        }
        patient = MeshChild(nullptr, "PatientModel");
        mask = CreateObject("PatientHeadMask");
        camDummy = CreateObject("CamDummy");

        step = CreateObject("Step01")->AddComponent<NS_Craniotomies_Step01>();
        step->flow = {"NS_Craniotomies_Step02", ""};
        step->CamDummy = camDummy;
        step->HeadModel = head;
        step->CraniotomiesModel = flaps;
        step->CraniotomyAreas = areas;
        step->PatientModel = patient;
        step->PatientHeadMask = mask;
        step->SkinMaterial = std::make_shared<Material>("Skin");
        step->GhostMaterial = std::make_shared<Material>("Ghost");
        step->Button_Next = Widget<Button>("Button_Next");
        step->Toggle_Ghost = Widget<Toggle>("Toggle_Ghost");
        step->Toggle_LeftRight = Widget<Toggle>("Toggle_LeftRight");
        step->Toggle_UpDown = Widget<Toggle>("Toggle_UpDown");
        step->CraniotomyDescriptionText = Widget<Text>("CraniotomyDescriptionText");
        step->FpsText = Widget<Text>("FpsText");
        // Both listeners must subscribe before the first frame: the step offers its buttons as it
        // starts, and Press finds only records that were collected.
        screen.Listen(step);
        camera.Listen(step);
    }

    // Press runs first, so the session already holds the record when the step receives it. A name
    // that was never offered records a test failure and yields null.
    void Choose(const std::string& name) { step->SetCraniotomy(screen.Press(name)); }

    SceneObject *head = nullptr, *flaps = nullptr, *areas = nullptr, *patient = nullptr,
                *mask = nullptr, *camDummy = nullptr;
    NS_Craniotomies_Step01* step = nullptr;
    ModuleScreenStandIn screen;
    CameraRotations camera;
};

TEST_F(Step01, OffersEveryCraniotomyButTranssphenoidalInCatalogOrderAndHidesNextUntilAChoice) {
    Frames(1);
    std::vector<std::string> expected;
    for (const auto& c : DataService::Instance().Craniotomies)
        if (c->name != "Transsphenoidal") expected.push_back(c->name);
    // Exactly one record must have been left out. Without this check the comparison below would
    // also pass on a catalog that has no Transsphenoidal at all.
    ASSERT_EQ(expected.size() + 1, DataService::Instance().Craniotomies.size())
        << "the catalog has Transsphenoidal";
    EXPECT_EQ(screen.Names(), expected);
    // The step's own list still holds the full catalog; only the button is withheld.
    EXPECT_EQ(step->craniotomiesList.size(), DataService::Instance().Craniotomies.size());
    EXPECT_FALSE(ContainerShown(step->Button_Next));
    for (const auto& child : flaps->children()) EXPECT_FALSE(child->activeSelf()) << child->name();
    for (const auto& child : areas->children())
        EXPECT_FALSE(RendererOn(child.get())) << child->name();
    EXPECT_TRUE(step->Toggle_Ghost->isOn());
    engine->Step(0.02);  // a 50 Hz frame
    EXPECT_EQ(step->FpsText->text(), "FPS: 50");
}

TEST_F(Step01, AChoiceShowsItsTextFlapSkinAreaAndBonesAndAnotherChoiceRestoresTheBones) {
    Frames(1);
    auto& data = DataService::Instance();
    auto* pterional = data.GetACraniotomy("Pterional");
    // The hidden bones are set here so that the expectations don't depend on what the catalog
    // lists for this craniotomy.
    pterional->BonesToHide = {"Frontal", "Temporal_R"};
    Choose("Pterional");
    EXPECT_EQ(step->CraniotomyDescriptionText->text(),
              "<b>\nDescription</b>\n" + pterional->description + "\n\n<b>Positioning </b>\n" +
                  pterional->positioning + "\n");
    EXPECT_TRUE(flaps->FindChild("CR_Pterional")->activeSelf());
    EXPECT_FALSE(flaps->FindChild("CR_Supraorbital")->activeSelf());
    EXPECT_TRUE(RendererOn(areas->FindChild("Hole_Pterional")));
    EXPECT_FALSE(RendererOn(head->FindChild("Frontal")));
    EXPECT_FALSE(RendererOn(head->FindChild("Temporal_R")));
    EXPECT_TRUE(RendererOn(head->FindChild("Occipital")));
    EXPECT_TRUE(ContainerShown(step->Button_Next));

    // Occipital stayed visible under the first choice, so the second choice has to bring Frontal
    // back and hide a different bone.
    data.GetACraniotomy("Retrosigmoid")->BonesToHide = {"Occipital"};
    Choose("Retrosigmoid");
    EXPECT_FALSE(flaps->FindChild("CR_Pterional")->activeSelf());
    EXPECT_TRUE(flaps->FindChild("CR_Retrosigmoid")->activeSelf());
    EXPECT_FALSE(RendererOn(areas->FindChild("Hole_Pterional")));
    EXPECT_TRUE(RendererOn(head->FindChild("Frontal")));
    EXPECT_FALSE(RendererOn(head->FindChild("Occipital")));

    std::string next;
    Subscription s = step->OnChangeScene.Subscribe([&](const std::string& n) { next = n; });
    step->Button_Next->onClick.Raise();
    EXPECT_EQ(next, "NS_Craniotomies_Step02");
}

TEST_F(Step01, ANameWithBlanksFindsItsObjectsByTheKeyWithoutBlanks) {
    ASSERT_NE(DataService::Instance().GetACraniotomy("Mini Pterional"), nullptr);
    // Two blanks in the name: a key that dropped only the first would look for "ExtendedMiddle
    // Fossa" and find nothing.
    AddCraniotomy("Extended Middle Fossa");
    CreateObject("CR_ExtendedMiddleFossa", flaps);
    MeshChild(areas, "Hole_ExtendedMiddleFossa");
    Frames(1);
    Choose("Mini Pterional");
    EXPECT_TRUE(flaps->FindChild("CR_MiniPterional")->activeSelf());
    EXPECT_TRUE(RendererOn(areas->FindChild("Hole_MiniPterional")));
    Choose("Extended Middle Fossa");
    EXPECT_FALSE(flaps->FindChild("CR_MiniPterional")->activeSelf());
    EXPECT_TRUE(flaps->FindChild("CR_ExtendedMiddleFossa")->activeSelf());
    EXPECT_TRUE(RendererOn(areas->FindChild("Hole_ExtendedMiddleFossa")));
}

TEST_F(Step01, ACraniotomyWithoutItsObjectsShowsNoFlapOrAreaAndStillOffersNext) {
    // Added after SetUp created the flaps and areas, so neither CR_Keyhole nor Hole_Keyhole
    // exists. The missing flap must end up in the log and not block the choice.
    AddCraniotomy("Keyhole");
    Frames(1);
    Choose("Keyhole");
    for (const auto& child : flaps->children()) EXPECT_FALSE(child->activeSelf());
    for (const auto& child : areas->children()) EXPECT_FALSE(RendererOn(child.get()));
    EXPECT_TRUE(ContainerShown(step->Button_Next));
    EXPECT_TRUE(log.Contains("CR_Keyhole"));
}

TEST_F(Step01, CameraTurnsToTheCraniotomySideAndTheUpsideDownHeadFlipsIt) {
    Frames(1);
    const float offset = DataService::Instance().GetACraniotomy("Pterional")->cameraRotationOffset;
    // With an offset of 0 the positive and negative expectations would be equal and the four cases
    // would prove nothing.
    ASSERT_NE(offset, 0);
    // Left side and upside down each flip the sign, so together they cancel out.
    struct Case {
        bool left, upsideDown;
        float y;
    } cases[] = {{false, false, offset},
                 {true, false, -offset},
                 {false, true, -offset},
                 {true, true, offset}};
    for (const Case& c : cases) {
        SetSide(c.left);
        // Set without notifying, because the toggle's own handler also sends a camera turn and
        // exactly one call is expected from the choice.
        step->Toggle_UpDown->SetIsOnWithoutNotify(c.upsideDown);
        camera.calls.clear();
        Choose("Pterional");
        ASSERT_EQ(camera.calls.size(), 1u);
        EXPECT_EQ(camera.calls[0].rotation, (Vector3{0, c.y, 0})) << c.left << c.upsideDown;
        EXPECT_FLOAT_EQ(camera.calls[0].duration, 0.7f);
        EXPECT_FLOAT_EQ(camera.calls[0].delay, 0);
    }
}

TEST_F(Step01, SideChangeMirrorsTheHeadAndSendsTheMirroredYawUprightAndUpsideDown) {
    Frames(1);
    // The result keeps only the size of the yaw; its sign is negative when exactly one of left and
    // upside down holds. A yaw of 300 is -60, so its size is 60: left alone gives -60, left and
    // upside down gives 60.
    struct Case {
        float camYaw;
        bool upsideDown, left;
        float expected;
    } cases[] = {
        {60, false, false, 60}, {60, false, true, -60},  {60, true, false, -60},
        {60, true, true, 60},   {300, false, false, 60}, {300, false, true, -60},
        {300, true, true, 60},
    };
    for (const Case& c : cases) {
        camDummy->transform().SetEulerAngles({20, c.camYaw, 0});
        step->Toggle_UpDown->SetIsOnWithoutNotify(c.upsideDown);
        camera.calls.clear();
        step->SwitchLeftRight(c.left);
        ASSERT_EQ(camera.calls.size(), 1u);
        EXPECT_NEAR(camera.calls[0].rotation.y, c.expected, 1e-3)
            << c.camYaw << c.upsideDown << c.left;
        // The pitch passes through unchanged; only the yaw is mirrored.
        EXPECT_NEAR(camera.calls[0].rotation.x, 20, 1e-3);
        EXPECT_FLOAT_EQ(camera.calls[0].duration, 1);
        // The mirror follows the side alone, not the upside-down state. Head, flaps and areas must
        // share it, or the opening would no longer match the head.
        Vector3 scale = c.left ? Vector3{-1, 1, 1} : Vector3{1, 1, 1};
        for (SceneObject* o : {head, flaps, areas})
            EXPECT_EQ(o->transform().localScale(), scale) << o->name();
        EXPECT_EQ(DataService::Instance().currentSession.currentCraniotomySide,
                  c.left ? Session::CraniotomySide::Left : Session::CraniotomySide::Right);
    }
}

TEST_F(Step01, LeftToggleAndThenUpsideDownKeepTheMirrorAndFlipTheYawAgain) {
    // Starting on the right makes switching the left toggle on a real change, since the step sets
    // that toggle from the session side at start.
    SetSide(false);
    Frames(1);
    camDummy->transform().SetEulerAngles({0, 45, 0});
    step->Toggle_LeftRight->SetIsOn(true);
    ASSERT_FALSE(camera.calls.empty());
    EXPECT_NEAR(camera.calls.back().rotation.y, -45, 1e-3);
    EXPECT_EQ(head->transform().localScale(), (Vector3{-1, 1, 1}));

    // The listener only records turns, so the dummy is placed by hand. The -45 sent above reads as
    // 315, and upside down on the left side turns it back to +45.
    camDummy->transform().SetEulerAngles({0, 315, 0});  // where the camera went
    step->Toggle_UpDown->SetIsOn(true);
    EXPECT_NEAR(camera.calls.back().rotation.y, 45, 1e-3);
    EXPECT_EQ(head->transform().localScale(), (Vector3{-1, 1, 1}));
    // Gives the turn time to finish before the rig's final pose is read.
    Seconds(1.6);
    Transform& rig = head->parent()->transform();
    EXPECT_NEAR(rig.localPosition().y, 0.18f, 1e-4);
    EXPECT_LT(Quaternion::Angle(rig.localRotation(), Quaternion::Euler(180, 0, 0)), 0.1f);

    step->Toggle_UpDown->SetIsOn(false);
    Seconds(1.6);
    EXPECT_NEAR(rig.localPosition().y, 0.1f, 1e-4);
    EXPECT_LT(Quaternion::Angle(rig.localRotation(), Quaternion::Euler(0, 180, 0)), 0.1f);
}

TEST_F(Step01, StartFollowsTheSessionSide) {
    // Must come before the first frame, because the step reads the side as it starts.
    SetSide(true);
    Frames(1);
    EXPECT_TRUE(step->Toggle_LeftRight->isOn());
    EXPECT_EQ(head->transform().localScale(), (Vector3{-1, 1, 1}));
}

TEST_F(Step01, SeeThroughSkinHidesTheAreasAndMaskAndBringsBackTheChosenAreaOnly) {
    Frames(1);
    Choose("Supraorbital");
    step->Toggle_Ghost->SetIsOn(true);
    EXPECT_EQ(patient->GetComponent<MeshRenderer>()->sharedMaterial(), step->GhostMaterial);
    // The areas vanish through their parent's active flag, whereas the chosen area is marked by
    // its own renderer. That lets the choice survive while the skin is see-through.
    EXPECT_FALSE(areas->activeSelf());
    EXPECT_FALSE(mask->activeSelf());
    step->Toggle_Ghost->SetIsOn(false);
    EXPECT_EQ(patient->GetComponent<MeshRenderer>()->sharedMaterial(), step->SkinMaterial);
    EXPECT_TRUE(areas->activeSelf());
    EXPECT_TRUE(mask->activeSelf());
    // Checks each area both ways: the chosen one is on again and the others have stayed off.
    for (const auto& child : areas->children())
        EXPECT_EQ(RendererOn(child.get()), child->name() == "Hole_Supraorbital") << child->name();
}

}  // namespace
