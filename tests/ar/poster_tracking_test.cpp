// The poster's tracker and screen on the simulated back-end: models made once and named like
// their images, a picture's model shown on it without rotation until the next view change, a
// second picture hiding the first, limited tracking ignored, a model without views shown but
// left alone, the three exclusive views with their silent toggles, and the menu.
#include <gtest/gtest.h>

#include <map>

#include "ar/image_ui_controller.h"
#include "ar/poster_image_tracking.h"
#include "catalog/data_service.h"
#include "engine/core/config.h"
#include "engine/ar/ar_components.h"
#include "engine/ar/simulated_ar.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/ui.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Builds a poster scene in code, with a tracker and the controller that holds the view toggles,
// panels and menu, and plays pictures into the simulated service. The tracker places and announces
// a model; the controller answers by applying the current view, and that view change makes the
// tracker take the marker's rotation at the next report. The models exist only after the tracker's
// spawn delay, so the fixture waits that long before it subscribes. It then records announcements,
// resets and reported poses for the tests to compare.
constexpr const char* kScene = "Poster under test";

// A poster model: its three views as empty children.
void BuildViews(SceneObject& root) {
    // The child names matter as well as the pointers: the fixture's View finds the children by
    // these names.
    auto* reference = root.AddComponent<ARImageReference>();
    reference->LabelView = CreateObject("LabelView", &root);
    reference->MeshView = CreateObject("MeshView", &root);
    reference->OverlayView = CreateObject("OverlayView", &root);
}

// The starting value is set without notice, so building the scene raises no view change.
Toggle* MakeToggle(const char* name, bool on) {
    SceneObject* o = CreateObject(name);
    o->AddComponent<RectTransform>();
    auto* t = o->AddComponent<Toggle>();
    t->SetIsOnWithoutNotify(on);
    return t;
}

class PosterTest : public EngineTest {
  protected:
    PosterTest() {
        auto& r = Registry::Get();
        r.RegisterTemplate("PosterTest/Vault", BuildViews);
        r.RegisterTemplate("PosterTest/Veins", BuildViews);
        // Left without an ARImageReference on purpose: this is the model that has no views.
        r.RegisterTemplate("PosterTest/Bare", [](SceneObject&) {});
        r.RegisterScene(kScene, [](Scene&) {
            SceneObject* rig = CreateObject("Ar_GO");
            auto* session = CreateObject("ArSession", rig)->AddComponent<ArSession>();
            // Four pictures but three templates: Stray can be tracked, yet no model belongs to it.
            CreateObject("Images", rig)->AddComponent<ArTrackedImageManager>()->referenceLibrary = {
                {"Vault", 0.3f, ""}, {"Veins", 0.3f, ""}, {"Bare", 0.3f, ""}, {"Stray", 0.3f, ""}};
            auto* ui = CreateObject("Image_UiController")->AddComponent<Image_UiController>();
            ui->arSession = session;
            ui->toShowLabel = MakeToggle("toShowLabel", true);
            ui->toShowMesh = MakeToggle("toShowMesh", false);
            ui->toShowVeinsOverlay = MakeToggle("toShowVeinsOverlay", false);
            ui->Panel_ARHelp = CreateObject("Panel_ARHelp");
            ui->Panel_Icons = CreateObject("Panel_Icons");
            // Help is on and the icons are off until a first model is shown, which exchanges the
            // two.
            ui->Panel_Icons->SetActive(false);
            ui->panel_Credits = CreateObject("panel_Credits");
            ui->panel_Bibliography = CreateObject("panel_Bibliography");
            ui->panel_Credits->SetActive(false);
            ui->panel_Bibliography->SetActive(false);
            SceneObject* menu = CreateObject("HamburgerMenu");
            menu->AddComponent<RectTransform>();
            ui->HamburgerMenu = menu->AddComponent<Dropdown>();
            ui->HamburgerMenu->SetOptions({{"Credits", ""},
                                           {"Bibliography", ""},
                                           {"Support", ""},
                                           {"Exit", ""},
                                           {"Menu", ""}});
            // Entries count from 0, so 4 is the last one, Menu, where the menu rests. Setting it
            // without notice keeps the start from acting as a choice.
            ui->HamburgerMenu->SetValueWithoutNotify(4);
            auto* tracking =
                CreateObject("PosterImageTracking")->AddComponent<PosterImageTracking>();
            for (const char* t : {"PosterTest/Vault", "PosterTest/Veins", "PosterTest/Bare"})
                tracking->placeableModels.push_back(Registry::Get().FindTemplate(t));
            ui->imageTracking = tracking;
        });
        // An empty scene under the dashboard's name, so that leaving through the menu has
        // something to load.
        r.RegisterScene("NS_Dashboard", [](Scene&) {});
        engine->LoadSceneNow(kScene);
        // A tenth of a second past the delay, so the models have been made before the tests look
        // for them.
        Seconds(PosterImageTracking::kSpawnDelay + 0.1);
        tracking = FindObjectOfType<PosterImageTracking>();
        ui = FindObjectOfType<Image_UiController>();
        spawned =
            tracking->OnImageObjSpawned.Subscribe([this](SceneObject* m) { shown.push_back(m); });
        // A reset goes into the same list as the models, as null, so one comparison proves the
        // order: Vault, null, Veins.
        reset = tracking->OnMaterialReset.Subscribe([this] { shown.push_back(nullptr); });
        // Listens to the image manager directly, beside the tracker, so a test can compare the
        // model with the pose that was reported. A later report of a picture replaces the earlier
        // one.
        reports = FindObjectOfType<ArTrackedImageManager>()->trackedImagesChanged.Subscribe(
            [this](const TrackedImagesChanged& c) {
                for (const TrackedImage& i : c.updated) reported[i.referenceName] = i.pose;
            });
    }

