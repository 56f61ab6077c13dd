// Marker models on the simulated back-end: made once per reference image, shown on their marker
// and following it while not locked, replaced by a second marker (the material reset first),
// the lesson's craniotomy rule, the marker found again after a visualisation switch, and the
// aneurysm / box swap with its scene reload. Bad input: a marker without a model, a model
// without its reference, two markers in view at once.
#include <gtest/gtest.h>

#include "app/scene_controller.h"
#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "ar/swap_image_tracking_handler.h"
#include "catalog/data_service.h"
#include "engine/ar/ar_components.h"
#include "engine/ar/simulated_ar.h"
#include "engine/scene/scene.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Builds a small AR scene in code, scripts markers into the simulated service and reads the
// outcome from the tracker's models, its events and the log. BuildFixture is registered under this
// name; Load loads it, waits until the swap handler has enabled the tracker, and then subscribes.
// Show places a marker and runs two frames, so the tracker has handled the report before a test
// looks. The session in DataService outlives a test, so the fixture sets its AR view to Null at
// both ends.
constexpr const char* kScene = "ImageTrackingFixture";

// The aneurysm controller as the tracker and the swap see it.
class FakeAneurysm : public SceneAR, public IAneurysmTracking {};

// A marker scene: the AR rig, a box controller, an aneurysm controller, and one model per
// marker: two box models, the aneurysm model, and a model without any reference.
void BuildFixture(Scene&) {
    auto& r = Registry::Get();
    // Returns the template for a marker, registering it on first use. The scene builder runs again
    // when the last test makes the swap handler reload the scene, so the registry is asked first.
    // The inner lambda copies the type because it runs later, when a model is instantiated and
    // these locals are gone.
    auto model = [&](const std::string& name, ArReference::Type type) {
        std::string path = std::string("ImageTrackingFixture/") + name;
        if (!r.FindTemplate(path))
            r.RegisterTemplate(path, [type](SceneObject& root) {
                // Type Empty matches neither branch, so that model gets a body but no reference
                // component. The test of a model without its reference depends on this.
                if (type == ArReference::Type::BoxAr)
                    root.AddComponent<BoxArReference>()->animationName = "Pterional";
                else if (type == ArReference::Type::Aneurysm)
                    root.AddComponent<ArReference>()->thisType = type;
                CreateObject("Body", &root);
            });
        return r.FindTemplate(path);
    };
    SceneObject* rig = CreateObject("Ar_GO");
    auto* session = CreateObject("ArSession", rig)->AddComponent<ArSession>();
    // Five markers against four models: Box_NoModel is known to the library but has no template.
    // The names must equal the last part of the template paths, since models are looked up by
    // marker name.
    CreateObject("ArTrackedImages", rig)->AddComponent<ArTrackedImageManager>()->referenceLibrary =
        {{"Box_Pterional", 0.12f, ""},
         {"Box_Retrosigmoid", 0.12f, ""},
         {"AR Aneurysm_Pterional", 0.15f, ""},
         {"Box_NoReference", 0.12f, ""},
         {"Box_NoModel", 0.12f, ""}};
    CreateObject("NS_BoxAr")->AddComponent<NS_BoxAr>();
    CreateObject("NS_Aneurysm")->AddComponent<FakeAneurysm>();
    auto* tracking = CreateObject("ImageTracking")->AddComponent<ImageTracking>();
    tracking->placeableModels = {model("Box_Pterional", ArReference::Type::BoxAr),
                                 model("Box_Retrosigmoid", ArReference::Type::BoxAr),
                                 model("AR Aneurysm_Pterional", ArReference::Type::Aneurysm),
                                 model("Box_NoReference", ArReference::Type::Empty)};
    // The tracker starts disabled and is switched on by the swap handler; Load checks that this
    // has happened.
    tracking->SetEnabled(false);
    auto* swap = CreateObject("SwapHandler")->AddComponent<SwapImageTrackingHandler>();
    swap->imageTracking = tracking;
    swap->arSession = session;
    swap->ui_Box = CreateObject("ui_Box");
    swap->ui_Aneurysm = CreateObject("ui_Aneurysm");
    swap->ui_Root = CreateObject("ui_Root");
}

