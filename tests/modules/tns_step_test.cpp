// The endoscope step's screen and the transsphenoidal lesson helpers: the toggles' layouts and
// their exclusions, drawing, the depth gauge and its limits, the input zone, the main camera at
// the lens, the mental step panels, the step windows of the endoscopic lessons, and the box
// lesson's guide.
#include <gtest/gtest.h>

#include "app/scene_names.h"
#include "ar/ar_controller.h"
#include "ar/ns_box_ar.h"
#include "catalog/data_service.h"
#include "interaction/camera_controller.h"
#include "lessons/training_records.h"
#include "modules/transsphenoidal/animation_step_controller.h"
#include "modules/transsphenoidal/tns_bot_ar.h"
#include "modules/transsphenoidal/tns_mental.h"
#include "tests/modules/tns_fixture.h"
#include "tests/support/engine_fixture.h"
#include "ui/pop_ups.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Checks the endoscope step's screen and its lesson helpers by loading small scenes and raising
// the events that a user's input would raise. SetUp fills a chapter with lessons and points the
// session's bookmark at it. Load builds the standard step and lets a test add its own parts inside
// the same scene builder. Tests that depend on a current lesson set it in the bookmark before
// loading, because the helpers choose their window or view from it. The last two tests register
// scenes of their own for the mental panels and the box guide.
constexpr const char* kScene = "Endoscope screen under test";

// Holds the chapter that the bookmark points to, and the parts of the step that was loaded last.
// The short accessors read through `parts`, so they are valid only after Load.
class TnsStepTest : public EngineTest {
  protected:
    // IDs count from 0 while the asset names count from 1: ID 3 is TNS_Mental_04. No lesson is
    // current at first, so a test that needs one must choose it.
    void SetUp() override {
        for (int i = 0; i < 5; ++i) {
            auto lesson = std::make_unique<LessonSceneLoader>();
            lesson->assetName = "TNS_Mental_0" + std::to_string(i + 1);
            lesson->ID = i;
            chapter.mentalTraining.push_back(std::move(lesson));
        }
        for (int i = 0; i < 2; ++i) {
            auto lesson = std::make_unique<LessonHybridSceneLoader>();
            lesson->assetName = "TNS_Hybrid_0" + std::to_string(i + 1);
            lesson->ID = i;
            chapter.hybridTraning.push_back(std::move(lesson));
        }
        Bookmark() = {&chapter, nullptr};
    }
    // The session outlives the test but `chapter` does not, so the bookmark must be cleared before
    // the fixture is destroyed.
    void TearDown() override { Bookmark() = {}; }
    // The word `struct` is needed in the return type because the function has the same name and
    // hides the type inside this class.
    static struct Bookmark& Bookmark() { return DataService::Instance().currentSession.bookmark; }

    // The step with an extra builder for the parts a test adds.
    void Load(std::function<void(TnsStepParts&)> more = {}) {
        // `more` is captured by value because the registered builder is kept beyond this call. It
        // runs after BuildTnsStep, so it can rely on the canvas and the step being there.
        Registry::Get().RegisterScene(kScene, [more](Scene&) {
            parts = BuildTnsStep();
            if (more) more(parts);
        });
        engine->LoadSceneNow(kScene);
        // Leaves the step time to finish its opening moves before a test looks at it.
        Seconds(0.2);
    }
    static TNS_Step02& s() { return *parts.step; }
    static Vector2 Size(RectTransform* r) { return r->sizeDelta(); }
    static Vector2 At(RectTransform* r) { return r->anchoredPosition(); }

    // Static, so the scene builder can fill it without capturing the fixture.
    static TnsStepParts parts;
    ApproachData chapter;
};
TnsStepParts TnsStepTest::parts;