    SimulatedArService& room() {
        return dynamic_cast<SimulatedArService&>(ArSystem::Of(*engine).service());
    }
    SceneObject* Model(const char* name) { return tracking->spawnedModels.at(name); }
    // The result of Find is used unchecked, so call this for models built by BuildViews; Bare has
    // no such children.
    SceneObject* View(const char* model, const char* view) {
        return &Model(model)->transform().Find(view)->object();
    }
    // A marker at `distance` straight ahead, turned `yaw` degrees.
    void Show(const char* name, float yaw = 0, float distance = 0.5f) {
        // The pose is relative to the camera. A single frame delivers the first report and leaves
        // the second to the test, which matters where the rotation changes between the two.
        room().PlaceMarker(name, {{0, 0, distance}, Quaternion::Euler(0, yaw, 0)});
        Frames(1);
    }
    // The rotation the tracker last reported for the picture.
    Quaternion MarkerRotation(const std::string& name) { return reported.at(name).rotation; }

    PosterImageTracking* tracking = nullptr;
    Image_UiController* ui = nullptr;
    std::vector<SceneObject*> shown;  // announced models, null for each material reset
    std::map<std::string, Pose> reported;
    // Declared last and so destroyed first: the callbacks write to the members above, which must
    // outlive them.
    Subscription spawned, reset, reports;
};

TEST_F(PosterTest, EveryTemplateIsCopiedOnceNamedLikeItsImageAndHidden) {
    // Three models for four pictures, one per template.
    ASSERT_EQ(tracking->spawnedModels.size(), 3u);
    for (const char* name : {"Vault", "Veins", "Bare"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Model(name)->name(), name);
        EXPECT_FALSE(Model(name)->activeSelf());
    }
    EXPECT_TRUE(ui->Panel_ARHelp->activeSelf());
    EXPECT_FALSE(ui->Panel_Icons->activeSelf());
}

TEST_F(PosterTest, ANewPictureIsPlacedWithoutRotationAndTakesItsMarkersAtTheNextViewChange) {
    // Turned by 30 degrees, so that no rotation and the marker's rotation can be told apart.
    Show("Vault", 30);
    SceneObject* vault = Model("Vault");
    // A single entry also shows that no reset comes before the first model.
    ASSERT_EQ(shown, std::vector<SceneObject*>{vault});
    EXPECT_TRUE(vault->activeSelf());
    EXPECT_TRUE(Quaternion::Angle(vault->transform().rotation(), Quaternion::identity()) < 0.01f)
        << "the first report places the model without its marker's rotation";
    EXPECT_LT(Vector3::Distance(vault->transform().position(),
                                room().cameraPose().position +
                                    room().cameraPose().rotation * Vector3{0, 0, 0.5f}),
              1e-4f);
    EXPECT_FALSE(ui->Panel_ARHelp->activeSelf());
    EXPECT_TRUE(ui->Panel_Icons->activeSelf());

    // Showing the model applied the current view, which is a view change: the next report
    // turns it, once.
    Frames(1);
    // The expected rotation is read from the report, because it includes the camera's rotation and
    // the turn that makes a marker face it, not just the yaw given to Show.
    EXPECT_LT(Quaternion::Angle(vault->transform().rotation(), MarkerRotation("Vault")), 0.01f);
    const Quaternion first = MarkerRotation("Vault");
    // The yaw goes from 30 to -20, so a model that followed the rotation would be 50 degrees off
    // the stored one. The sideways step of 0.05 proves that the position is still followed.
    room().PlaceMarker("Vault", {{0.05f, 0, 0.5f}, Quaternion::Euler(0, -20, 0)});
    Frames(1);
    EXPECT_LT(Quaternion::Angle(vault->transform().rotation(), first), 0.01f)
        << "without a view change the model follows the marker's position only";
    EXPECT_NEAR(
        vault->transform().position().x,
        (room().cameraPose().position + room().cameraPose().rotation * Vector3{0.05f, 0, 0.5f}).x,
        1e-4f);
    // Choosing another view is the change the tracker waits for, so the very next report turns the
    // model.
    ui->toShowMesh->SetIsOn(true);
    Frames(1);
    EXPECT_LT(Quaternion::Angle(vault->transform().rotation(), MarkerRotation("Vault")), 0.01f);
    EXPECT_EQ(shown.size(), 1u) << "a picture that stays in view is announced once";
}

