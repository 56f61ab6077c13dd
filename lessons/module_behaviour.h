// A module card that starts one lesson scene, with the quiz best score beside it.
#pragma once
#include <string>

#include "engine/event/event.h"
#include "engine/scene/scene.h"

namespace trephine {

class Button;
class OverviewLesson;
class Slider;
class Text;

class ModuleBehaviour : public Component {
  public:
    OverviewLesson* lesson = nullptr;
    Button* component = nullptr;
    std::string sceneToLoad;
    Slider* slider = nullptr;  // optional
    Text* sliderText = nullptr;
    SceneObject* canvasLoading = nullptr;

    void Start() override;
    void ButtonPressed();

  private:
    Subscription click_;
};

}  // namespace trephine