TEST_F(TnsStepTest, SecondCameraAndEndoscopeExcludeEachOtherWithTheirLayouts) {
    Load();
    // Every raise is kept, so the checks below cover the number and order of the events as well as
    // the last value.
    std::vector<bool> endoscope;
    auto sub = s().OnEndoscopeTriggered.Subscribe([&](bool v) { endoscope.push_back(v); });

    s().Toggle_Camera->SetIsOn(true);
    EXPECT_TRUE(s().secondCamera.cam->object().activeSelf());
    EXPECT_TRUE(s().secondCamera.renderTexture->activeSelf());
    EXPECT_EQ(Size(s().panel_animation), (Vector2{0, 420}));
    EXPECT_EQ(At(s().rect_Pause), (Vector2{-105, 50}));
    EXPECT_EQ(At(s().panel_Main), (Vector2{0, -335}));
    EXPECT_EQ(At(s().rect_Slider), (Vector2{0, 360}));

    // Endoscope mode turns the second camera off first, then takes its own layout.
    s().Toggle_Endoscope->SetIsOn(true);
    EXPECT_FALSE(s().Toggle_Camera->isOn());
    EXPECT_FALSE(s().secondCamera.cam->object().activeSelf());
    // One entry only: switching the second camera off on the way must not raise an endoscope event
    // of its own.
    EXPECT_EQ(endoscope, std::vector<bool>{true});
    EXPECT_EQ(Size(s().panel_animation), (Vector2{0, 420}));
    EXPECT_EQ(At(s().rect_Pause), (Vector2{-130, 100}));
    EXPECT_EQ(At(s().panel_Main), (Vector2{0, -302}));

    // And the second camera leaves endoscope mode.
    s().Toggle_Camera->SetIsOn(true);
    EXPECT_FALSE(s().Toggle_Endoscope->isOn());
    // The camera's toggle ends endoscope mode through the normal event, so listeners hear `false`
    // as if the user had switched it off.
    EXPECT_EQ(endoscope, (std::vector<bool>{true, false}));
    EXPECT_EQ(At(s().rect_Pause), (Vector2{-105, 50}));
    // With neither mode on, the animation panel gets its full height of 715 back.
    s().Toggle_Camera->SetIsOn(false);
    EXPECT_EQ(Size(s().panel_animation), (Vector2{0, 715}));
    EXPECT_EQ(At(s().rect_Pause), (Vector2{-105, 225}));
    EXPECT_EQ(At(s().panel_Main), (Vector2{0, 0}));
}

// Takes the place of the drawing controller and counts the resets. It is a Component so that it
// can sit on a scene object, and an IResetDraw so that the step accepts it.
class ResetCounter : public Component, public IResetDraw {
  public:
    void ResetDraw() override { ++resets; }
    int resets = 0;
};

TEST_F(TnsStepTest, DrawingPausesTheApproachAndLeavingItResumes) {
    // Filled by the builder through the reference; the scene is built before Load returns, so the
    // pointer can be used straight after it.
    ResetCounter* draw = nullptr;
    Load([&draw](TnsStepParts& p) {
        draw = CreateObject("Draw")->AddComponent<ResetCounter>();
        p.step->drawController = draw;
    });
    std::vector<int> states;
    auto sub = s().OnChangeState.Subscribe([&](int v) { states.push_back(v); });
    s().Button_EnterDraw->onClick.Raise();
    EXPECT_FALSE(s().panel_Main->object().activeSelf());
    EXPECT_FALSE(s().panel_animation->object().activeSelf());
    EXPECT_TRUE(s().panel_Draw->object().activeSelf());
    EXPECT_TRUE(parts.animation->isPaused);
    EXPECT_FALSE(parts.animation->isAnimationPlaying);
    s().Button_ExitDraw->onClick.Raise();
    EXPECT_TRUE(s().panel_Main->object().activeSelf());
    EXPECT_FALSE(s().panel_Draw->object().activeSelf());
    EXPECT_TRUE(parts.animation->isAnimationPlaying);
    // Entering reports state 1 and leaving reports state 0.
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    // One round of entering and leaving clears the drawing twice.
    EXPECT_EQ(draw->resets, 2);
}

TEST_F(TnsStepTest, ReleasingTheSliderTurnsPlayOnWhichResumesTheApproach) {
    Load();
    std::vector<bool> paused;
    auto sub = s().OnAnimationPaused.Subscribe([&](bool v) { paused.push_back(v); });
    // Switched off without raising the event, so that neither the list nor the controller takes it
    // for a user's pause. Clearing isPaused below matters as well, since a release while paused
    // does not resume.
    s().Toggle_Pause->SetIsOnWithoutNotify(false);
    parts.animation->isPaused = false;
    // Any value above 0 would do; a release at 0 does not resume play.
    parts.animation->Slider_Animation->SetValue(3);
    parts.animation->PointerUp();
    // The event carries the toggle's own value, so `true` here means that play goes on, whatever
    // the event's name suggests.
    EXPECT_EQ(paused, std::vector<bool>{true});
    EXPECT_TRUE(s().Toggle_Pause->isOn());

    // The AR toggle only asks for the other view; the approach goes on, logged.
    int ar = 0;
    auto arSub = s().OnArToggled.Subscribe([&] { ++ar; });
    s().Toggle_AR->SetIsOn(true);
    EXPECT_EQ(ar, 1);
    EXPECT_TRUE(parts.animation->isAnimationPlaying);
    EXPECT_TRUE(log.Contains("Vista AR attivata"));
}

