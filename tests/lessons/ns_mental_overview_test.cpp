// The mental-training step controller: the step the bookmark names opens, the next button waits
// for the step's completion, every move passes through the loading fade and moves the bookmark
// one lesson, the ends of the sequence are refused, and the last step of "TNS_Step01" goes on to
// the endoscope step.
#include <gtest/gtest.h>

#include <optional>

#include "app/contracts.h"
#include "app/scene_names.h"
#include "catalog/data_service.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "lessons/ns_mental_overview.h"
#include "lessons/training_records.h"
#include "tests/support/engine_fixture.h"
#include "ui/pop_up.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

constexpr const char* kOtherScene = "Mental steps under test";
constexpr const char* kFade = "Tests/MentalFade";

// A step component that reports completion when asked to.
class Completer : public Component, public IGoNext {};

// Puts a builder under a scene name for one test and gives the name back its own builder after.
class ScopedScene {
  public:
    ScopedScene(const std::string& name, SceneBuilder builder) : name_(name) {
        if (const SceneBuilder* old = Registry::Get().FindScene(name)) old_ = *old;
        Registry::Get().RegisterScene(name, std::move(builder));
    }
    ~ScopedScene() {
        if (old_) Registry::Get().RegisterScene(name_, *old_);
    }

  private:
    std::string name_;
    std::optional<SceneBuilder> old_;
};

// Three steps in a chain whose ends point at themselves, as authored scenes mark them; the
// endoscope step's stand-in is an empty scene.
std::vector<SceneObject*> roots;  // the steps' panels of the scene built last

void BuildSteps(Scene&) {
    roots.clear();
    SceneObject* root = CreateObject("Steps");
    auto* c = root->AddComponent<Ns_Mental_OverView>();
    auto button = [root](const char* name) {
        SceneObject* o = CreateObject(name, root);
        o->AddComponent<RectTransform>();
        return o->AddComponent<Button>();
    };
    c->nextButton = button("Next");
    c->previousButton = button("Previous");
    SceneObject* ar = CreateObject("Toggle_AR", root);
    ar->AddComponent<RectTransform>();
    c->toggleAR = ar->AddComponent<Toggle>();
    c->UICanvas = CreateObject("UICanvas", root);
    c->fadeParent = root;
    c->panelFadeLoading = Registry::Get().FindTemplate(kFade);
    c->camera = CreateObject("Camera", root);
    c->cameraRot = CreateObject("Pivot", root);
    c->startPosition = {0, 0, -2};
    for (int i = 0; i < 3; ++i) {
        SceneObject* panel = CreateObject("Step" + std::to_string(i), root);
        panel->SetActive(false);
        c->iGoNextinterfaces.push_back(panel->AddComponent<Completer>());
        Step step;
        step.name = "Step" + std::to_string(i);
        step.ID = i;
        step.description = i == 1 ? "Second step's text" : "";
        step.next = i + 1;
        step.previous = i > 0 ? i - 1 : 0;
        step.SetRoot(panel);
        c->steps.push_back(step);
        roots.push_back(panel);
    }
    c->steps.back().next = 2;  // the last step's next is itself: the end of the sequence
    SceneObject* t = CreateObject("Swap", root);
    t->AddComponent<RectTransform>();
    auto* swap = t->AddComponent<Toggle>();
    swap->SetIsOnWithoutNotify(true);
    c->toggles.push_back({swap, "Swap"});
}

class NsMentalOverViewTest : public EngineTest {
  protected:
    void SetUp() override {
        Registry::Get().RegisterTemplate(kFade, [](SceneObject& r) {
            r.AddComponent<RectTransform>();
            r.AddComponent<LoadingFade>();
        });
        for (int i = 0; i < 4; ++i) {
            auto lesson = std::make_unique<LessonSceneLoader>();
            lesson->assetName = "TNS_Mental_0" + std::to_string(i + 1);
            lesson->ID = i;
            chapter.mentalTraining.push_back(std::move(lesson));
        }
        Bookmark() = {&chapter, nullptr};
    }
    void TearDown() override { Bookmark() = {}; }

    static struct Bookmark& Bookmark() { return DataService::Instance().currentSession.bookmark; }
    Ns_Mental_OverView& Load(const std::string& scene, OverviewLesson* lesson) {
        Bookmark().currentLesson = lesson;
        engine->LoadSceneNow(scene);
        Frames(1);
        return *FindObjectOfType<Ns_Mental_OverView>();
    }
    static bool Open(const Ns_Mental_OverView&, int i) { return roots[i]->activeSelf(); }
    static bool Shown(Button* b) { return b->object().activeSelf(); }
    OverviewLesson* Lesson(int i) { return chapter.mentalTraining[i].get(); }

    ApproachData chapter;
    ScopedScene steps_{kOtherScene, BuildSteps};
};

TEST_F(NsMentalOverViewTest, OpensTheBookmarksStepAndShowsNextOnceItIsCompleted) {
    Ns_Mental_OverView& c = Load(kOtherScene, Lesson(1));
    EXPECT_TRUE(Open(c, 1));
    EXPECT_FALSE(Open(c, 0));
    EXPECT_FALSE(Shown(c.nextButton));
    EXPECT_FALSE(c.toggles[0].component->isOn());  // reset, hidden and off
    EXPECT_FALSE(c.toggles[0].component->object().activeSelf());
    static_cast<Completer*>(c.iGoNextinterfaces[1])->OnStepCompleted.Raise();
    EXPECT_TRUE(Shown(c.nextButton));

    // A lesson counted past the scene's steps opens the first step, logged.
    Ns_Mental_OverView& past = Load(kOtherScene, Lesson(3));
    EXPECT_TRUE(Open(past, 0));
    EXPECT_TRUE(log.Contains("oltre gli step"));
}

