// The chapter screen: opened by an approach button of the dashboard, it lists the three series
// of the chapter in expandable panels, each with its lesson cards, its cover and the quiz entry
// with the best score kept on the device.
#pragma once
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/scene/scene.h"
#include "lessons/training_records.h"

namespace trephine {

class Button;
class Image;
class NS_Dashboard;
class OverviewLessonBehaviour;
class Slider;
class Text;
class Toggle;

struct PanelReference {
    std::string trainingType;  // "mental", "hybrid" or "manual", case ignored
    Toggle* openButton = nullptr;
    Button* closeButton = nullptr;
    SceneObject* panelRoot = nullptr;
    SceneObject* panelQuiz = nullptr;
    SceneObject* content = nullptr;  // the cards; children named "...Cover..." are decoration
    Image* cover = nullptr;
    Slider* slider = nullptr;
    Text* sliderText = nullptr;
};

class UIApproachController : public Component {
  public:
    NS_Dashboard* _dashboard = nullptr;
    ApproachData* data = nullptr;
    std::vector<PanelReference> panels;
    Text* title = nullptr;
    SceneObject* panel = nullptr;
    SceneObject* canvasLoading = nullptr;
    const ObjectTemplate* template_ = nullptr;  // the lesson card, carrying OverviewLessonBehaviour
    Button* backButton = nullptr;

    static constexpr float kCardWidth = 855, kCardHeight = 256;

    void Awake() override;
    void Start() override;
    void InitUI(ApproachData* newApproach);
    void ClearButtonList();
    void CreateButton(const ApproachData::Series& lessons, PanelReference& panelReference);

  private:
    Subscription approach_, back_;
    std::vector<Subscription> closers_;
    std::vector<Subscription> toggles_;
    std::vector<Subscription> cards_;
};

}  // namespace trephine
