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

// Canvas units (1920 x 1080 reference). The bar runs along the bottom between what the layout
// keeps free; the text panel stands on the right, clear of the middle of the view where the model
// stands on its marker.
constexpr float kMargin = 20, kBarHeight = 190, kSliderHeight = 40, kButtonWidth = 170;
constexpr Vector2 kTextPanel{520, 560};
// The area around a hotspot the floating button leaves uncovered (metres): the box's head is life
// size, and a burr hole or the flap's edge stays in view beside the button.
constexpr float kHotspotRadius = 0.04f;

// Spans its parent's width less `left` and `right`, `height` high, its middle `y` above the
// parent's middle.
void SpanWidth(RectTransform* rect, float left, float right, float y, float height) {
    rect->SetAnchors({0, 0.5f}, {1, 0.5f});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetSizeDelta({-(left + right), height});
    rect->SetAnchoredPosition({(left - right) / 2, y});
}

Image* MakeTextPanel(SceneObject* parent, const RectTransform* over) {
    if (!over)
        return MakePanel(parent, "Panel_TimeMarkers", {1, 0.5f}, {-kTextPanel.x / 2 - 30, 60},
                         kTextPanel);
    Image* panel = MakePanel(parent, "Panel_TimeMarkers", {0.5f, 0.5f}, {0, 0}, {0, 0});
    RectTransform* rect = panel->rectTransform();
    rect->SetAnchors(over->anchorMin(), over->anchorMax());
    rect->SetPivot(over->pivot());
    rect->SetSizeDelta(over->sizeDelta());
    rect->SetAnchoredPosition(over->anchoredPosition());
    return panel;
}

}  // namespace

ArTimelinePanel BuildArTimelinePanel(SceneObject* screen, ARAnimationController* controller,
                                     Camera* camera, const std::vector<RectTransform*>& keepClearOf,
                                     Button* fullscreen, const ArTimelineLayout& layout) {
    RegisterCraniotomyStepsB();  // the slider's tick is the operation-field steps' own
    ArTimelinePanel panel;
    RectTransform* root = MakeRect(screen, "Panel_UI");
    panel.Panel_UI = &root->object();

    Image* texts = MakeTextPanel(panel.Panel_UI, layout.textOver);
    panel.Text_TimeMarkers =
        MakeScrollingText(&texts->object(), "Text_TimeMarkers", "", 28, 24, 20, 16, 16);

    Image* bar = MakePanel(panel.Panel_UI, "Panel_Timeline", {0.5f, 0}, {0, 0}, {0, 0});
    RectTransform* barRect = bar->rectTransform();
    barRect->SetAnchors({0, 0}, {1, 0});
    barRect->SetPivot({0.5f, 0});
    barRect->SetSizeDelta({-(layout.left + layout.right + 2 * kMargin), kBarHeight});
    barRect->SetAnchoredPosition({(layout.left - layout.right) / 2, kMargin});
    SceneObject* barObject = &bar->object();
    // The slider, its ticks and the title of the marker reached (the AR title display) share the
    // bar's width left of the closing button.
    const float right = fullscreen ? 30 : kButtonWidth + 40;
    panel.Text_Title = MakeText(barObject, "Text_MarkerTitle", "", {0.5f, 0.5f}, {0, 0}, {100, 50},
                                32, TextAnchor::MiddleLeft);
    SpanWidth(panel.Text_Title->rectTransform(), 30, right, 60, 50);
    panel.Slider_Animation =
        MakeSlider(barObject, "Slider_Animation", {0.5f, 0.5f}, {0, 0}, {100, kSliderHeight});
    SpanWidth(panel.Slider_Animation->GetComponent<RectTransform>(), 30, right, -45, kSliderHeight);
    // The handle's centre travels the slider's length less one handle (as wide as the slider is
    // high): the ticks span that travel, so the handle stops on its marker's tick.
    panel.TimeMarkersParent =
        MakeFixedRect(barObject, "TimeMarkersParent", {0.5f, 0.5f}, {0, 0}, {100, 30});
    SpanWidth(panel.TimeMarkersParent, 30 + kSliderHeight / 2, right + kSliderHeight / 2, 5, 30);
    panel.button_Fullscreen = fullscreen
                                  ? fullscreen
                                  : MakeButton(barObject, "button_Fullscreen", "Close", {1, 0.5f},
                                               {-kButtonWidth / 2 - 20, 0}, {kButtonWidth, 80});

    std::vector<RectTransform*> clear = keepClearOf;
    clear.push_back(barRect);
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
