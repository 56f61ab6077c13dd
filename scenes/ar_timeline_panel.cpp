// The AR timeline's panel: marker text, slider with its ticks, the closing button and the floating
// next button, wired into the ARAnimationController.
#include "scenes/ar_timeline_panel.h"

#include "ar/ar_animation_controller.h"
#include "ar/ar_companions.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/next_frame_button.h"
#include "scenes/craniotomy_steps_b.h"
#include "scenes/module_scene.h"
#include "scenes/ui_builder.h"

namespace trephine {

namespace {

using namespace ui_build;

// Canvas units (1920 x 1080 reference). The bar stays clear of the screen's own corners, the text
// panel of the middle of the view, where the model stands on its marker.
constexpr Vector2 kBar{1500, 190};
constexpr Vector2 kSlider{1160, 40};
constexpr Vector2 kTextPanel{520, 560};
// The area around a hotspot the floating button leaves uncovered (metres): the box's head is life
// size, and a burr hole or the flap's edge stays in view beside the button.
constexpr float kHotspotRadius = 0.04f;

}  // namespace

ArTimelinePanel BuildArTimelinePanel(SceneObject* screen, ARAnimationController* controller,
                                     Camera* camera, const std::vector<RectTransform*>& keepClearOf,
                                     Button* fullscreen) {
    RegisterCraniotomyStepsB();  // the slider's tick is the operation-field steps' own
    ArTimelinePanel panel;
    RectTransform* root = MakeRect(screen, "Panel_UI");
    panel.Panel_UI = &root->object();

    Image* texts = MakePanel(panel.Panel_UI, "Panel_TimeMarkers", {1, 0.5f},
                             {-kTextPanel.x / 2 - 30, 60}, kTextPanel);
    panel.Text_TimeMarkers =
        MakeScrollingText(&texts->object(), "Text_TimeMarkers", "", 28, 24, 20, 16, 16);

    Image* bar = MakePanel(panel.Panel_UI, "Panel_Timeline", {0.5f, 0}, {0, kBar.y / 2 + 20}, kBar);
    SceneObject* barObject = &bar->object();
    // The title of the marker reached, over the slider (the AR title display).
    panel.Text_Title = MakeText(barObject, "Text_MarkerTitle", "", {0.5f, 0.5f}, {-100, 60},
                                {kSlider.x, 50}, 32, TextAnchor::MiddleLeft);
    panel.Slider_Animation =
        MakeSlider(barObject, "Slider_Animation", {0.5f, 0.5f}, {-100, -45}, kSlider);
    // The handle's centre travels the slider's length less one handle (as wide as the slider is
    // high): the ticks span that travel, so the handle stops on its marker's tick.
    panel.TimeMarkersParent = MakeFixedRect(barObject, "TimeMarkersParent", {0.5f, 0.5f}, {-100, 5},
                                            {kSlider.x - kSlider.y, 30});
    panel.button_Fullscreen = fullscreen ? fullscreen
                                         : MakeButton(barObject, "button_Fullscreen", "Close",
                                                      {1, 0.5f}, {-105, 0}, {170, 80});

    std::vector<RectTransform*> clear = keepClearOf;
    clear.push_back(bar->rectTransform());
    clear.push_back(texts->rectTransform());
    panel.nextButton = BuildFloatingNextButton(screen, camera, clear);
    panel.nextButton->hotspotRadius = kHotspotRadius;
    panel.Panel_UI->SetActive(false);

    if (controller) {
        controller->Panel_UI = panel.Panel_UI;
        controller->Slider_Animation = panel.Slider_Animation;
        controller->button_nextFrame = panel.nextButton->button;
        controller->button_Fullscreen = panel.button_Fullscreen;
        controller->TimeMarkerTemplate =
            Registry::Get().FindTemplate(CraniotomyTemplates::TimeMarker);
        controller->TimeMarkersParent = panel.TimeMarkersParent;
        controller->Text_TimeMarkers = panel.Text_TimeMarkers;
        // On an object of its own that is always on: it listens from the start, while the panel
        // may still be hidden.
        auto* title = CreateObject("TitleARUtility", screen)->AddComponent<TitleARUtility>();
        title->animationController = controller;
        title->timeStampReached = &controller->OnTimeStampReached;
        title->title = panel.Text_Title;
    }
    return panel;
}

}  // namespace trephine
