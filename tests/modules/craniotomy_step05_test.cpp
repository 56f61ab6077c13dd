// Step 5: the opened field frozen at the closing boundary, the regions the craniotomy reaches, the
// legend with the chosen region in orange, the clamped microscope zoom.
#include "modules/craniotomy/ns_craniotomies_step05.h"

#include "engine/render/camera.h"
#include "modules/craniotomy/mesh_deform_morph.h"
#include "tests/modules/craniotomy_b_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Fixture with a small region catalog and the objects the step works on. Its members are public
// because the damage functions of the incomplete cases reach them from outside the class.
class Step05Test : public OperationFieldTest {
  public:
    Step05Test() {
        AddRoi(900, "Sylvian_Fissure", "Sylvian fissure and insula");
        AddRoi(901, "Insula_Label", "Insular cortex");
        AddRoi(902, "Far_Away", "Not reached by this craniotomy");
        // Three kinds of region: 900 is reached as a region, 901 only as a label, and 902 is in
        // neither list.
        craniotomy->AllowedRois = {900};
        craniotomy->AllowedLabels = {901};
        // Counted from the end because the catalog may already hold other regions; the third from
        // last is Sylvian_Fissure. The catalog owns the record and the session only points to it.
        data->currentSession.Roi = data->Rois[data->Rois.size() - 3].get();

        ROIsModel = CreateObject("ROIsModel", HeadRoot);
        // The numbered prefix is part of the object names only; catalog names lack it, so the step
        // has to cut it before it can match them.
        for (const char* n : {"ROI_000_Sylvian_Fissure", "ROI_001_Insula_Label", "ROI_002_Far_Away",
                              "ROI_003_NotInCatalog"})
            CreateObject(n, ROIsModel);
        indicator = CreateObject("SelectedROI3DIndicator");
        cameraDummy = CreateObject("CamDummy");
        microscope = CreateObject("MicroscopeCamera")->AddComponent<Camera>();
        zoom = CreateObject("ZoomSlider")->AddComponent<Slider>();
        zoom->SetMinValue(50);
        zoom->SetMaxValue(500);
        legend = CreateObject("helperText")->AddComponent<Text>();
        sinuses = CreateObject("Sinuses");
        // Starts hidden, so that only the step can make it visible.
        sinuses->SetActive(false);
        // Started does not pass this component to the step, which has to find it by itself.
        deform = CreateObject("Deform")->AddComponent<MeshDeformMorph>();
    }
    void AddRoi(int id, const std::string& name, const std::string& fullName) {
        auto r = std::make_unique<Roi>();
        r->genre = DataType::Genre::Roi;
        r->ID = id;
        r->name = name;
        r->fullName = fullName;
        data->Rois.push_back(std::move(r));
    }
    // Everything is wired and subscribed before the first frame, since the step reads its fields
    // and sends the camera pose while starting. Changes to the records or to labelsToggle must
    // therefore come before this call.
    NS_Craniotomies_Step05* Started() {
        step = CreateObject("Controller")->AddComponent<NS_Craniotomies_Step05>();
        step->cameraDummy = cameraDummy;
        step->HeadRoot = HeadRoot;
        step->SceneRoot = SceneRoot;
        step->HeadModel = HeadModel;
        step->CraniotomiesModel = CraniotomiesModel;
        step->ROIsModel = ROIsModel;
        step->MicroscopeCamera = microscope;
        step->SelectedROI3DIndicator = indicator;
        step->HP_Rotation = HP_Rotation;
        step->HP_FlexoExt = HP_FlexoExt;
        step->HP_Tilt = HP_Tilt;
        step->Sinuses = sinuses;
        step->Button_Previous = previous;
        step->Button_Next = next;
        step->ZoomSlider = zoom;
        step->helperText = legend;
        step->Text_PrevSelCR = textCR;
        step->Text_PrevSelROI = textROI;
        step->Toggle_Labels = labelsToggle;
        step->flow = {"Next_Scene", "Previous_Scene"};
        step->pinchSource = &pinch;
        step->gyroSetupSource = &gyroSetup;
        subs += step->OnSetCameraPos.Subscribe(
            [this](Vector3 p, float d, float) { camPos = p, camDuration = d; });
        subs +=
            step->OnSetCameraDistance.Subscribe([this](float v, float, float) { camDistance = v; });
        Frames(2);
        return step;
    }