struct Depth {
    EndoscopeUI* ui = nullptr;
    Slider* depth = nullptr;
};

// Adds the depth gauge and a camera rig to a step that is already built. Call it from Load's
// builder: it looks up the canvas by name and needs the slider in `p`. It also replaces the step's
// camera dummy with the rig's pivot.
Depth AddEndoscopeUi(TnsStepParts& p) {
    SceneObject* canvas = FindObject("Screen");
    SceneObject* rig = CreateObject("Rig");
    auto* camera = rig->AddComponent<CameraController>();
    camera->CameraDummy = CreateObject("Pivot", rig);
    camera->MainCamera = CreateObject("MainCamera", camera->CameraDummy)->AddComponent<Camera>();
    // One unit behind the pivot, well inside the distance limits of 0.1 and 5 set below.
    camera->MainCamera->transform().SetLocalPosition({0, 0, -1});
    camera->camData.minCameraDist = 0.1f;
    camera->camData.maxCameraDist = 5;
    Depth d;
    d.ui = CreateObject("EndoscopeUI", canvas)->AddComponent<EndoscopeUI>();
    d.ui->cameraController = camera;
    d.ui->controller = p.step;
    d.ui->slider_animation = p.animation->Slider_Animation;
    d.depth = MakeWidget<Slider>(canvas, "slider_depth");
    // The range from -1 to 2 is wider than the depths the test reaches, 0.05 to 1.05, so it is the
    // gauge's own limit that stops the movement and not the end of the slider.
    d.depth->SetMinValue(-1);
    d.depth->SetMaxValue(2);
    d.ui->slider_depth = d.depth;
    d.ui->bar = MakeWidget<Image>(canvas, "bar");
    d.ui->button = MakeWidget<RectTransform>(canvas, "knob");
    d.ui->Panel_Root = CreateObject("Panel_Root", canvas);
    // Each zoom event moves the depth by 0.25, and the sum may not go beyond 0.5 either way, so
    // two steps from the start use up the allowance.
    d.ui->sliderSpeed = 0.25f;
    d.ui->maximumMovement = 0.5f;
    p.step->cameraDummy = camera->CameraDummy;
    return d;
}

TEST_F(TnsStepTest, TheDepthStartsFromTheTimeAndStaysWithinItsLimits) {
    Depth d;
    Load([&d](TnsStepParts& p) { d = AddEndoscopeUi(p); });
    ASSERT_NE(d.ui, nullptr);
    // The time first jumps to the next stop; the depth starts from there.
    parts.animation->Slider_Animation->SetMaxValue(100);
    // Entering endoscope mode jumps the slider to the next stop, so planting a stop is how the
    // test chooses the time at which the mode begins.
    auto enterAt = [](float time) {
        AnimationValue stop;
        stop.time = time;
        parts.animation->nextAnimationValue = stop;
        s().Toggle_Endoscope->SetIsOn(true);
    };
    // The later the time, the smaller the starting depth: 50 of 100 gives 0.55, and 96 gives 0.1.
    for (auto [time, depth] : {std::pair{50.0f, 0.55f}, {96.0f, 0.1f}}) {
        enterAt(time);
        EXPECT_NEAR(d.depth->value(), depth, 1e-5) << time;
        EXPECT_TRUE(d.ui->Panel_Root->activeSelf());
        s().Toggle_Endoscope->SetIsOn(false);
        EXPECT_FALSE(d.ui->Panel_Root->activeSelf());
    }
    enterAt(50);
    // Pushed in ten times (the camera's coordinate grows towards the pivot): two steps are
    // allowed, the rest are refused and logged.
    float at = d.ui->cameraController->NextDist;
    // What counts is the direction of the change, not its size: each raise is 0.01 further but
    // moves the depth a full 0.25. From 0.55 two steps reach 1.05, and the other eight are
    // refused.
    for (int i = 0; i < 10; ++i) d.ui->cameraController->OnZoomPerformed.Raise(at += 0.01f);
    EXPECT_FLOAT_EQ(d.ui->currentZoom, 0.5f);
    EXPECT_NEAR(d.depth->value(), 1.05f, 1e-5);
    EXPECT_TRUE(log.Contains("Limite di profondit"));
    // Outwards from +0.5 it takes four steps of 0.25 to reach -0.5, which brings the depth from
    // 1.05 down to 0.05; the remaining six are refused.
    for (int i = 0; i < 10; ++i) d.ui->cameraController->OnZoomPerformed.Raise(at -= 0.01f);
    EXPECT_FLOAT_EQ(d.ui->currentZoom, -0.5f);
    EXPECT_NEAR(d.depth->value(), 0.05f, 1e-5);

    // Bar and knob show the same fraction: 100 fills half of the bar and turns the knob by half a
    // circle, 0.5 x 360 = 180 degrees.
    d.ui->ValueChange(100);
    EXPECT_FLOAT_EQ(d.ui->bar->fillAmount, 0.5f);
    EXPECT_NEAR(d.ui->button->transform().localEulerAngles().z, 180, 1e-3);
}

