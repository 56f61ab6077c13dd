// The aneurysm mental training: step panels run by the mental step controller, one component
// each. Step 1 picks an aneurysm by its hotspot, step 2 the clinical case on the 3D model (MR or
// angiography look), step 3 a craniotomy on the 3D head (optionally with the ghost head), steps 4
// and 5 go on to their own scenes. The chosen aneurysm lives in the session's aneurysmSelected,
// so every step and the AR module show the same case.
//
// Index
//   UiHotspot, UIAneurysmButton, UICraniotomiesButton   scene data records (with ButtonDescription)
//   Aneurysm_Mental_Step01 ... Step05                                       the step components
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/contracts.h"
#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"
#include "ui/small_behaviours.h"  // ButtonDescription

namespace trephine {

class AneurysmReference;
class Button;
class Camera;
class CameraController;
class Material;
class PulsingFX;
class Text;
class Toggle;
struct AneurysmStruct;
struct CraniotomyStruct;

// The selection tint of steps 2 and 3 (the craniotomy button tint of the AR module).
inline constexpr Color kAneurysmSelectionTint{73 / 255.0f, 106 / 255.0f, 156 / 255.0f, 1};

struct UiHotspot {
    Button* component = nullptr;
    Text* txt = nullptr;
    std::string _name;  // the aneurysm's name, the value stored in the session
    std::string description;
    PulsingFX* pulsing = nullptr;
};

struct UIAneurysmButton {
    Button* component = nullptr;
    Text* text = nullptr;
    std::string name;
    std::string description;
    AneurysmStruct* reference = nullptr;
};

struct UICraniotomiesButton {
    Button* component = nullptr;
    Text* text = nullptr;
    std::string name;
    std::string description;
    CraniotomyStruct* reference = nullptr;
};

class Aneurysm_Mental_Step01 : public Component, public IChangeText, public IGoNext {
  public:
    SceneObject* back = nullptr;
    std::string notSelected;  // the hotspot pictures
    std::string selected;
    std::vector<UiHotspot> hotspots;

    void Start() override;
    void OnEnable() override;
    void HotspotPressed(std::size_t index);

  private:
    void ShowAllUnselected();
    SubscriptionSet subs_;
};

class Aneurysm_Mental_Step02 : public Component,
                               public IChangeText,
                               public IPressButton,
                               public IGoNext {
  public:
    AneurysmReference* _aneurysmReference = nullptr;
    // What leaving the step puts back is read through references that go null once gone: the
    // step is also left when its scene is unloaded, after some of them were destroyed.
    Ref<SceneObject> cameraController;    // the object holding the orbit camera
    SceneObject* normalCamera = nullptr;  // its parent is the orbit pivot
    Ref<SceneObject> aneurysmRoot;
    SceneObject* aneurysmFeedback = nullptr;
    Ref<Camera> normalCameraComponent;
    std::vector<ButtonDescription> descriptions;
    std::vector<UIAneurysmButton> buttonsAneurysm;
    Text* description = nullptr;  // not used
    Ref<Toggle> toggle_Angio;
    Toggle* toggleAR = nullptr;
    Button* next = nullptr;
    Button* back = nullptr;
    std::shared_ptr<Material> risonanza;
    Color colorCamRisonanza{0.08f, 0.08f, 0.09f, 1};
    Color colorCamAngiography{0.92f, 0.92f, 0.90f, 1};
    AneurysmStruct* currentAneurysmSelected = nullptr;

    static constexpr float kUnselectedAlpha = 0.3f;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void CasePressed(std::size_t index);
    void ShowCase(const std::string& caseName);
    void SetAngiography(bool on);

  private:
    void PressAndTint(std::size_t index);
    SubscriptionSet subs_;
};

class Aneurysm_Mental_Step03 : public Component,
                               public IChangeText,
                               public IPressButton,
                               public IGoNext {
  public:
    AneurysmReference* _aneurysmReference = nullptr;
    Text* aneurysmSelected = nullptr;  // the chosen case's name
    SceneObject* cameraController = nullptr;
    SceneObject* normalCamera = nullptr;
    SceneObject* craniotomiesRoot = nullptr;
    SceneObject* rootPossibleCraniotomies = nullptr;
    SceneObject* root_aneurysm = nullptr;  // one child per case, named case, underscore, rest
    SceneObject* aneurysmFeedback = nullptr;
    SceneObject* skinHead = nullptr;
    SceneObject* ghostHead = nullptr;
    Toggle* toggleGhost = nullptr;
    Toggle* toggleAR = nullptr;
    CameraController* camera = nullptr;
    std::vector<UICraniotomiesButton> buttonsCraniotomies;
    CraniotomyStruct* currentCraniotomySelected = nullptr;

    static constexpr float kCameraBack = 0.5f;  // the camera's first child sits this far behind

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void SetGhost(bool v);
    void CraniotomyPressed(std::size_t index);

  private:
    Routine SetUpNextFrame();
    void SetUp();
    SubscriptionSet subs_;
};

// Leaves for the dissection scene; the lesson description there follows the chosen case.
class Aneurysm_Mental_Step04 : public Component {
  public:
    void Start() override;
};

// Leaves for the clipping scene.
class Aneurysm_Mental_Step05 : public Component {
  public:
    void Start() override;
};

}  // namespace trephine