TEST_F(NsMentalOverViewTest, NextFadesMovesTheBookmarkAndRaisesTheTextAndTheLesson) {
    Ns_Mental_OverView& c = Load(kOtherScene, Lesson(0));
    std::vector<std::string> texts;
    std::vector<OverviewLesson*> lessons;
    auto s1 = c.OnTextChanged.Subscribe([&](const std::string& t) { texts.push_back(t); });
    auto s2 = c.OnStepChanged.Subscribe([&](OverviewLesson* l) { lessons.push_back(l); });
    int arToggles = 0;
    auto s3 = c.OnArToggled.Subscribe([&] { ++arToggles; });
    c.toggleAR->SetIsOn(true);  // the user looks at the step in AR
    c.camera->transform().SetLocalPosition({1, 2, 3});
    c.nextButton->object().SetActive(true);

    c.GoToNextStep();
    EXPECT_EQ(arToggles, 2);  // on, then off again before the step changes
    EXPECT_FALSE(c.toggleAR->isOn());
    EXPECT_FALSE(c.UICanvas->activeSelf());
    EXPECT_FALSE(Open(c, 0));
    EXPECT_FALSE(Open(c, 1));  // opens at the end of the fade
    EXPECT_FALSE(Shown(c.nextButton));
    EXPECT_EQ(texts, std::vector<std::string>{"Second step's text"});
    EXPECT_EQ(lessons, std::vector<OverviewLesson*>{Lesson(1)});
    EXPECT_EQ(Bookmark().currentLesson, Lesson(1));
    EXPECT_EQ(c.camera->transform().localPosition(), (Vector3{0, 0, -2}));
    ASSERT_NE(c.object().FindChild("MentalFade"), nullptr);

    Seconds(1.4);
    EXPECT_FALSE(Open(c, 1));
    Seconds(0.2);
    EXPECT_TRUE(c.UICanvas->activeSelf());
    EXPECT_TRUE(Open(c, 1));
    Seconds(1.5);
    EXPECT_EQ(c.object().FindChild("MentalFade"), nullptr);  // the fade removed itself

    // Back: no text, the next button left as it is, the bookmark one lesson back.
    c.nextButton->object().SetActive(true);
    c.GoToPreviousStep();
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_TRUE(Shown(c.nextButton));
    EXPECT_EQ(Bookmark().currentLesson, Lesson(0));
    EXPECT_EQ(lessons.back(), Lesson(0));
    Seconds(1.6);
    EXPECT_TRUE(Open(c, 0));
}

TEST_F(NsMentalOverViewTest, TheEndsOfTheSequenceAreRefused) {
    Ns_Mental_OverView& c = Load(kOtherScene, Lesson(0));
    c.GoToPreviousStep();
    EXPECT_TRUE(log.Contains("Sono allo step iniziale"));
    EXPECT_EQ(Bookmark().currentLesson, Lesson(0));

    c.SetSpecificStep(3);
    EXPECT_TRUE(log.Contains("numero troppo grande"));
    c.SetSpecificStep(2);  // jumps without the bookmark or the events
    EXPECT_EQ(Bookmark().currentLesson, Lesson(0));
    Seconds(1.6);
    EXPECT_TRUE(Open(c, 2));
    c.GoToNextStep();  // the last step's next is itself
    EXPECT_TRUE(log.Contains("Sono allo step finale"));
    EXPECT_TRUE(c.UICanvas->activeSelf());
}

TEST_F(NsMentalOverViewTest, TheLastStepOfTheTransphenoidalScenesLoadsTheEndoscopeStep) {
    // A last step whose next is past the list: elsewhere nothing happens.
    auto lastPastEnd = [](Scene& s) {
        BuildSteps(s);
        FindObjectOfType<Ns_Mental_OverView>(true)->steps.back().next = 3;
    };
    ScopedScene other("Other mental steps", lastPastEnd);
    Ns_Mental_OverView& elsewhere = Load("Other mental steps", Lesson(2));
    elsewhere.GoToNextStep();
    Seconds(2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Other mental steps");
    EXPECT_EQ(Bookmark().currentLesson, Lesson(2));

    ScopedScene tns1(SceneNames::TnsStep01, lastPastEnd);
    ScopedScene tns2(SceneNames::TnsStep02, [](Scene&) { CreateObject("Endoscope step"); });
    Ns_Mental_OverView& c = Load(SceneNames::TnsStep01, Lesson(2));
    c.GoToNextStep();
    EXPECT_EQ(Bookmark().currentLesson, Lesson(3));
    EXPECT_FALSE(c.UICanvas->activeSelf());
    Seconds(0.45);
    EXPECT_EQ(SceneManager::ActiveSceneName(), SceneNames::TnsStep01);
    Seconds(0.5);
    EXPECT_EQ(SceneManager::ActiveSceneName(), SceneNames::TnsStep02);
}

}  // namespace