TEST_F(TnsStepTest, TheMainCameraGoesToTheLensInEndoscopeModeAndComesBack) {
    Depth d;
    EndoscopeView* view = nullptr;
    Load([&](TnsStepParts& p) {
        d = AddEndoscopeUi(p);
        view = CreateObject("EndoscopeView")->AddComponent<EndoscopeView>();
        view->controller = p.step;
        view->cameraController = d.ui->cameraController;
        // The mount is the object that the clip moves, so the lens travels with the approach.
        view->lensMount = p.animation->Root_Animation->FindDescendant("Endoscope");
        view->endoscopeLayer = 8;
        view->lensLayer = 10;
        view->vignette = CreateObject("Vignette");
    });
    Camera& camera = *d.ui->cameraController->MainCamera;
    const Vector3 before = camera.transform().position();
    // Layer 10 is taken out beforehand, so that seeing it inside the mode proves the view added
    // it, and its absence afterwards proves the old mask came back.
    camera.cullingMask &= ~Camera::LayerBit(10);
    const float fov = camera.fieldOfView();
    s().Toggle_Endoscope->SetIsOn(true);
    // Read after the toggle, because entering the mode also moves the approach's time and the
    // mount is animated.
    const Vector3 lens = view->lensMount->transform().position();
    EXPECT_LT(Vector3::Distance(camera.transform().position(), lens), 1e-4f);
    EXPECT_FLOAT_EQ(camera.fieldOfView(), 75);
    EXPECT_FALSE(camera.RendersLayer(8));
    EXPECT_TRUE(camera.RendersLayer(10));
    EXPECT_TRUE(view->vignette->activeSelf());
    // Turning the view keeps it on the scope's tip.
    d.ui->cameraController->canRotate = true;
    // The pivot is what gets checked: it stands `pivotAhead` in front of the lens along the
    // world's forward axis and must stay there while the view turns about it.
    d.ui->cameraController->UpdateRotation({300, 0});
    EXPECT_LT(Vector3::Distance(d.ui->cameraController->CameraDummy->transform().position(),
                                lens + Vector3::forward() * view->pivotAhead),
              1e-4f);
    // Leaving must put back everything the mode changed: position, field of view, both layers and
    // the vignette.
    s().Toggle_Endoscope->SetIsOn(false);
    EXPECT_LT(Vector3::Distance(camera.transform().position(), before), 1e-4f);
    EXPECT_FLOAT_EQ(camera.fieldOfView(), fov);
    EXPECT_TRUE(camera.RendersLayer(8));
    EXPECT_FALSE(camera.RendersLayer(10));
    EXPECT_FALSE(view->vignette->activeSelf());
}

