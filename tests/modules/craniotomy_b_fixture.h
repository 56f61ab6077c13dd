// A small operation-field world for the tests of steps 4 to 6: one craniotomy record of our own
// with its marker record, a "3D_Animations/<key>" model with an Animator clip, camera points and
// hotspots, the head pivots, bones and flaps, and the step widgets.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/data_service.h"
#include "engine/animation/animator.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "tests/support/engine_fixture.h"

namespace trephine::testing {

// Sets up an operation field for one invented craniotomy and lends its records to the shared
// `DataService` for the length of a test. The key ties the parts together: it names the animation
// template, the marker record and the craniotomy model "CR_<key>", and equals the display name
// without its spaces. The constructor registers the template, adds the records, selects them in
// the session and then builds the scene and widgets. A test creates its step, passes it to `Wire`,
// and may call `Record` to log time stamp changes; the destructor takes the records out again.
inline constexpr const char* kTestCranioName = "Test Cranio B";
inline constexpr const char* kTestCranioKey = "TestCranioB";
inline constexpr float kClipLength = 10;

// The model: root > "Field" > {"AnimCamera", "ExploreCamera", "HS_Skin", "HS_Bone", "HS_Dura",
// "Flap"}; the clip moves "Field/Flap" along x from 0 to 10 over kClipLength seconds.
inline void RegisterTestField(const std::string& key) {
    // The lambda captures nothing and creates its clip and controller each time it runs, so models
    // built from the template share no animation state with one another.
    Registry::Get().RegisterTemplate("3D_Animations/" + key, [](SceneObject& root) {
        SceneObject* field = CreateObject("Field", &root);
        CreateObject("AnimCamera", field)->transform().SetLocalPosition({0, 1, -2});
        CreateObject("ExploreCamera", field)->transform().SetLocalPosition({0, 2, -1});
        // These names must match the hotspot names in the marker records below, which refer to
        // them by text.
        for (const char* hs : {"HS_Skin", "HS_Bone", "HS_Dura"}) CreateObject(hs, field);
        CreateObject("Flap", field);
        auto clip = std::make_shared<AnimationClip>("Open");
        clip->AddPositionKey("Field/Flap", 0, {0, 0, 0});
        // At both keys x equals the time in seconds, so with linear interpolation the flap's
        // position reads as the playback time: at 4 seconds it stands at x = 4.
        clip->AddPositionKey("Field/Flap", kClipLength, {kClipLength, 0, 0});
        auto controller = std::make_shared<AnimatorController>();
        controller->AddLayer("Base Layer");
        controller->AddState(0, "Open", clip);
        // The animator sits on the root, so the key paths start at "Field" and leave the root's
        // own name out.
        root.AddComponent<Animator>()->SetController(controller);
    });
}

class OperationFieldTest : public EngineTest {
  public:
    OperationFieldTest() {
        RegisterTestField(kTestCranioKey);
        data = &DataService::Instance();
        auto c = std::make_unique<Craniotomy>();
        c->genre = DataType::Genre::Craniotomy;
        c->ID = 900;
        c->name = kTestCranioName;
        // Three different angles, so an axis applied to the wrong pivot gives a visibly wrong
        // value.
        c->headRotation = {10, 20, 30};
        c->AllowedPositions = {1};
        c->AllowedRois = {0};
        c->AllowedLabels = {};
        // Names one of the two bones created under the head model below; the other one is not
        // listed and serves as the contrast.
        c->BonesToHide = {"Bone_Hidden"};
        c->rotationOffset = 30;
        // Taken before the pointer is moved into the list. Moving a `unique_ptr` passes on
        // ownership but leaves the record at the same address, so this stays valid.
        craniotomy = c.get();
        data->Craniotomies.push_back(std::move(c));
        AnimationData record;
        record.Name = kTestCranioKey;
        record.camDistance = 40;
        // Opening marks lie at 0, 2 and 4 seconds and closing marks at 5, 7 and 9, all rising and
        // within the ten-second clip. Opening and closing visit the same hotspots in reverse
        // order.
        record.openingValues = {{"Skin", 0, "Incise the skin", "HS_Skin"},
                                {"Bone", 2, "Drill the bone", "HS_Bone"},
                                {"Dura", 4, "Open the dura", "HS_Dura"}};
        record.closingValues = {{"Dura closure", 5, "Close the dura", "HS_Dura"},
                                {"Bone back", 7, "Fix the flap", "HS_Bone"},
                                {"Skin closure", 9, "Suture the skin", "HS_Skin"}};
        data->Animations.push_back(record);
        // Points at the service's copy, not the local record, so changes made through it reach the
        // steps. Adding further animations may move the copy.
        animation = &data->Animations.back();
        data->currentSession.Craniotomy = craniotomy;
        // The regions and positions come from the catalogue itself; if a list is empty the session
        // gets null instead of a reference to a missing first entry.
        data->currentSession.Roi = data->Rois.empty() ? nullptr : data->Rois.front().get();
        data->currentSession.Position =
            data->Positions.empty() ? nullptr : data->Positions.front().get();
        data->currentSession.currentCraniotomySide = Session::CraniotomySide::Right;
        data->currentSession.RotationChosen = {};

        SceneRoot = CreateObject("SceneRoot");
        // The pivots are nested from rotation to flexion to tilt, so turning an outer one carries
        // those inside it.
        HP_Rotation = CreateObject("HP_Rotation", SceneRoot);
        HP_FlexoExt = CreateObject("HP_FlexoExt", HP_Rotation);
        HP_Tilt = CreateObject("HP_Tilt", HP_FlexoExt);
        HeadRoot = CreateObject("HeadRoot", SceneRoot);
        HeadModel = CreateObject("HeadModel", HeadRoot);
        // Both bones start with their renderer off, so one seen enabled later was switched on by
        // the step.
        for (const char* bone : {"Bone_Shown", "Bone_Hidden"})
            CreateObject(bone, HeadModel)->AddComponent<MeshRenderer>()->SetEnabled(false);
        CraniotomiesModel = CreateObject("CraniotomiesModel", HeadRoot);
        // Our craniotomy model starts hidden and the other one shown, so selecting ours has a
        // visible effect on both.
        CreateObject(std::string("CR_") + kTestCranioKey, CraniotomiesModel)->SetActive(false);
        CreateObject("CR_Other", CraniotomiesModel);

        SceneObject* canvas = CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>()->SetReferenceResolution({1920, 1080});
        slider = CreateObject("Slider_Animation", canvas)->AddComponent<Slider>();
        auto* marks = CreateObject("TimeMarkersParent", canvas);
        marksParent = marks->AddComponent<RectTransform>();
        // A strip 1000 wide for a ten-second clip gives 100 per second, so a mark at 2 seconds
        // placed in proportion falls at 200.
        marksParent->SetFixed({0, 0}, {0, 0}, {1000, 20});
        markTemplate = &Registry::Get().RegisterTemplate(
            "UI/TestTimeMarker", [](SceneObject& root) { root.AddComponent<RectTransform>(); });
        markerText = CreateObject("Text_TimeMarkers", canvas)->AddComponent<Text>();
        floating = CreateObject("button_nextFrame", canvas)->AddComponent<Button>();
        previous = CreateObject("Button_Previous", canvas)->AddComponent<Button>();
        // The next button has a container of its own, so a test can check the visibility of the
        // container apart from the button.
        nextContainer = CreateObject("NextContainer", canvas);
        next = CreateObject("Button_Next", nextContainer)->AddComponent<Button>();
        textCR = CreateObject("Text_PrevSelCR", canvas)->AddComponent<Text>();
        textROI = CreateObject("Text_PrevSelROI", canvas)->AddComponent<Text>();
        textPOS = CreateObject("Text_PrevSelPOS", canvas)->AddComponent<Text>();
    }
    ~OperationFieldTest() override {
        // The records are ours: take them out of the long-lived service again.
        data->currentSession.Craniotomy = nullptr;
        // Removed by identity and not by name, so a catalogue record with equal values would be
        // left alone. The session's pointer was cleared first, so it never refers to a deleted
        // record.
        std::erase_if(data->Craniotomies, [this](const auto& r) { return r.get() == craniotomy; });
        // The animation record is a plain value and is found by its key; `animation` must not be
        // used after this.
        std::erase_if(data->Animations,
                      [](const AnimationData& a) { return a.Name == kTestCranioKey; });
    }

