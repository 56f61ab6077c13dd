// Drawing notes: colour and width choices, undo and reset, pointer drags turned into strokes.
#include "ui/draw_controller.h"

#include <cmath>

#include "ar/ar_controller.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "interaction/input_receiver.h"
#include "interaction/state_controller.h"

namespace trephine {

// Turns pointer drags into trail objects lying on a plane that faces the camera. Widgets and
// events are connected after a short delay; from then on Update checks each frame whether drawing
// is allowed, a press starts a stroke and holding the button moves it along. Trail points at the
// current stroke and drawings holds the strokes in order, which undo and the sorting order rely
// on. Setting Trail to null ends a stroke, so the drag adds nothing more until a new press.
DrawController::Plane::Plane(Vector3 inNormal, Vector3 inPoint)
    : normal(inNormal.normalized()), distance(-Vector3::Dot(inNormal.normalized(), inPoint)) {}

// Solves dot(normal, origin + t * direction) + distance = 0 for t. With normal (0,0,1), distance
// -1 and a ray from the origin along z, height and along are both 1, so enter is 1. A plane behind
// the origin gives a negative enter and returns false; a nearly parallel ray gives 0 and false,
// avoiding a division by almost zero.
bool DrawController::Plane::Raycast(const Ray& ray, float& enter) const {
    const float along = Vector3::Dot(ray.direction, normal);
    const float height = -Vector3::Dot(ray.origin, normal) - distance;
    if (std::abs(along) < 1e-6f) {
        enter = 0;
        return false;
    }
    enter = height / along;
    return enter > 0;
}

// A 60 degree lens and step 1 give 60 / 180 * 1 * 0.02, about 0.0067 world units; 90 degrees give
// 0.01.
float DrawController::StrokeWidth(float fieldOfView, float step) {
    return fieldOfView / 180.0f * step * kWidthFactor;
}

// The non-AR camera sets the scale even while AR is on, with 60 degrees assumed if there is none.
// The lens is read only at this call, and strokes already started keep their width.
void DrawController::SetWidth(float step) {
    const float fov = drawingCameraOffAR ? drawingCameraOffAR->fieldOfView() : 60.0f;
    currentWidth = StrokeWidth(fov, step);
}

// May return null when the chosen camera is not set; StrokeStep checks for that.
Camera* DrawController::DrawingCamera() const {
    if (ar && ar->currentState == ArController::State::On) return drawingCameraOnAr;
    return drawingCameraOffAR;
}

// ---- start ----------------------------------------------------------------------------------

void DrawController::Start() {
    if (!input) input = FindObjectOfType<InputReceiver>();
    if (!widthHotspots.empty()) SetWidth(widthHotspots.front().width);
    if (!colorHotspots.empty()) currentColor = colorHotspots.front().color;
    StartRoutine(StartAfterDelay());
}

Routine DrawController::StartAfterDelay() {
    co_await Wait::Seconds(kStartDelay);
    BindWidgets();
    if (auto* states = FindObjectOfType<StateController>())
        subs_ += states->CanDraw.Subscribe([this](bool flag) { canDraw = flag; });
    subs_ += InputReceiver::OnUiInput.Subscribe([this](bool flag) { isOverUI = flag; });
    ar = FindObjectOfType<ArController>(true);
    // Comes last, so a flag set during the delay does not count and drawing waits for a later
    // CanDraw event.
    canDraw = false;
}

// The colour, width and panel handlers clear Trail so that a drag going on at that moment cannot
// continue with the old settings. Widgets missing from the scene are skipped.
void DrawController::BindWidgets() {
    for (const ColorHotspot& choice : colorHotspots) {
        if (!choice.button) continue;
        subs_ += choice.button->onClick.Subscribe([this, color = choice.color] {
            currentColor = color;
            if (Toggle_Image) Toggle_Image->SetColor(color);
            Trail = nullptr;
            if (Toggle_OpenColor && Toggle_OpenColor->isOn()) Toggle_OpenColor->SetIsOn(false);
        });
    }
    auto bindPanel = [this](Toggle* toggle, SceneObject* panel) {
        if (!toggle) return;
        // The panel pointer is captured by value because the handler outlives this function's
        // locals.
        subs_ += toggle->onValueChanged.Subscribe([this, panel](bool open) {
            if (panel) panel->SetActive(open);
            Trail = nullptr;
        });
    };
    bindPanel(Toggle_OpenColor, Color_Panel);
    bindPanel(Toggle_OpenWidth, Width_Panel);
    for (const WidthHotspot& choice : widthHotspots) {
        if (!choice.button) continue;
        subs_ += choice.button->onClick.Subscribe([this, choice] {
            if (Toggle_WidthImage) Toggle_WidthImage->sprite = choice.image;
            SetWidth(choice.width);
            Trail = nullptr;
            if (Toggle_OpenWidth && Toggle_OpenWidth->isOn()) Toggle_OpenWidth->SetIsOn(false);
        });
    }
    // Switching the toggle on clears the drawing just as switching it off does.
    if (Toggle_Draw) subs_ += Toggle_Draw->onValueChanged.Subscribe([this](bool) { ResetDraw(); });
    if (Button_Undo) subs_ += Button_Undo->onClick.Subscribe([this] { Undo(); });
    if (Button_Reset)
        subs_ += Button_Reset->onClick.Subscribe([this] {
            Trail = nullptr;
            ResetDraw();
        });
}

// ---- strokes --------------------------------------------------------------------------------

void DrawController::ResetDraw() {
    // Trail points into drawings, so it is cleared before the objects are destroyed; otherwise a
    // button still held would move a destroyed stroke.
    Trail = nullptr;
    for (SceneObject* stroke : drawings) Destroy(stroke);
    drawings.clear();
}

// Removing from the end keeps sorting orders consecutive: with strokes at 100, 101 and 102, undo
// removes 102 and the next stroke takes it again.
void DrawController::Undo() {
    Trail = nullptr;
    if (drawings.empty()) return;
    Destroy(drawings.back());
    drawings.pop_back();
}

void DrawController::Update() {
    if (isOverUI || !canDraw) return;
    // Once this check sets the flag, the early return above prevents another check, so drawing
    // resumes only after the UI event writes false.
    isOverUI = input ? input->CastACheck() : false;
    if (!isOverUI) StrokeStep();
}

void DrawController::StrokeStep() {
    Camera* camera = DrawingCamera();
    if (!camera) return;
    const Vector3 pointer = Input::mousePosition();
    const int fingers = Input::touchCount();
    // On the frame of a press both conditions can hold, so a new stroke is also moved to the
    // pointer at once. A second finger adds no points but leaves Trail set, so going back to one
    // finger continues the same stroke.
    if (Input::GetMouseButtonDown(0) && fingers < 2 && drawTemplate)
        StartStroke(*camera, {pointer.x, pointer.y});
    if (Input::GetMouseButton(0) && fingers <= 1 && !isOverUI)
        ContinueStroke(*camera, {pointer.x, pointer.y});
}

void DrawController::StartStroke(Camera& camera, Vector2 pointer) {
    const Vector3 forward = camera.transform().forward();
    // The plane is fixed at the press, so the whole stroke stays flat even if the camera turns
    // during the drag.
    planeObj = Plane(forward, forward);
    const Ray ray = camera.ScreenPointToRay({pointer.x, pointer.y, 0});
    float enter = 0;
    // Leaves before anything is created, so a miss adds no empty entry for undo to remove.
    if (!planeObj.Raycast(ray, enter)) return;
    const Vector3 hit = ray.GetPoint(enter);
    SceneObject* stroke = Instantiate(*drawTemplate, &object());
    stroke->transform().SetPositionAndRotation(hit, Quaternion::identity());
    Trail = stroke;
    auto* trail = stroke->GetComponentInChildren<TrailRenderer>();
    if (trail) {
        trail->startColor = trail->endColor = currentColor;
        trail->startWidth = trail->endWidth = currentWidth;
        // Read before the stroke joins the list: the third stroke sees a size of 2 and gets 102.
        trail->sortingOrder = static_cast<int>(drawings.size()) + kSortingOrderBase;
        // A note stays until it is undone or cleared, and grows light as it grows long.
        trail->time = TrailRenderer::kForever;
        // A width of 0.01 gives a tolerance of 0.002 world units.
        trail->simplifyTolerance = currentWidth * kSimplifyShare;
    }
    stroke->transform().SetPosition(hit + kStartNudge);
    // The trail begins at the pointer: the copy's first place and the nudge leave no line.
    if (trail) {
        // Must follow both moves above, or the trail would keep a line from them; the hit point is
        // then added by hand as the first point.
        trail->Clear();
        trail->AddPosition(hit);
    }
    // Added even when the copy has no trail, so that undo and reset still destroy the object.
    drawings.push_back(stroke);
}

void DrawController::ContinueStroke(Camera& camera, Vector2 pointer) {
    const Ray ray = camera.ScreenPointToRay({pointer.x, pointer.y, 0});
    float enter = 0;
    // The Trail test covers an undo, a reset or a new setting in mid-drag. Moving the object is
    // enough, as the trail draws its line from the movement.
    if (!planeObj.Raycast(ray, enter) || !Trail) return;
    Trail->transform().SetPosition(ray.GetPoint(enter));
}

}  // namespace trephine