    SceneObject *ROIsModel, *indicator, *cameraDummy, *sinuses;
    Camera* microscope;
    Slider* zoom;
    // Null unless a test creates it before Started, so most tests also cover a step without this
    // toggle.
    Toggle* labelsToggle = nullptr;
    Text* legend;
    MeshDeformMorph* deform;
    NS_Craniotomies_Step05* step = nullptr;
    Event<float, float> pinch;
    Event<> gyroSetup;
    SubscriptionSet subs;
    Vector3 camPos;
    // Starting at -1 lets the expected duration of 0 prove that the camera event really came.
    float camDuration = -1, camDistance = -1;
};

TEST_F(Step05Test, FieldFrozenOpenRegionsShownAndCameraJumps) {
    Started();
    // The flap moves one unit per second of the clip, so x = 5 means the clip is posed at time 5;
    // the speed of 0 then holds it there.
    EXPECT_NEAR(Flap()->transform().localPosition().x, 5, 1e-3f);  // at the first closing marker
    EXPECT_EQ(step->MyAnimation->speed, 0);
    EXPECT_EQ(camPos, FindObject("ExploreCamera")->transform().position());
    // A duration of 0 sets the camera at once, where step 4 moves it over one second.
    EXPECT_EQ(camDuration, 0);
    EXPECT_FLOAT_EQ(camDistance, 0.4f);
    // Only the part of the name before the underscore is displayed.
    EXPECT_EQ(textROI->text(), "Sylvian");

    // Prefixes cut; a region in AllowedLabels only is shown; one reached by neither is hidden; an
    // object with no catalog region keeps its state.
    EXPECT_TRUE(ROIsModel->FindChild("Sylvian_Fissure")->activeSelf());
    EXPECT_TRUE(ROIsModel->FindChild("Insula_Label")->activeSelf());
    EXPECT_FALSE(ROIsModel->FindChild("Far_Away")->activeSelf());
    EXPECT_TRUE(ROIsModel->FindChild("NotInCatalog")->activeSelf());
    // The indicator becomes a child of the chosen region at its origin and so follows it when the
    // head moves.
    EXPECT_EQ(indicator->parent(), ROIsModel->FindChild("Sylvian_Fissure"));
    EXPECT_EQ(indicator->transform().localPosition(), Vector3::zero());
    EXPECT_FALSE(sinuses->activeSelf());  // not the interhemispheric craniotomy

    // The event makes the step turn the camera dummy towards the chosen region.
    gyroSetup.Raise();
    Vector3 toRegion = ROIsModel->FindChild("Sylvian_Fissure")->transform().position() -
                       cameraDummy->transform().position();
    // If both stand at the same point there is no direction to compare, so the angle is only
    // checked when they are apart.
    if (toRegion.sqrMagnitude() > 0)
        EXPECT_LT(Vector3::Angle(cameraDummy->transform().forward(), toRegion), 0.1f);
}

// The legend stays empty until the deformation starts. Each line has the short name, cut at the
// underscore, and the full name: Insula_Label becomes "Insula". Far_Away is not reached and has no
// line.
TEST_F(Step05Test, LegendListsReachedRegionsWithTheChosenOneOrange) {
    Started();
    EXPECT_EQ(legend->text(), "");
    deform->OnDeformStart.Raise();
    EXPECT_EQ(legend->text(),
              "\n"
              "<color=#FF6E00><b>Sylvian</b>: Sylvian fissure and insula</color> \n"
              "<b>Insula</b>: Insular cortex\n");
    // The short name is for display only; changing the record itself would break matching it with
    // the scene objects.
    EXPECT_EQ(data->currentSession.Roi->name, "Sylvian_Fissure");  // the record keeps its name
}