TEST_F(TnsStepTest, AStepChangeOfTheLessonLeavesEndoscopeMode) {
    AnimationStepController* steps = nullptr;
    Load([&steps](TnsStepParts& p) {
        steps = CreateObject("Steps")->AddComponent<AnimationStepController>();
        // Each entry holds a start, an end and the step's number. One window's end is the next
        // one's start, so the three cover 0 to 50 s without a gap.
        steps->animationSteps = {{0, 18, 0}, {18, 36, 1}, {36, 50, 2}};
        steps->slider = p.animation->Slider_Animation;
        steps->animationController = p.animation;
    });
    s().Toggle_Endoscope->SetIsOn(true);
    // Raised by hand with a null argument: leaving the mode must follow from the event itself, not
    // from what it carries.
    steps->OnStepChanged.Raise(nullptr);
    EXPECT_FALSE(s().Toggle_Endoscope->isOn());
}

// ---- the endoscopic lessons' step windows ---------------------------------------------------

struct Windows {
    AnimationStepController* c = nullptr;
    SceneObject *play, *next;
    Button *finish, *nextFrame;
    std::vector<SceneObject*> perStep;
};

TEST_F(TnsStepTest, StepWindowsHoldTheSliderAndShowNextOrFinishNearTheEnd) {
    Windows w;
    auto build = [&w](TnsStepParts& p) {
        SceneObject* canvas = FindObject("Screen");
        w.c = CreateObject("Steps", canvas)->AddComponent<AnimationStepController>();
        w.c->animationSteps = {{0, 18, 0}, {18, 36, 1}, {36, 50, 2}};
        w.c->slider = p.animation->Slider_Animation;
        w.c->animationController = p.animation;
        w.play = CreateObject("play", canvas);
        w.next = &MakeWidget<Button>(canvas, "next")->object();
        w.finish = MakeWidget<Button>(canvas, "Button_Finish");
        // Hidden from the outset, so seeing it at the end of the last window proves that the
        // controller showed it.
        w.finish->object().SetActive(false);
        w.nextFrame = MakeWidget<Button>(canvas, "button_NextFrame");
        w.c->play = w.play;
        w.c->next = w.next;
        w.c->Button_Finish = w.finish;
        w.c->button_NextFrame = w.nextFrame;
        w.c->UICanvas = CreateObject("UICanvas", canvas);
        for (int i = 0; i < 3; ++i) w.perStep.push_back(CreateObject("Part" + std::to_string(i)));
        // Indexed by step: the entry of the current step is hidden and the others stay visible, as
        // the checks on Part0 and Part1 show.
        w.c->toDisable = w.perStep;
    };
    // Set before Load, since the window is chosen as the steps start. The endoscopic lessons begin
    // at ID 2, so ID 3 gives window 3 - 2 = 1, which runs from 18 to 36 s.
    Bookmark().currentLesson = chapter.mentalTraining[3].get();  // ID 3: the second window
    Load(build);
    Slider& slider = *parts.animation->Slider_Animation;
    ASSERT_NE(w.c->Button_Next, nullptr);  // taken from `next`
    EXPECT_EQ(w.c->currentStep, 1);
    EXPECT_FLOAT_EQ(slider.value(), 18);
    // The window's first marker is the one pointed at, and play goes on to the one after it.
    ASSERT_TRUE(parts.animation->target);
    EXPECT_EQ(parts.animation->target->name(), "HS_SphenoidOstium");
    // The markers stand 6 s apart, so the one after the window's start at 18 is at 24.
    EXPECT_FLOAT_EQ(parts.animation->nextAnimationValue->time, 24);
    EXPECT_FALSE(w.perStep[1]->activeSelf());
    EXPECT_TRUE(w.perStep[0]->activeSelf());
    EXPECT_TRUE(w.play->activeSelf());
    EXPECT_FALSE(w.next->activeSelf());

    slider.SetValue(10);  // before the window: back to its start
    EXPECT_FLOAT_EQ(slider.value(), 18);
    // The closing zone of this window begins at 36 - 3.2 = 32.8, so 33 lies just inside it.
    slider.SetValue(33);  // within 3.2 s of the end
    EXPECT_FALSE(w.play->activeSelf());
    EXPECT_FALSE(w.nextFrame->object().activeSelf());
    EXPECT_TRUE(w.next->activeSelf());
    // A lesson still follows this window, so it offers next; finish is kept for the last window.
    EXPECT_FALSE(w.finish->object().activeSelf());
    slider.SetValue(45);  // past the end: back to it
    EXPECT_FLOAT_EQ(slider.value(), 36);
    // 20 is before 32.8, so going back out of the zone must swap the buttons back again.
    slider.SetValue(20);
    EXPECT_TRUE(w.play->activeSelf());
    EXPECT_FALSE(w.next->activeSelf());

    // Next: the fade, then the bookmark's next lesson and the last window, which ends on finish.
    w.c->Button_Next->onClick.Raise();
    // The canvas is hidden at once, while the change of lesson is checked only after the wait.
    EXPECT_FALSE(w.c->UICanvas->activeSelf());
    // Slightly more than a second, to let the fade end and the change of lesson take place.
    Seconds(1.05);
    EXPECT_TRUE(w.c->UICanvas->activeSelf());
    EXPECT_EQ(Bookmark().currentLesson, chapter.mentalTraining[4].get());
    // ID 4 gives window 4 - 2 = 2, and the slider moves to its start at 36.
    EXPECT_EQ(w.c->currentStep, 2);
    EXPECT_FLOAT_EQ(slider.value(), 36);
    // The last window ends at 50, so its closing zone starts at 46.8 and 48 is inside it. With no
    // window left, finish appears in place of next.
    slider.SetValue(48);
    EXPECT_TRUE(w.finish->object().activeSelf());
    EXPECT_FALSE(w.next->activeSelf());
}