    // Fills the playback fields every controller of steps 4 and 6 shares.
    template <typename Step>
    void Wire(Step* step) {
        // As a template this accepts a step type that has fields of these names, without a common
        // base class. `next` and `nextContainer` are not passed on, so a test that needs them
        // wires them itself.
        step->HeadRoot = HeadRoot;
        step->SceneRoot = SceneRoot;
        step->HeadModel = HeadModel;
        step->CraniotomiesModel = CraniotomiesModel;
        step->HP_Rotation = HP_Rotation;
        step->HP_FlexoExt = HP_FlexoExt;
        step->HP_Tilt = HP_Tilt;
        step->Slider_Animation = slider;
        step->Button_Previous = previous;
        step->TimeMarkerTemplate = markTemplate;
        step->TimeMarkersParent = marksParent;
        step->Text_TimeMarkers = markerText;
        step->button_nextFrame = floating;
        step->Text_PrevSelCR = textCR;
        step->Text_PrevSelROI = textROI;
        step->Text_PrevSelPOS = textPOS;
        step->flow = {"Next_Scene", "Previous_Scene"};
    }
    // Every OnTimeStampChange, by object name ("" for none).
    template <typename Step>
    void Record(Step* step) {
        // Stores names instead of pointers, so the log stays readable after an object is gone. The
        // subscription is kept in a single member, so recording a second step replaces the first.
        stamps = step->OnTimeStampChange.Subscribe(
            [this](SceneObject* o) { announced.push_back(o ? o->name() : std::string()); });
    }
    // Looked up anew on each call, because the flap does not exist until a step has built the
    // model from the template.
    SceneObject* Flap() const { return FindObject("Flap"); }

    DataService* data = nullptr;
    Craniotomy* craniotomy = nullptr;
    AnimationData* animation = nullptr;
    // These have no initial value here; the constructor assigns each one before a test can use it.
    SceneObject *SceneRoot, *HP_Rotation, *HP_FlexoExt, *HP_Tilt, *HeadRoot, *HeadModel,
        *CraniotomiesModel;
    Slider* slider;
    RectTransform* marksParent;
    const ObjectTemplate* markTemplate;
    Text *markerText, *textCR, *textROI, *textPOS;
    Button *floating, *previous, *next;
    SceneObject* nextContainer;
    std::vector<std::string> announced;
    Subscription stamps;
};

}  // namespace trephine::testing