TEST_F(Step05Test, PinchZoomIsClampedToTheMicroscopeRange) {
    Started();
    struct Case {
        float amount, speed, expected;
    };
    // The cases build on each other, so their order matters. Each adds amount x speed and clamps
    // to 50..500: from 75, +10 gives 85; +1000 is cut to 500; -500 would give 0 and is raised to
    // 50; +60 gives 110.
    const Case cases[] = {{10, 1, 85}, {1000, 1, 500}, {-5, 100, 50}, {30, 2, 110}};
    for (const Case& c : cases) {
        pinch.Raise(c.amount, c.speed);
        // The stored value, the camera and the slider must agree after every pinch, also at the
        // limits.
        EXPECT_FLOAT_EQ(step->zoomValue, c.expected);
        EXPECT_FLOAT_EQ(microscope->focalLength(), c.expected);
        EXPECT_FLOAT_EQ(zoom->value(), c.expected);
    }
}

TEST_F(Step05Test, InterhemisphericShowsTheSinuses) {
    craniotomy->name = "Interhemispheric";
    // The model is looked up by the craniotomy name, so the new name needs a field of its own
    // before the step starts.
    RegisterTestField("Interhemispheric");
    Started();
    EXPECT_TRUE(sinuses->activeSelf());
}

TEST_F(Step05Test, ButtonsAndLabelsToggle) {
    labelsToggle = CreateObject("Toggle_Labels")->AddComponent<Toggle>();
    // Switched on silently before the step exists, so that the later SetIsOn(false) is a real
    // change and raises the event.
    labelsToggle->SetIsOnWithoutNotify(true);
    Started();
    std::vector<std::string> asked;
    // Declared after the list it writes to, so it is released first and cannot write to a list
    // that is gone.
    Subscription s =
        step->OnChangeScene.Subscribe([&](const std::string& n) { asked.push_back(n); });
    labelsToggle->SetIsOn(false);
    EXPECT_FALSE(ROIsModel->activeSelf());
    labelsToggle->SetIsOn(true);
    EXPECT_TRUE(ROIsModel->activeSelf());
    next->onClick.Raise();
    previous->onClick.Raise();
    // The names are those given to the step's flow in Started, the next scene first.
    EXPECT_EQ(asked, (std::vector<std::string>{"Next_Scene", "Previous_Scene"}));
}

// Incomplete content shows what it can, logs what is missing and never crashes the step.
struct Spoil {
    // Used for the test name, so it must stay unique among the cases.
    const char* what;
    // A plain function pointer, so the lambdas may not capture; all they change is reached through
    // the fixture.
    void (*apply)(Step05Test&);
};
// Each case runs with a fresh fixture, so the damage needs no undoing, unlike the loop in the step
// 4 test.
class Step05IncompleteTest : public Step05Test, public ::testing::WithParamInterface<Spoil> {};

TEST_P(Step05IncompleteTest, IsLoggedAndNeverCrashes) {
    GetParam().apply(*this);
    // Lets a destroyed region object disappear before the step looks through the regions.
    Frames(1);
    Started();
    deform->OnDeformStart.Raise();
    pinch.Raise(5, 1);
    gyroSetup.Raise();
    Frames(2);
    EXPECT_GT(log.Count(Log::Level::Warning) + log.Count(Log::Level::Error), 0) << log.All();
    // Finding the object by its short name also shows that the prefixes were cut despite the
    // damage.
    EXPECT_FALSE(
        ROIsModel->FindChild("Far_Away")->activeSelf());  // the rest of the field is set up
}

// The damage covers the animation record, the model, and the region objects: one chosen object
// removed, and one extra object named just "ROI", which has no prefix to cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, Step05IncompleteTest,
    ::testing::Values(
        Spoil{"no animation record", [](Step05Test& t) { t.animation->Name = "Nobody"; }},
        Spoil{"no closing marker", [](Step05Test& t) { t.animation->closingValues.clear(); }},
        Spoil{"no animation model",
              [](Step05Test& t) { t.craniotomy->name = "Test Cranio Nomodel"; }},
        Spoil{"chosen region object missing",
              [](Step05Test& t) { Destroy(t.ROIsModel->FindChild("ROI_000_Sylvian_Fissure")); }},
        Spoil{"region name without prefix",
              [](Step05Test& t) { CreateObject("ROI", t.ROIsModel); }}),
    [](const ::testing::TestParamInfo<Spoil>& info) {
        std::string name = info.param.what;
        // GoogleTest does not accept spaces in test names, so "no closing marker" becomes
        // "noclosingmarker".
        std::erase(name, ' ');
        return name;
    });

}  // namespace