TEST_F(PosterTest, ASecondPictureHidesTheFirstAndTwoInViewDoNotTakeTurns) {
    Show("Vault");
    // Vault is still in view: here a newly seen picture takes over at once, unlike the marker
    // tracker, which keeps the shown model until its marker leaves.
    Show("Veins");
    EXPECT_EQ(shown, (std::vector<SceneObject*>{Model("Vault"), nullptr, Model("Veins")}))
        << "the materials are reset before the new model is announced";
    EXPECT_FALSE(Model("Vault")->activeSelf());
    EXPECT_TRUE(Model("Veins")->activeSelf());
    Frames(5);  // both stay in view
    EXPECT_TRUE(Model("Veins")->activeSelf());
    EXPECT_FALSE(Model("Vault")->activeSelf());
    EXPECT_EQ(shown.size(), 3u);
    // The first picture taken out of view and brought back takes over again.
    room().HideMarker("Vault");
    // The frame between hiding and showing lets the removal be reported, so that Vault counts as
    // newly seen.
    Frames(1);
    Show("Vault");
    EXPECT_TRUE(Model("Vault")->activeSelf());
    EXPECT_FALSE(Model("Veins")->activeSelf());
}

TEST_F(PosterTest, LimitedTrackingAndPicturesWithoutAModelAreIgnored) {
    Show("Vault");
    Frames(1);
    const Vector3 at = Model("Vault")->transform().position();
    room().LimitMarker("Vault");
    // Placed and limited before any frame runs, so Veins is not reported as tracking even once.
    room().PlaceMarker("Veins", {{0, 0, 0.5f}, Quaternion::identity()});
    room().LimitMarker("Veins");
    Frames(3);
    EXPECT_EQ(shown.size(), 1u) << "a limited picture is not taken up";
    EXPECT_FALSE(Model("Veins")->activeSelf());
    EXPECT_EQ(Model("Vault")->transform().position(), at);

    // This picture is properly tracked, so the missing model is the reason it is passed over.
    Show("Stray");
    Frames(3);
    EXPECT_TRUE(Model("Vault")->activeSelf()) << "a picture without a model leaves the shown one";
    int said = 0;
    // Each matching entry adds one. Stray has been in view for four frames, so a message repeated
    // per report would give more than one.
    for (const auto& e : log.entries())
        said += e.message.find("no model for the image Stray") != std::string::npos;
    EXPECT_EQ(said, 1) << "said once";
}

TEST_F(PosterTest, AModelWithoutViewsIsShownButNotTakenOver) {
    Show("Vault");
    // Chosen while Vault is shown, to see whether the choice lasts through a model that cannot
    // display it.
    ui->toShowVeinsOverlay->SetIsOn(true);
    Show("Bare");
    EXPECT_TRUE(Model("Bare")->activeSelf());
    EXPECT_FALSE(Model("Vault")->activeSelf());
    // The two fields part here: the model becomes the target, but without views there is no
    // reference to switch.
    EXPECT_EQ(ui->reference, nullptr);
    EXPECT_EQ(ui->currentTarget, Model("Bare"));
    ui->toShowLabel->SetIsOn(true);  // nothing to show it on
    // The label choice is dropped, not kept for later; otherwise Vault would come back with its
    // labels below.
    EXPECT_EQ(ui->currentState, Image_UiController::PosterState::Overlay);
    // The next picture with views gets the view chosen before.
    room().HideMarker("Vault");
    Frames(1);
    Show("Vault");
    EXPECT_TRUE(View("Vault", "OverlayView")->activeSelf());
    EXPECT_FALSE(View("Vault", "LabelView")->activeSelf());
}