class ImageTrackingTest : public EngineTest {
  protected:
    // The view is set to Null before the load, because a lesson view would make the tracker refuse
    // markers of another craniotomy.
    ImageTrackingTest() {
        Registry::Get().RegisterScene(kScene, BuildFixture);
        DataService::Instance().currentSession.currentArView = Session::ArView::Null;
        Load();
    }
    // Runs even when a fatal assertion ends a test early, so a lesson view set there does not
    // reach the next test.
    ~ImageTrackingTest() override {
        DataService::Instance().currentSession.currentArView = Session::ArView::Null;
    }
    // The fatal assertions need a function returning void, which a constructor is not, so the
    // checks live here. When one fails, Load returns early and the constructor carries on.
    void Load() {
        ASSERT_TRUE(engine->LoadSceneNow(kScene));
        Seconds(1);  // the swap handler enables the tracker after half a second
        tracking = FindObjectOfType<ImageTracking>();
        ASSERT_NE(tracking, nullptr);
        ASSERT_TRUE(tracking->enabled());
        // Subscribing comes after the wait, so whatever the tracker raises while starting up is
        // not recorded.
        subs_.Clear();
        subs_ += tracking->OnImageObjSpawned.Subscribe([this](SceneObject* m) {
            // The pointers let a test compare objects; the text in events shares one list with the
            // resets, so their order can be compared as well.
            spawned.push_back(m);
            events.push_back("spawned " + m->name());
        });
        subs_ += tracking->OnMaterialReset.Subscribe([this] { events.push_back("reset"); });
        subs_ += tracking->OnMarkerFindAgainAfterMental.Subscribe([this] { ++foundAgain; });
    }
    SimulatedArService& room() {
        // The cast is to a reference, so a service of another type throws std::bad_cast here
        // instead of giving a null pointer.
        return dynamic_cast<SimulatedArService&>(ArSystem::Of(*engine).service());
    }
    void Show(const std::string& marker, Vector3 at = {0, 0, 0.6f}) {
        // The position is relative to the camera: {0, 0, 0.6} lies 0.6 straight ahead. Calling
        // this again for a marker already in view moves it.
        room().PlaceMarker(marker, {at, Quaternion::identity()});
        Frames(2);
    }
    SceneObject* Model(const std::string& name) { return tracking->spawnedModels.at(name); }

    ImageTracking* tracking = nullptr;
    std::vector<SceneObject*> spawned;
    std::vector<std::string> events;
    int foundAgain = 0;
    SubscriptionSet subs_;
};

TEST_F(ImageTrackingTest, EachModelIsMadeOnceInactiveAndAMarkerShowsItsModelOnItAndFollowsIt) {
    ASSERT_EQ(tracking->spawnedModels.size(), 4u);
    for (auto& [name, model] : tracking->spawnedModels) {
        EXPECT_EQ(model->name(), name);
        EXPECT_FALSE(model->activeSelf()) << name;
    }
    Show("Box_Pterional");
    SceneObject* model = Model("Box_Pterional");
    EXPECT_TRUE(model->activeSelf());
    // The expected place in the room is the marker's offset turned by the camera's rotation and
    // added to its position.
    const Vector3 marker =
        room().cameraPose().position + room().cameraPose().rotation * Vector3{0, 0, 0.6f};
    EXPECT_LT(Vector3::Distance(model->transform().position(), marker), 1e-4f);

    // Tracked every frame: it moves with each report and is announced once.
    Show("Box_Pterional", {0.1f, 0, 0.6f});
    // Ten further reports of the same marker must leave the count of announcements at one.
    Frames(10);
    const Vector3 moved =
        room().cameraPose().position + room().cameraPose().rotation * Vector3{0.1f, 0, 0.6f};
    EXPECT_LT(Vector3::Distance(model->transform().position(), moved), 1e-4f);
    EXPECT_EQ(spawned.size(), 1u);

    // Locked (the lock toggle's "off"): the model stays where it is.
    FindObjectOfType<NS_BoxAr>()->OnLockPressed.Raise(false);
    // The marker goes from 0.1 to -0.1 on the x axis while the model has to stay at the old place.
    Show("Box_Pterional", {-0.1f, 0, 0.6f});
    EXPECT_LT(Vector3::Distance(model->transform().position(), moved), 1e-4f);
    FindObjectOfType<NS_BoxAr>()->OnLockPressed.Raise(true);
    Frames(1);
    // One frame is enough, since a tracked marker is reported again without being moved. The model
    // jumps about 0.2 from the old place, well over the 0.05 asked for.
    EXPECT_GT(Vector3::Distance(model->transform().position(), moved), 0.05f);

    // Poorly tracked or paused: the model stays where it was last seen.
    const Vector3 last = model->transform().position();
    room().LimitMarker("Box_Pterional");
    Frames(2);
    // The pause is set before the marker is placed 0.1 higher, so the new pose arrives in a paused
    // session.
    tracking->isSessionPaused = true;
    Show("Box_Pterional", {0, 0.1f, 0.6f});
    // Compared exactly, without a tolerance: neither the limited report nor the paused one may
    // write the position at all.
    EXPECT_EQ(model->transform().position(), last);
    EXPECT_EQ(spawned.size(), 1u);
}

