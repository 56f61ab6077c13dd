// A small endoscope step for the transsphenoidal controllers' tests: a model with a frozen clip
// that moves its "Endoscope" and holds "TimeStamp_Main" with the catalog's hotspots, and the
// step's widgets bearing their field names. The catalog's "Transsphenoidal" record stops at
// 0, 6, 12 ... 42 s and ends its opening part at 50 s.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "modules/transsphenoidal/tns_animation_controller.h"
#include "modules/transsphenoidal/tns_step02.h"
#include "scenes/ui_builder.h"

namespace trephine::testing {

// Builds a working endoscope step in code, so that tests need no authored scene. BuildTnsStep
// makes the canvas and the step, has BuildTnsApproach put the animated model under its own root,
// then creates the animation controller and links controller and step to each other. The tests
// call it from a registered scene's builder and reach the result through the returned
// TnsStepParts. Hotspot names and the slider's maximum are parameters, so a test can make the
// model or the bar disagree with the catalog's markers.
inline const std::vector<std::string> kTnsHotspots = {
    "HS_Nostril",        "HS_MiddleTurbinate", "HS_NasoseptalFlap",
    "HS_SphenoidOstium", "HS_Sphenoidotomy",   "HS_SellarFloor",
    "HS_SellarDura",     "HS_Tumour",          "HS_SellarReconstruction",
    "HS_FlapPlacement",  "HS_NasalPacking"};
// Longer than the opening part's 50 s, so a test can tell the clip's length from the length that
// is played.
constexpr float kTnsClipLength = 64;

// The animated model under parent; `hotspots` names the children of its "TimeStamp_Main".
inline SceneObject* BuildTnsApproach(SceneObject* parent,
                                     const std::vector<std::string>& hotspots = kTnsHotspots) {
    SceneObject* model = CreateObject("Approach", parent);
    SceneObject* stamps = CreateObject("TimeStamp_Main", model);
    // Each hotspot gets its own depth, 0.01 apart in list order: the third one lies at z = 0.02.
    for (std::size_t i = 0; i < hotspots.size(); ++i)
        CreateObject(hotspots[i], stamps)->transform().SetLocalPosition({0, 0, 0.01f * i});
    CreateObject("Endoscope", model);
    auto clip = std::make_shared<AnimationClip>("Approach");
    clip->AddPositionKey("Endoscope", 0, {0, 0, 0});
    // From z = 0 at 0 s to z = 64 at 64 s, so the endoscope's z equals the clip time in seconds:
    // at the 6 s marker it stands at 6.
    clip->AddPositionKey("Endoscope", kTnsClipLength, {0, 0, kTnsClipLength});
    auto controller = std::make_shared<AnimatorController>();
    controller->AddLayer("Base");
    controller->AddState(0, "Approach", clip);
    model->AddComponent<Animator>()->SetController(controller);
    return model;
}

// Gives every widget a 400 by 40 rectangle before adding the component. When T is RectTransform
// itself, the one already added is returned, so the object does not get a second.
template <typename T>
T* MakeWidget(SceneObject* parent, const std::string& name) {
    SceneObject* o = CreateObject(name, parent);
    auto* rect = o->AddComponent<RectTransform>();
    rect->SetSizeDelta({400, 40});
    if constexpr (std::is_same_v<T, RectTransform>)
        return rect;
    else
        return o->AddComponent<T>();
}

// Plain pointers that own nothing: both components belong to objects of the scene, and a reload of
// the scene needs a fresh set.
struct TnsStepParts {
    TNS_Step02* step = nullptr;
    TNS_AnimationController* animation = nullptr;
};

// The step and its animation controller over the model; the slider's maximum is `sliderMax`.
inline TnsStepParts BuildTnsStep(float sliderMax = 40,
                                 const std::vector<std::string>& hotspots = kTnsHotspots) {
    TnsStepParts parts;
    SceneObject* screen = ui_build::MakeCanvas("Screen");
    parts.step = CreateObject("Step", screen)->AddComponent<TNS_Step02>();
    TNS_Step02& s = *parts.step;
    // Created without a parent, so the model stays outside the canvas that holds the widgets.
    SceneObject* model = CreateObject("Model");
    BuildTnsApproach(model, hotspots);

    auto* a = CreateObject("Animation", screen)->AddComponent<TNS_AnimationController>();
    parts.animation = a;
    a->Root_Animation = model;
    a->controller = parts.step;
    a->Panel_UI = CreateObject("Panel_UI", screen);
    a->Slider_Animation = MakeWidget<Slider>(screen, "Slider_Animation");
    // A maximum of 40 is replaced by the opening part's 50 s when the controller starts; another
    // value, such as 60, is kept.
    a->Slider_Animation->SetMaxValue(sliderMax);
    a->button_nextFrame = MakeWidget<Button>(screen, "button_nextFrame");
    a->button_Fullscreen = MakeWidget<Button>(screen, "button_Fullscreen");
    a->Text_TimeMarkers = MakeWidget<Text>(screen, "Text_TimeMarkers");
    a->Text_Title = MakeWidget<Text>(screen, "Text_Title");
    // The ticks are laid out along the slider's own 400 units, so the marker at 6 of 50 s stands
    // at 48.
    a->TimeMarkersParent = a->Slider_Animation->GetComponent<RectTransform>();
    a->TimeMarkerTemplate = &Registry::Get().RegisterTemplate(
        "Tests/TnsTick", [](SceneObject& r) { r.AddComponent<RectTransform>(); });

    // The other half of the link: the controller already holds the step, and the step needs the
    // controller to pause and resume it.
    s.animationController = a;
    s.Toggle_Camera = MakeWidget<Toggle>(screen, "Toggle_Camera");
    s.Toggle_Pause = MakeWidget<Toggle>(screen, "Toggle_Pause");
    s.Toggle_Endoscope = MakeWidget<Toggle>(screen, "Toggle_Endoscope");
    s.Toggle_AR = MakeWidget<Toggle>(screen, "Toggle_AR");
    s.panel_animation = MakeWidget<RectTransform>(screen, "panel_animation");
    s.panel_Main = MakeWidget<RectTransform>(screen, "panel_Main");
    s.rect_Slider = MakeWidget<RectTransform>(screen, "rect_Slider");
    s.panel_Draw = MakeWidget<RectTransform>(screen, "panel_Draw");
    s.rect_Pause = MakeWidget<RectTransform>(screen, "rect_Pause");
    s.Button_ExitDraw = MakeWidget<Button>(screen, "Button_ExitDraw");
    s.Button_EnterDraw = MakeWidget<Button>(screen, "Button_EnterDraw");
    s.cameraDummy = CreateObject("CameraDummy");
    // A child of the dummy, so that turning the dummy turns this camera with it.
    SceneObject* cam = CreateObject("EndoscopeCamera", s.cameraDummy);
    s.secondCamera.cam = cam->AddComponent<Camera>();
    s.secondCamera.renderTexture = CreateObject("EndoscopePicture", screen);
    return parts;
}

}  // namespace trephine::testing
