// Region of interest: the regions offered (catalog order, by ID), the prefix cut off the region
// objects, the marker and panel of a choice, mirroring and the camera yaw.
#include <gtest/gtest.h>

#include "modules/craniotomy/ns_craniotomies_step02.h"
#include "tests/modules/craniotomy_step_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

class Step02 : public EngineTest {
  protected:
    void SetUp() override {
        DataService::Instance();
        UseCraniotomy("Pterional");
        SceneObject* rig = CreateObject("HeadRig");
        head = CreateObject("HeadModel", rig);
        MeshChild(head, "Frontal");
        MeshChild(head, "Occipital");
        flaps = CreateObject("CraniotomiesModel");
        CreateObject("CR_Pterional", flaps);
        CreateObject("CR_Retrosigmoid", flaps);
        rois = CreateObject("ROIsModel");
        int i = 0;
        // The number in an object's name is its place in the list, not the region's ID: the first
        // becomes ROI_000_ plus its name, the second ROI_001_. The buffer of 16 has room for the
        // eight characters of a three-digit prefix and the closing null.
        for (const auto& r : DataService::Instance().Rois) {
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "ROI_%03d_", i++);
            CreateObject(prefix + r->name, rois);
        }
        transparent = CreateObject("TransparentModels");
        indicator = CreateObject("SelectedROI3DIndicator");
        camDummy = CreateObject("CamDummy");

        step = CreateObject("Step02")->AddComponent<NS_Craniotomies_Step02>();
        // The first name is the scene for Next and the second the one for Previous.
        step->flow = {"NS_Craniotomies_Step03", "NS_Craniotomies_Step01"};
        step->HeadModel = head;
        step->ROIsModel = rois;
        step->CraniotomiesModel = flaps;
        step->TransparentModels = transparent;
        step->SelectedROI3DIndicator = indicator;
        step->CamDummy = camDummy;
        step->Button_Previous = Widget<Button>("Button_Previous");
        step->Button_Next = Widget<Button>("Button_Next");
        step->Toggle_Ghost = Widget<Toggle>("Toggle_Ghost");
        step->Toggle_LeftRight = Widget<Toggle>("Toggle_LeftRight");
        step->Toggle_UpDown = Widget<Toggle>("Toggle_UpDown");
        step->Text_PrevSelCR = Widget<Text>("Text_PrevSelCR");
        step->Text_ROIDescription = Widget<Text>("Text_ROIDescription");
        // Both recorders are attached before a frame has run, so they also catch what the step
        // sends while it starts.
        screen.Listen(step);
        camera.Listen(step);
    }

    SceneObject *head = nullptr, *flaps = nullptr, *rois = nullptr, *transparent = nullptr,
                *indicator = nullptr, *camDummy = nullptr;
    NS_Craniotomies_Step02* step = nullptr;
    ModuleScreenStandIn screen;
    CameraRotations camera;
};

TEST_F(Step02, OffersTheAllowedRegionsInCatalogOrderWhateverTheAllowedOrder) {
    auto* pterional = DataService::Instance().GetACraniotomy("Pterional");
    // The IDs are deliberately unsorted. The expected list is built by walking the catalog, so
    // offering 10 first would fail.
    pterional->AllowedRois = {10, 5, 2, 8};
    Frames(1);
    std::vector<std::string> expected;
    for (const auto& r : DataService::Instance().Rois)
        if (r->ID == 2 || r->ID == 5 || r->ID == 8 || r->ID == 10) expected.push_back(r->name);
    EXPECT_EQ(screen.Names(), expected);
    // The step's own list keeps the whole catalog; the allowed IDs narrow down what is offered,
    // not what is held.
    EXPECT_EQ(step->roiList.size(), DataService::Instance().Rois.size());
    EXPECT_EQ(step->Text_PrevSelCR->text(), "Pterional");
    EXPECT_TRUE(flaps->FindChild("CR_Pterional")->activeSelf());
    EXPECT_FALSE(flaps->FindChild("CR_Retrosigmoid")->activeSelf());
    EXPECT_FALSE(ContainerShown(step->Button_Next));
    EXPECT_FALSE(indicator->activeSelf());
}

TEST_F(Step02, RegionsAreMatchedByIdNotByListPosition) {
    auto& data = DataService::Instance();
    // A region whose ID differs from its place in the list.
    auto extra = std::make_unique<Roi>();
    extra->genre = DataType::Genre::Roi;
    extra->ID = 42;
    extra->name = "Petrous Apex";
    // Inserting at the front moves the other regions up one place, so ID 0 now sits at index 1. A
    // lookup by position would return Petrous Apex for 0 and miss the region the test expects
    // second.
    data.Rois.insert(data.Rois.begin(), std::move(extra));
    data.GetACraniotomy("Pterional")->AllowedRois = {42, 0};
    Frames(1);
    EXPECT_EQ(screen.Names(), (std::vector<std::string>{"Petrous Apex", data.Rois[1]->name}));
}

TEST_F(Step02, NoAllowedRegionsOffersNoButtonAndKeepsNextHidden) {
    DataService::Instance().GetACraniotomy("Pterional")->AllowedRois.clear();
    Frames(1);
    EXPECT_TRUE(screen.offered.empty());
    EXPECT_FALSE(ContainerShown(step->Button_Next));
}