TEST_F(PosterTest, TheViewsAreExclusiveAndTheActiveViewsToggleCannotBeTurnedOff) {
    Show("Vault");
    int raised = 0;
    auto sub = ui->OnMeshToggled.Subscribe([&] { ++raised; });
    // One change of a toggle with what must hold afterwards: the child that is active and the
    // controller's state.
    struct Case {
        Toggle* toggle;
        bool value;
        const char* view;
        Image_UiController::PosterState state;
    };
    using S = Image_UiController::PosterState;
    // The order counts, as each case starts from what the one before left. Mesh is turned on and
    // then off, which must leave it on; the overlay and the labels follow, and the labels are
    // turned off in the same way.
    for (const Case& c : {Case{ui->toShowMesh, true, "MeshView", S::Mesh},
                          Case{ui->toShowMesh, false, "MeshView", S::Mesh},
                          Case{ui->toShowVeinsOverlay, true, "OverlayView", S::Overlay},
                          Case{ui->toShowLabel, true, "LabelView", S::Labels},
                          Case{ui->toShowLabel, false, "LabelView", S::Labels}}) {
        SCOPED_TRACE(std::string(c.view) + (c.value ? " on" : " off"));
        raised = 0;
        c.toggle->SetIsOn(c.value);
        EXPECT_EQ(ui->currentState, c.state);
        // This counts OnMeshToggled, which is raised once for the label and overlay choices too.
        // Exactly one also means that switching the other toggles, or the refused one back on,
        // raises nothing further.
        EXPECT_EQ(raised, 1);
        for (const char* view : {"LabelView", "MeshView", "OverlayView"})
            EXPECT_EQ(View("Vault", view)->activeSelf(), std::string(view) == c.view) << view;
        EXPECT_TRUE(c.toggle->isOn()) << "turning the active view's toggle off turns it back on";
        for (Toggle* other : {ui->toShowLabel, ui->toShowMesh, ui->toShowVeinsOverlay})
            if (other != c.toggle) EXPECT_FALSE(other->isOn());
    }
}

TEST_F(PosterTest, TheViewSurvivesAPictureChange) {
    Show("Vault");
    ui->toShowMesh->SetIsOn(true);
    // Veins was built with its own three views, so the one shown now comes from the controller's
    // state and not from the model.
    Show("Veins");
    EXPECT_TRUE(View("Veins", "MeshView")->activeSelf());
    EXPECT_FALSE(View("Veins", "LabelView")->activeSelf());
    EXPECT_TRUE(ui->toShowMesh->isOn());
}

TEST_F(PosterTest, TheMenuOpensItsPanelsTheMailAndTheDashboardAndRestsOnItsLastEntry) {
    Dropdown* menu = ui->HamburgerMenu;
    menu->SetValue(Image_UiController::Credits);
    EXPECT_TRUE(ui->panel_Credits->activeSelf());
    // The menu goes back to its resting entry after a choice.
    EXPECT_EQ(menu->value(), 4);
    menu->SetValue(Image_UiController::Bibliography);
    EXPECT_TRUE(ui->panel_Bibliography->activeSelf());
    // Opening one panel closes the other, though nothing closed the credits directly.
    EXPECT_FALSE(ui->panel_Credits->activeSelf());
    EXPECT_EQ(menu->value(), 4);
    // Set before the entry is chosen, since the address is read from the configuration.
    Config::Get().Set("supportMail", "support@trephine.example");
    menu->SetValue(Image_UiController::Support);
    // Fatal, because calling back on an empty list is undefined.
    ASSERT_FALSE(engine->application().openedUrls.empty());
    EXPECT_EQ(engine->application().openedUrls.back(), "mailto:support@trephine.example");
    Show("Vault");
    menu->SetValue(Image_UiController::Dashboard);
    // The change of scene takes effect in the frame after the choice.
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "NS_Dashboard");
}

TEST_F(PosterTest, TheDesktopsDebugKeyAnnouncesTheDebugReference) {
    // A separate copy outside the tracker's own models, switched off first so that its activation
    // can be seen.
    SceneObject* debug = Instantiate("PosterTest/Vault");
    debug->SetActive(false);
    ui->debugReference = debug;
    Input::Simulator().TypeText("p");
    Frames(1);
    // The list holds the model alone: with nothing shown before, the key causes no reset.
    EXPECT_EQ(shown, std::vector<SceneObject*>{debug});
    EXPECT_TRUE(debug->activeSelf());
    // The controller takes the copy over like a tracked model, so its views can be tried without a
    // picture.
    EXPECT_EQ(ui->reference, debug->GetComponent<ARImageReference>());
}

}  // namespace
