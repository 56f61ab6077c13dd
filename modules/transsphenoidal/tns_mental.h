// The two kinds of step panel of the transsphenoidal mental training. TNS_Mental01 shows a model
// by itself; TNS_Mental02 shows a model with two parts the user shows or hides with two toggles.
// Both complete as soon as they are shown (the step controller then shows its next button) and
// make their model the one the AR view places.
#pragma once

#include "app/contracts.h"
#include "engine/event/event.h"
#include "engine/scene/object.h"

namespace trephine {

class ArController;
class Button;
class Toggle;

class TNS_Mental01 : public Component, public IChangeText, public IPressButton, public IGoNext {
  public:
    SceneObject* parent = nullptr;  // the step's model
    Button* back = nullptr;         // hidden while the step is shown
    ArController* _arController = nullptr;

    void OnEnable() override;
    void OnDisable() override;
};

class TNS_Mental02 : public Component, public IChangeText, public IPressButton, public IGoNext {
  public:
    SceneObject* parent = nullptr;  // the model
    SceneObject* root1 = nullptr;   // its two optional parts
    SceneObject* root2 = nullptr;
    Toggle* swap1 = nullptr;  // root1 shown while on
    Toggle* swap2 = nullptr;
    ArController* _arController = nullptr;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    SubscriptionSet subs_;
};

}  // namespace trephine