TEST_F(TnsStepTest, ALessonBeforeTheEndoscopicOnesGoesBackToTheMentalSteps) {
    // An empty scene under the real name, so that the jump back has somewhere to land.
    Registry::Get().RegisterScene(SceneNames::TnsStep01, [](Scene&) { CreateObject("Mental"); });
    // ID 1 comes before the first endoscopic lesson, and 1 - 2 gives no valid window, so the
    // controller has to leave for the mental steps.
    Bookmark().currentLesson = chapter.mentalTraining[1].get();
    Load([](TnsStepParts& p) {
        auto* c = CreateObject("Steps")->AddComponent<AnimationStepController>();
        c->animationSteps = {{0, 18, 0}};
        c->slider = p.animation->Slider_Animation;
    });
    // Gives the requested scene change a moment to take effect before the active scene is read.
    Frames(2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), SceneNames::TnsStep01);
}

// ---- the mental step panels --------------------------------------------------------------

TEST_F(TnsStepTest, MentalPanelsCompleteWhenShownAndHandTheirModelToAr) {
    TNS_Mental01* one = nullptr;
    TNS_Mental02* two = nullptr;
    Registry::Get().RegisterScene(kScene, [&](Scene&) {
        auto* ar = CreateObject("ArController")->AddComponent<ArController>();
        SceneObject* p1 = CreateObject("Panel1");
        // Switched off before the component is added, so the panel does not come up until its
        // fields are assigned and the test has subscribed.
        p1->SetActive(false);
        one = p1->AddComponent<TNS_Mental01>();
        one->parent = CreateObject("Nose");
        // The button hangs on a canvas of its own, not under the panel, so hiding the panel does
        // not hide it: the panel has to switch it itself.
        one->back = MakeWidget<Button>(CreateObject("Canvas"), "back");
        one->_arController = ar;
        SceneObject* p2 = CreateObject("Panel2");
        p2->SetActive(false);
        two = p2->AddComponent<TNS_Mental02>();
        two->parent = CreateObject("Sinus");
        two->root1 = CreateObject("AnteriorWall", two->parent);
        two->root2 = CreateObject("SellarFloor", two->parent);
        two->swap1 = MakeWidget<Toggle>(CreateObject("Canvas2"), "swap1");
        // Shares the canvas made for swap1, found by its name.
        two->swap2 = MakeWidget<Toggle>(FindObject("Canvas2"), "swap2");
        two->_arController = ar;
    });
    engine->LoadSceneNow(kScene);
    Frames(1);
    int completed = 0;
    // Both subscriptions come before the panels are shown, because completion is reported on
    // showing and would otherwise be missed.
    auto s1 = one->OnStepCompleted.Subscribe([&] { ++completed; });
    auto s2 = two->OnStepCompleted.Subscribe([&] { ++completed; });
    auto* ar = FindObjectOfType<ArController>();

    one->object().SetActive(true);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(one->parent->activeSelf());
    EXPECT_FALSE(one->back->object().activeSelf());
    // The panel in view gives its model to the AR controller as the root to display; the second
    // panel replaces it below.
    EXPECT_EQ(ar->Root, one->parent);
    one->object().SetActive(false);
    EXPECT_FALSE(one->parent->activeSelf());
    EXPECT_TRUE(one->back->object().activeSelf());

    two->object().SetActive(true);
    Frames(1);  // the panel starts once it is first shown
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(ar->Root, two->parent);
    EXPECT_TRUE(two->swap1->object().activeSelf());
    EXPECT_FALSE(two->root1->activeSelf());  // the parts follow their toggles, off at first
    two->swap1->SetIsOn(true);
    EXPECT_TRUE(two->root1->activeSelf());
    // Switched on first because the toggle starts off: setting it to off straight away would
    // change nothing and prove nothing.
    two->swap2->SetIsOn(true);
    two->swap2->SetIsOn(false);
    EXPECT_FALSE(two->root2->activeSelf());
    // The swap toggles live outside the panel too, so their disappearance shows that the panel
    // cleans up after itself.
    two->object().SetActive(false);
    EXPECT_FALSE(two->parent->activeSelf());
    EXPECT_FALSE(two->swap1->object().activeSelf());
}

