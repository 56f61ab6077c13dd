// Helpers of the aneurysm screens. AneurysmButton tints a selection button: the pressed one takes
// the tint its screen announces, every other one its own colour faded; its pulse stops at the
// first press anywhere. AneurysmFeedback shows, among one model per aneurysm, the one chosen
// earlier in the session, with the marker on it.
#pragma once
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/scene/object.h"

namespace trephine {

class Image;
class PulsingFX;
class Text;

class AneurysmButton : public Component {
  public:
    Image* image = nullptr;
    Color startingColor;
    bool alreadyToggled = false;
    PulsingFX* feedback = nullptr;

    static constexpr float kOtherAlpha = 0.15f;

    void Start() override;
    void SelectButton(SceneObject* selected, Color newColor);

  private:
    SubscriptionSet subs_;
};

class AneurysmFeedback : public Component {
  public:
    std::vector<SceneObject*> toCheck;  // one per aneurysm, named aneurysm, underscore, rest
    SceneObject* feedback = nullptr;    // the marker
    Text* previousSelection = nullptr;  // optional
    SceneObject* currentSelected = nullptr;

    Text* PreviousSelection() const { return previousSelection; }

    void Start() override { SetFeedback(); }
    void SetFeedback();

  private:
    void Mark(SceneObject* chosen);
};

}  // namespace trephine
