// The frame every lesson scene shares: the lesson header following the current lesson, the
// description area that lesson steps may rewrite, the menu (credits, bibliography, support mail,
// exit), and the previous / next / finish buttons. A lesson controller plugs in by deriving from
// OverviewStepController (the video player of the manual lessons is one); the frame finds it.
// OverviewSceneReference is the dashboard's approach button that opens and reopens a chapter.
#pragma once
#include <string>
#include <vector>

#include "app/contracts.h"
#include "engine/event/event.h"
#include "engine/scene/scene.h"
#include "lessons/overview_lesson_behaviour.h"

namespace trephine {

class ApproachData;
class Dropdown;

// The contract of a lesson controller: raised after the current lesson changed.
class OverviewStepController : public Component {
  public:
    Event<OverviewLesson*> OnStepChanged;
};

class OverviewUi : public Component, public IPopUp {
  public:
    Text* scrollView = nullptr;
    PanelMainFlow panelMainFlow;
    std::vector<Component*> interfaces;  // step components that fulfil IChangeText
    Dropdown* HamburgerMenu = nullptr;
    SceneObject* panel_Bibliography = nullptr;
    SceneObject* panel_Credits = nullptr;
    OverviewStepController* stepController = nullptr;

    void Start() override;
    void SetText(const std::string& newText);
    void MenuChoice(int entry);

  private:
    SubscriptionSet subs_;
};

// A scene-change button of a lesson scene; an empty target ends the series (training pop-up).
class OverviewChangeScene : public Component {
  public:
    Button* component = nullptr;
    std::string sceneToLoad;
    SceneObject* canvasLoading = nullptr;
    bool hasToGoBack = true;

    void Start() override;
    void Pressed();

  private:
    Subscription click_;
};

// An approach button of the dashboard.
class OverviewSceneReference : public Component {
  public:
    Button* toOpen = nullptr;
    ApproachData* data = nullptr;
    std::vector<OverviewLesson*> toComeFrom;  // not used
    Event<> OnSceneMatchFound;

    Button* ToOpen() const { return toOpen; }
    ApproachData* Data() const { return data; }

    void Start() override;

  private:
    Subscription click_;
};

}  // namespace trephine