TEST_F(ImageTrackingTest, ASecondMarkerHidesTheFirstModelAfterTheMaterialReset) {
    Show("Box_Pterional");
    // The first marker has to leave, otherwise the second would wait for its turn and no reset
    // would be raised.
    room().HideMarker("Box_Pterional");
    Show("Box_Retrosigmoid");
    // The reset stands between the two announcements, and there is none before the first model, as
    // nothing was shown then.
    EXPECT_EQ(events, (std::vector<std::string>{"spawned Box_Pterional", "reset",
                                                "spawned Box_Retrosigmoid"}));
    EXPECT_FALSE(Model("Box_Pterional")->activeSelf());
    EXPECT_TRUE(Model("Box_Retrosigmoid")->activeSelf());
    EXPECT_EQ(tracking->lastSpawnedModel, Model("Box_Retrosigmoid"));
}

TEST_F(ImageTrackingTest, TwoMarkersInViewKeepTheShownModelUntilItsMarkerLeaves) {
    Show("Box_Pterional");
    // Placed 0.2 to the side while the first marker stays tracked, so both are reported during the
    // twenty frames that follow.
    Show("Box_Retrosigmoid", {0.2f, 0, 0.6f});
    Frames(20);
    EXPECT_EQ(spawned.size(), 1u) << "no turn taking between the two";
    EXPECT_TRUE(Model("Box_Pterional")->activeSelf());
    EXPECT_TRUE(log.Contains("\"Box_Retrosigmoid\" in view with \"Box_Pterional\""));
    room().HideMarker("Box_Pterional");
    // The second marker is not placed again: its ordinary report is enough to take over once the
    // first has gone.
    Frames(2);
    EXPECT_EQ(tracking->lastSpawnedModel, Model("Box_Retrosigmoid"));
    EXPECT_FALSE(Model("Box_Pterional")->activeSelf());
}

TEST_F(ImageTrackingTest, ALessonTakesOnlyTheMarkerOfItsCraniotomy) {
    auto& data = DataService::Instance();
    // Both settings matter: the view makes it a lesson, and the craniotomy names the marker the
    // lesson accepts.
    data.SetCraniotomy("Retrosigmoid");
    data.currentSession.currentArView = Session::ArView::Bones;
    int lessonFound = 0;
    auto lesson = tracking->OnImageObjSpawnedForSpecificSection.Subscribe([&] { ++lessonFound; });
    Show("Box_Pterional");
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(log.Contains(ImageTracking::kWrongCraniotomy));
    // A refused marker is not remembered as the last tracked one, so it is not mistaken for a
    // marker already handled.
    EXPECT_FALSE(tracking->lastTrackedImage) << "tried again on its next report";
    room().HideMarker("Box_Pterional");
    Show("Box_Retrosigmoid");
    // Fatal, because the next line reads the first element and an empty list has none.
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0]->name(), "Box_Retrosigmoid");
    EXPECT_TRUE(log.Contains(ImageTracking::kLessonMarkerFound));
    EXPECT_EQ(lessonFound, 1);

    // Without a lesson view any marker's model is shown, whatever its name.
    data.currentSession.currentArView = Session::ArView::Null;
    room().HideMarker("Box_Retrosigmoid");
    Show("Box_Pterional");
    EXPECT_EQ(tracking->lastSpawnedModel, Model("Box_Pterional"));
    // Still one: outside a lesson view the model is announced through the general event, not
    // through the one for a lesson.
    EXPECT_EQ(lessonFound, 1);
}