// ---- the box lesson's guide ----------------------------------------------------------------

TEST_F(TnsStepTest, TheBoxGuideOpensItsViewOnceAndMovesTheBookmarkWithTheAnimationView) {
    TNSBotAr* guide = nullptr;
    NS_BoxAr* box = nullptr;
    Registry::Get().RegisterScene(kScene, [&](Scene&) {
        // Created ahead of the guide, which receives it as `boxAr` and listens to its events.
        box = CreateObject("NS_BoxAr")->AddComponent<NS_BoxAr>();
        guide = CreateObject("TNSBotAr")->AddComponent<TNSBotAr>();
        guide->boxAr = box;
        guide->back = CreateObject("back");
        guide->next = CreateObject("next");
        guide->finish = CreateObject("finish");
    });
    // Chosen before loading; the first hybrid lesson makes the guide open the bones view, the
    // second one the animation.
    Bookmark().currentLesson = chapter.hybridTraning[0].get();
    engine->LoadSceneNow(kScene);
    Frames(1);
    EXPECT_FALSE(guide->back->activeSelf());
    box->OnArBoxFound.Raise();
    // 0.4 s is still short of the half-second delay, so the box must show the skin; the 0.2 s
    // further down carry it past.
    Seconds(0.4);
    EXPECT_EQ(box->currentState, NS_BoxAr::ViewState::Skin);
    Seconds(0.2);
    EXPECT_EQ(box->currentState, NS_BoxAr::ViewState::Bones);  // half a second after
    // Written to the field directly instead of through a view method, so that a second automatic
    // opening would show up as a change back to Bones.
    box->currentState = NS_BoxAr::ViewState::Skin;
    box->OnArBoxFound.Raise();  // found again: nothing more
    // Twice the delay, long enough for a repeated opening to have happened.
    Seconds(1);
    EXPECT_EQ(box->currentState, NS_BoxAr::ViewState::Skin);

    // Changing the view moves the bookmark to the lesson that belongs to it. The animation is the
    // last lesson, so back and finish are offered and next is hidden.
    box->SetAnimationView();
    EXPECT_EQ(Bookmark().currentLesson, chapter.hybridTraning[1].get());
    EXPECT_TRUE(guide->back->activeSelf());
    EXPECT_TRUE(guide->finish->activeSelf());
    EXPECT_FALSE(guide->next->activeSelf());
    // Going back to the bones returns the bookmark to the first lesson, where there is nothing to
    // go back to.
    box->SetBonesView();
    EXPECT_EQ(Bookmark().currentLesson, chapter.hybridTraning[0].get());
    EXPECT_FALSE(guide->back->activeSelf());
    EXPECT_TRUE(guide->next->activeSelf());

    // The second lesson opens the animation view.
    Bookmark().currentLesson = chapter.hybridTraning[1].get();
    // Runs the builder again, which points `box` and `guide` at new objects; the new guide has not
    // yet opened its view, so the next find counts as the first.
    engine->LoadSceneNow(kScene);
    Frames(1);
    box->OnArBoxFound.Raise();
    Seconds(0.6);
    EXPECT_EQ(box->currentState, NS_BoxAr::ViewState::Animation);
}

}  // namespace