TEST_F(Step02, PrefixIsCutAndAChoicePutsTheMarkerOnItsRegionWithThePanel) {
    auto& data = DataService::Instance();
    auto region = std::make_unique<Roi>();
    region->genre = DataType::Genre::Roi;
    region->ID = 77;
    region->name = "Sylvian_Deep";  // the button shows "Sylvian"; the object keeps the full name
    region->fullName = "Deep sylvian fissure";
    region->Anatomy = "M1";
    region->Pathologies = "MCA aneurysm";
    region->Approaches = "Transsylvian";
    // The catalog owns the region from here and the local pointer is empty, so the test reaches it
    // through back().
    data.Rois.push_back(std::move(region));
    // The number 099 need not match the list index, and the name has an underscore of its own. The
    // cut must therefore stop after the second underscore: cutting at the last one would leave
    // "Deep", and the marker would find no object.
    CreateObject("ROI_099_Sylvian_Deep", rois);
    data.GetACraniotomy("Pterional")->AllowedRois = {77};
    Frames(1);
    for (const auto& child : rois->children())
        EXPECT_NE(child->name().rfind("ROI_", 0), 0u) << child->name();
    ASSERT_EQ(screen.Names(), std::vector<std::string>{"Sylvian_Deep"});

    step->SetROI(screen.Press("Sylvian_Deep"));
    EXPECT_EQ(step->currentRoi, data.Rois.back().get());
    EXPECT_EQ(step->Text_ROIDescription->text(),
              "<b>\nDeep sylvian fissure</b>\n\n<b>Anatomy</b>\nM1\n\n<b>Pathologies</b>\nMCA "
              "aneurysm\n\n"
              "<b>Approaches</b>\nTranssylvian\n");
    EXPECT_TRUE(indicator->activeSelf());
    ASSERT_NE(indicator->parent(), nullptr);
    EXPECT_EQ(indicator->parent()->name(), "Sylvian_Deep");
    // A zero local position proves that the marker sits on the region's origin and has not kept an
    // offset from its former place.
    EXPECT_EQ(indicator->transform().localPosition(), (Vector3{0, 0, 0}));
    EXPECT_TRUE(ContainerShown(step->Button_Next));

    std::vector<std::string> scenes;
    Subscription s =
        step->OnChangeScene.Subscribe([&](const std::string& n) { scenes.push_back(n); });
    step->Button_Previous->onClick.Raise();
    step->Button_Next->onClick.Raise();
    EXPECT_EQ(scenes,
              (std::vector<std::string>{"NS_Craniotomies_Step01", "NS_Craniotomies_Step03"}));
}

TEST_F(Step02, ARegionWithoutItsObjectKeepsTheMarkerHiddenAndLogsIt) {
    auto& data = DataService::Instance();
    data.GetACraniotomy("Pterional")->AllowedRois = {data.Rois[0]->ID};
    // The children were created in catalog order, so the front one belongs to Rois[0]. The region
    // stays in the catalog and is still offered; it just has no object to carry the marker.
    Destroy(rois->children().front().get());
    Frames(1);
    step->SetROI(screen.Press(data.Rois[0]->name));
    EXPECT_FALSE(indicator->activeSelf());
    EXPECT_TRUE(log.Contains(data.Rois[0]->name));
}

TEST_F(Step02, CameraFacesTheSideIgnoringUpsideDownAndSideChangesMirrorTheRegionsToo) {
    const float offset = DataService::Instance().GetACraniotomy("Pterional")->cameraRotationOffset;
    // The side is set before the first frame because the step's opening camera move and mirroring
    // depend on it. Left turns the yaw to minus the offset and flips the models with an x scale of
    // -1.
    SetSide(true);
    Frames(1);
    ASSERT_FALSE(camera.calls.empty());
    EXPECT_EQ(camera.calls.back().rotation, (Vector3{0, -offset, 0}));
    EXPECT_FLOAT_EQ(camera.calls.back().duration, 0.7f);
    EXPECT_EQ(rois->transform().localScale(), (Vector3{-1, 1, 1}));

    // Setting the toggle without notifying keeps its handler out of the way, so the direct
    // OnCameraRot call is what gets tested. On the left the yaw remains -offset.
    step->Toggle_UpDown->SetIsOnWithoutNotify(true);
    step->OnCameraRot();
    EXPECT_EQ(camera.calls.back().rotation, (Vector3{0, -offset, 0}));

    // With the toggle still on, the right side takes its yaw from CamDummy with the sign turned,
    // so 30 gives -30 whatever the craniotomy's offset is.
    camDummy->transform().SetEulerAngles({0, 30, 0});
    step->SwitchLeftRight(false);
    EXPECT_NEAR(camera.calls.back().rotation.y, -30, 1e-3);  // right side upside down
    for (SceneObject* o : {head, flaps, rois})
        EXPECT_EQ(o->transform().localScale(), (Vector3{1, 1, 1}));
}

TEST_F(Step02, NoCraniotomyInTheSessionOffersNothingAndLogs) {
    // Cleared before the first frame, so the step starts without a craniotomy; the second frame
    // checks that it also keeps running in that state.
    DataService::Instance().currentSession.Craniotomy = nullptr;
    Frames(2);
    EXPECT_TRUE(screen.offered.empty());
    EXPECT_EQ(step->Text_PrevSelCR->text(), "");
    EXPECT_TRUE(camera.calls.empty());
    EXPECT_TRUE(log.Contains("NS_Craniotomies_Step02"));
}

TEST_F(Step02, SeeThroughShowsOnlyTheTransparentModels) {
    Frames(1);
    // SetIsOn, unlike the variant without notification, runs the toggle's handler, which is what
    // swaps the models.
    step->Toggle_Ghost->SetIsOn(true);
    EXPECT_FALSE(head->activeSelf());
    EXPECT_FALSE(flaps->activeSelf());
    EXPECT_TRUE(transparent->activeSelf());
    step->Toggle_Ghost->SetIsOn(false);
    EXPECT_TRUE(head->activeSelf());
    EXPECT_TRUE(flaps->activeSelf());
    EXPECT_FALSE(transparent->activeSelf());
}

}  // namespace