TEST_F(ImageTrackingTest, TheMarkerFoundAgainAfterAVisualisationSwitchIsAnnouncedOnce) {
    Show("AR Aneurysm_Pterional");
    Frames(5);
    // The first sighting and the frames after it do not count as finding the marker again.
    EXPECT_EQ(foundAgain, 0);
    FindObjectOfType<FakeAneurysm>()->OnHybridToggled.Raise();
    // No frame has run since the event, so the flag is cleared by the handler itself. The next
    // reports set it again and announce the marker once, and the set flag then keeps the other
    // frames silent.
    EXPECT_FALSE(tracking->hasMarkerAgain);
    Frames(10);
    EXPECT_EQ(foundAgain, 1);
    EXPECT_TRUE(tracking->hasMarkerAgain);
}

TEST_F(ImageTrackingTest, AMarkerWithoutAModelOrAModelWithoutItsReferenceIsLoggedNeverShownWrong) {
    Show("Box_NoModel");
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(log.Contains("no model for the marker \"Box_NoModel\""));
    room().HideMarker("Box_NoModel");
    Show("Box_NoReference");
    // The model is still placed and announced; what it lacks is a type, so the swap handler below
    // takes it neither for a box nor for an aneurysm.
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_TRUE(log.Contains("\"Box_NoReference\" has no ArReference"));
    auto* swap = FindObjectOfType<SwapImageTrackingHandler>();
    EXPECT_EQ(swap->lastType, ArReference::Type::Empty);
    EXPECT_EQ(swap->lastObjectSpawned, nullptr);
}

TEST_F(ImageTrackingTest, SetAneurysmAnnouncesTheAneurysmModelAndResetDestroysTheModels) {
    // No marker has been placed: the call announces the model by itself.
    tracking->SetAneurysm();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0]->name(), ImageTracking::kAneurysmModel);
    // The references are gathered first because Reset empties the map they come from. A Ref to a
    // destroyed object tests false, which a raw pointer cannot show.
    std::vector<Ref<SceneObject>> models;
    for (auto& [name, model] : tracking->spawnedModels) models.emplace_back(model);
    tracking->Reset();
    Frames(1);
    EXPECT_TRUE(tracking->spawnedModels.empty());
    for (const auto& m : models) EXPECT_FALSE(m);
}

TEST_F(ImageTrackingTest, FromTheBoxToTheAneurysmOnlySwapsFromTheAneurysmToTheBoxReloads) {
    auto* swap = FindObjectOfType<SwapImageTrackingHandler>();
    int swaps = 0, boxes = 0, aneurysms = 0;
    auto s1 = swap->OnImageSwap.Subscribe([&] { ++swaps; });
    auto s2 = swap->OnBoxSelected.Subscribe([&] { ++boxes; });
    auto s3 = swap->OnAneurysmSelected.Subscribe([&] { ++aneurysms; });
    Show("Box_Pterional");
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(FindObject("ui_Aneurysm")->activeSelf());
    room().HideMarker("Box_Pterional");
    Show("AR Aneurysm_Pterional");
    // One swap after two markers: the first box raised OnBoxSelected but did not count as a swap.
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(aneurysms, 1);
    EXPECT_FALSE(Model("Box_Pterional")->activeSelf());
    EXPECT_FALSE(FindObject("ui_Box")->activeSelf());
    EXPECT_EQ(FindObjectOfType<ImageTracking>(), tracking) << "the scene goes on";

    // Tells later whether the old tracker was destroyed; the fixture's raw pointer could not be
    // tested for that.
    Ref<ImageTracking> before(tracking);
    bool rootHidden = false;
    // The state of ui_Root is read inside the callback, because after the reload the name belongs
    // to a fresh object that is active again.
    auto s4 =
        swap->OnBoxSelected.Subscribe([&] { rootHidden = !FindObject("ui_Root")->activeSelf(); });
    room().HideMarker("AR Aneurysm_Pterional");
    // Placed directly instead of through Show, whose second frame would run past the moment
    // between the reload's request and the load itself.
    room().PlaceMarker("Box_Retrosigmoid", {{0, 0, 0.6f}, Quaternion::identity()});
    Frames(1);
    EXPECT_TRUE(rootHidden);
    EXPECT_EQ(swaps, 2) << "the steps after the reload's request still run in that frame";
    EXPECT_EQ(boxes, 2);
    Frames(2);
    EXPECT_FALSE(before) << "the scene was loaded again";
    // The new tracker may still be disabled this soon after the load, as the swap handler waits
    // half a second. The fixture's own pointers belong to the old scene and must not be used from
    // here on.
    ASSERT_NE(FindObjectOfType<ImageTracking>(true), nullptr);
    EXPECT_EQ(SceneManager::ActiveSceneName(), kScene);
}

}  // namespace
