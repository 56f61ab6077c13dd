// The tips panel of the lesson scenes: the current lesson's hints (the tips that fit the aneurysm
// or craniotomy chosen, or every tip of a video lesson), and the sponsor of the lesson. Whoever
// fulfils IOpenHints (the tips button, the video lesson player) opens it.
#pragma once

#include "app/contracts.h"
#include "engine/event/event.h"
#include "engine/scene/scene.h"

namespace trephine {

class Button;
class Image;
class Text;

class HintPanel : public Component {
  public:
    Text* title = nullptr;
    Text* tipsTxt = nullptr;
    Text* authorTxt = nullptr;
    Image* image = nullptr;
    Button* close = nullptr;
};

class TipsController : public Component {
  public:
    const ObjectTemplate* template_ = nullptr;  // the panel, carrying a HintPanel
    Button* open = nullptr;
    Button* close = nullptr;
    SceneObject* spawnedCanvas = nullptr;
    HintPanel* component = nullptr;

    void Start() override;
    void Open();
    void Close();
    bool CheckForTips() const;

  private:
    SubscriptionSet subs_;
};

class OpenHintsButton : public Component, public IOpenHints {
  public:
    Button* _button = nullptr;
    void Start() override;

  private:
    Subscription click_;
};

}  // namespace trephine
